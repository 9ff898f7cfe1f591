// The store-text editor as one writer among several: the tool `tessarin`, agents and the
// user's editor change the same files while the tab is open. Every writer of the tab (the
// texts of a language, the app-wide copyright, the review fields) against an outside
// change in the same field, in another one or none, with and without an unsaved edit: the
// file afterwards and what the tab shows; the same writers when their language or the
// whole metadata folder is removed outside, and when the project folder goes and comes
// back. Then the question where both meet, a project folder that went away, "Nach ASC"
// after outside changes, a walk beside the real tool, and the questions, the notice and
// the folder line on screen.
#include "app/kit/OutsideChange.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MetadataEditorView.h"
#include "app/media/MetadataFieldRow.h"
#include "app/media/MetadataFolderLine.h"
#include "app/media/UploadMenuButton.h"
#include "app/platform/FolderWatcher.h"
#include "core/LocaleDisplayName.h"
#include "core/MetadataStore.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/app/media/MetadataTab.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/StoreModelFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;
using Table = MetadataEditorModel::Table;

// One writer of the tab: the field it edits and, for "another field", the field an outside
// change touches instead.
struct Writer {
    Table table;
    QString key;
    Table otherTable;
    QString otherKey;
};

Writer writer(const QString &name)
{
    if (name == QLatin1String("texts of a language"))
        return {Table::Localized, QStringLiteral("subtitle"), Table::Localized, QStringLiteral("keywords")};
    if (name == QLatin1String("app-wide copyright"))
        return {Table::App, QStringLiteral("copyright"), Table::Localized, QStringLiteral("subtitle")};
    return {Table::Review, QStringLiteral("first_name"), Table::Review, QStringLiteral("last_name")};
}

} // namespace

class SeveralWritersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void storeTexts_data();
    void storeTexts();
    void removedOutside_data();
    void removedOutside();
    void saveRightAfterTheRemovalAsks();
    void folderGoneAndBack_data();
    void folderGoneAndBack();
    void answersWhereEditsMeet_data();
    void answersWhereEditsMeet();
    void leavingWithEditsAsksWhereTheyMeet();
    void toolBesideTheEditorLosesNothing();
    void goneProjectFolderIsNoEmptyProject_data();
    void goneProjectFolderIsNoEmptyProject();
    void editorFollowsLocaleAddAndMetadataSet();
    void uploadSendsOnlyWhatWasShown();
    void savedGoesWithTheNextChange();
    void walkBesideTheTool();
    void questionAndNoticeOnScreen_data();
    void questionAndNoticeOnScreen();
    void reloadNoticeMovesNoField();
    void removedLanguageOnScreen_data();
    void removedLanguageOnScreen();

private:
    QString metadata() const { return m_fx.fastlane() + QStringLiteral("/metadata"); }
    QString fileOf(Table table, const QString &key, const QString &locale = QStringLiteral("de-DE")) const
    {
        switch (table) {
        case Table::Localized:
            return metadata() + u'/' + locale + u'/' + key + QStringLiteral(".txt");
        case Table::App:
            return metadata() + u'/' + key + QStringLiteral(".txt");
        case Table::Review:
            break;
        }
        return metadata() + QStringLiteral("/review_information/") + key + QStringLiteral(".txt");
    }
    // The project's texts, each "Alt <key>", the language de-DE.
    void writeTexts();
    std::unique_ptr<MetadataEditorView> openTab(const XcodeProject &project);
    // The tool with `args`, "--project" added; fails the test when it does not succeed.
    void tool(QStringList args);

    // Puts `text` in place of what the input of `key` holds, as typing does.
    static void retype(MetadataEditorView &view, const QString &key, const QString &text)
    {
        QWidget *input = view.row(key)->input();
        input->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
        } else {
            static_cast<QPlainTextEdit *>(input)->selectAll();
            QTest::keyClick(input, Qt::Key_Delete);
        }
        QTest::keyClicks(input, text);
    }

    QTemporaryDir m_home;
    StoreModelFixture m_fx;
};

void SeveralWritersTest::initTestCase()
{
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void SeveralWritersTest::init()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_fx.reset();
    QVERIFY(m_fx.launch());
    writeTexts();
}

void SeveralWritersTest::cleanup()
{
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void SeveralWritersTest::writeTexts()
{
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        for (const MetadataField &field : MetadataEditorModel::fields(table)) {
            if (!field.multiline)
                QVERIFY(writeText(fileOf(table, field.key), "Alt " + field.key.toUtf8() + "\n"));
        }
    }
}

std::unique_ptr<MetadataEditorView> SeveralWritersTest::openTab(const XcodeProject &project)
{
    return openMetadataTab(*m_fx.model, project);
}

void SeveralWritersTest::tool(QStringList args)
{
    // The built tool, as an agent runs it beside the open window.
    args << QStringLiteral("--project") << m_fx.projectFolder();
    QProcess process;
    process.start(buildDir() + QStringLiteral("/libexec/tessarin"), args);
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
}

void SeveralWritersTest::storeTexts_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("outside"); // "same", "other" or "none"
    QTest::addColumn<bool>("edit");
    for (const char *name : {"texts of a language", "app-wide copyright", "review fields"}) {
        for (const auto &[outside, place] : {std::pair{"same", "outside change in the same field"},
                                             std::pair{"other", "outside change in another field"},
                                             std::pair{"none", "no outside change"}}) {
            for (bool edit : {true, false}) {
                QTest::addRow("%s / %s / %s", name, place, edit ? "unsaved edit" : "no edit")
                    << name << outside << edit;
            }
        }
    }
}

void SeveralWritersTest::storeTexts()
{
    QFETCH(QString, writer);
    QFETCH(QString, outside);
    QFETCH(bool, edit);
    const Writer w = ::writer(writer);
    auto view = openTab(m_fx.project());
    MetadataEditorModel &editor = view->editor();
    const QString old = QStringLiteral("Alt ") + w.key;
    const QString oldOther = QStringLiteral("Alt ") + w.otherKey;
    QCOMPARE(view->row(w.key)->text(), old);

    if (edit)
        retype(*view, w.key, QStringLiteral("Meins"));
    const bool same = outside == QLatin1String("same");
    const bool other = outside == QLatin1String("other");
    if (same)
        QVERIFY(writeText(fileOf(w.table, w.key), "Außen\n"));
    if (other)
        QVERIFY(writeText(fileOf(w.otherTable, w.otherKey), "Außen\n"));

    // What the tab shows within about a second, before anything is saved.
    const QString shown = edit ? QStringLiteral("Meins") : same ? QStringLiteral("Außen") : old;
    const QString shownOther = other ? QStringLiteral("Außen") : oldOther;
    if (edit && same)
        QTRY_VERIFY(view->row(w.key)->changedOutsideMark()->isVisible());
    else if (same || other)
        QTRY_VERIFY(view->reloadNotice()->isVisible());
    else
        QTest::qWait(FolderWatcher::settleMilliseconds * 2);
    QCOMPARE(view->row(w.key)->text(), shown);
    QCOMPARE(view->row(w.otherKey)->text(), shownOther);
    QCOMPARE(view->row(w.key)->changedOutsideMark()->isVisible(), edit && same);
    QCOMPARE(view->reloadNotice()->isVisible(), (same && !edit) || other);
    if (view->reloadNotice()->isVisible())
        QCOMPARE(view->reloadNotice()->text(), OutsideChange::reloadedNotice());
    QCOMPARE(editor.isDirty(), edit);
    QCOMPARE(view->saveButton()->isEnabled(), edit);

    if (edit) {
        view->saveButton()->click();
        if (same) {
            // The one place where both changed: the question, naming it.
            QVERIFY(view->alert());
            QCOMPARE(view->alert()->informativeText(), OutsideChange::questionText({editor.placeName(w.key)}));
            QVERIFY(press(view->alert(), QStringLiteral("Meine Fassung speichern")));
        }
        QTRY_VERIFY(!view->alert());
        QVERIFY(!editor.saveError());
    }
    // The file afterwards: the edit where the user made it, the outside text elsewhere;
    // nothing the user did not touch was written over.
    QCOMPARE(fileContents(fileOf(w.table, w.key)),
             edit ? QByteArray("Meins\n") : same ? QByteArray("Außen\n") : (old + u'\n').toUtf8());
    QCOMPARE(fileContents(fileOf(w.otherTable, w.otherKey)),
             other ? QByteArray("Außen\n") : (oldOther + u'\n').toUtf8());
    QCOMPARE(view->row(w.key)->text(), shown);
    QCOMPARE(view->row(w.otherKey)->text(), shownOther);
    QVERIFY(!editor.isDirty());
    QVERIFY(!view->row(w.key)->changedOutsideMark()->isVisible());
    QCOMPARE(editor.justSaved(), edit);
}

void SeveralWritersTest::removedOutside_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("wholeFolder"); // the metadata folder, else the language de-DE
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("answer"); // empty where nothing asks
    for (const char *name : {"texts of a language", "app-wide copyright", "review fields"}) {
        for (bool wholeFolder : {false, true}) {
            const char *place = wholeFolder ? "metadata folder removed outside" : "language removed outside";
            QTest::addRow("%s / %s / no edit", name, place) << name << wholeFolder << false << QString();
            // Only an edit in what went away is asked about; another one is saved as ever.
            if (!wholeFolder && QLatin1String(name) != QLatin1String("texts of a language")) {
                QTest::addRow("%s / %s / unsaved edit", name, place) << name << wholeFolder << true << QString();
                continue;
            }
            for (const char *answer : {"Wieder anlegen", "Änderungen verwerfen", "Abbrechen"})
                QTest::addRow("%s / %s / unsaved edit / %s", name, place, answer)
                    << name << wholeFolder << true << QString::fromUtf8(answer);
        }
    }
}

// A `git checkout` of a branch without the language (or without any store texts) while
// the tab is open. Without an edit there the tab follows to what is on disk; with one it
// keeps everything it showed, says that it was removed, and "Speichern" asks whether to
// create it again whole (every field as shown, never a language of one file) or to drop
// the edit; "Abbrechen" writes nothing.
void SeveralWritersTest::removedOutside()
{
    QFETCH(QString, writer);
    QFETCH(bool, wholeFolder);
    QFETCH(bool, edit);
    QFETCH(QString, answer);
    const Writer w = ::writer(writer);
    QVERIFY(writeText(fileOf(Table::Localized, "name", "en-US"), "Weather Frog\n"));
    auto view = openTab(m_fx.project());
    MetadataEditorModel &editor = view->editor();
    if (edit)
        retype(*view, w.key, QStringLiteral("Meins"));
    QHash<QString, QString> shown;
    for (Table table : {Table::Localized, Table::App, Table::Review}) {
        for (const MetadataField &field : MetadataEditorModel::fields(table))
            shown.insert(field.key, view->row(field.key)->text());
    }

    QVERIFY(QDir(wholeFolder ? metadata() : metadata() + "/de-DE").removeRecursively());
    const QStringList removed = filesBelow(m_fx.fastlane());
    // The group of fields that went away with the writer's edit in it.
    const bool asks = !answer.isEmpty();
    const QString group = w.table == Table::Localized ? QStringLiteral("metadata/de-DE/")
                          : w.table == Table::App     ? QStringLiteral("metadata/")
                                                      : QStringLiteral("metadata/review_information/");
    if (asks) {
        QTRY_VERIFY(view->row(w.key)->changedOutsideMark()->isVisible());
        QCOMPARE(view->row(w.key)->changedOutsideMark()->text(), OutsideChange::removedOutsideMark());
        // The group of the edit as it was, nothing emptied; with the whole folder gone, the
        // groups without edits follow it.
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const bool kept = !wholeFolder || MetadataEditorModel::tableOf(it.key()) == w.table;
            QCOMPARE(view->row(it.key())->text(), kept ? *it : QString());
        }
        QCOMPARE(editor.selectedLocale(), QStringLiteral("de-DE"));
        if (w.table == Table::Localized) {
            QCOMPARE(view->folderLine()->state(), MetadataFolderLine::State::RemovedOutside);
            QVERIFY(view->folderLine()->text().startsWith(QStringLiteral("Nicht mehr auf der Platte")));
        }

        view->saveButton()->click();
        QMessageBox *question = view->alert();
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Außerhalb entfernt"));
        const QString place = w.table == Table::Localized ? QStringLiteral("Sprache ") + localeDisplayName("de-DE")
                              : w.table == Table::App     ? QStringLiteral("App-weite Texte")
                                                          : QStringLiteral("Review-Infos");
        QCOMPARE(question->informativeText(), OutsideChange::removedQuestionText({place}));
        QCOMPARE(question->defaultButton()->text(), QStringLiteral("Abbrechen"));
        QVERIFY(press(question, answer));
        QTRY_VERIFY(!view->alert());
        QVERIFY(!editor.saveError());
        if (answer == u"Abbrechen") {
            QCOMPARE(filesBelow(m_fx.fastlane()), removed);
            QVERIFY(editor.isDirty());
            QCOMPARE(view->row(w.key)->text(), QStringLiteral("Meins"));
            QVERIFY(view->row(w.key)->changedOutsideMark()->isVisible());
            return;
        }
        QVERIFY(!editor.isDirty());
        QVERIFY(!view->row(w.key)->changedOutsideMark()->isVisible());
        if (answer == u"Änderungen verwerfen") {
            QCOMPARE(filesBelow(m_fx.fastlane()), removed);
            QCOMPARE(view->row(w.key)->text(), QString());
        } else {
            // Every field of the group as it was shown, the edit among them.
            QStringList expected = removed;
            for (const MetadataField &field : MetadataEditorModel::fields(w.table)) {
                if (shown.value(field.key).isEmpty() && field.key != w.key)
                    continue;
                const QString file = group + field.key + QStringLiteral(".txt");
                expected.append(file);
                QCOMPARE(fileContents(m_fx.fastlane() + u'/' + file), (shown.value(field.key) + u'\n').toUtf8());
            }
            expected.sort();
            QCOMPARE(filesBelow(m_fx.fastlane()), expected);
            QCOMPARE(view->row(w.key)->text(), QStringLiteral("Meins"));
            if (w.table == Table::Localized) {
                QCOMPARE(editor.selectedLocale(), QStringLiteral("de-DE"));
                QCOMPARE(view->folderLine()->state(), MetadataFolderLine::State::OnDisk);
            }
            return;
        }
    }

    // Following the disk: the language that is left, or (with nothing left) the preferred
    // language as one not on disk; an edit elsewhere stays and saves without a question.
    const QString locale = wholeFolder ? QStringLiteral("de-DE") : QStringLiteral("en-US");
    QTRY_COMPARE(editor.selectedLocale(), locale);
    QTRY_COMPARE(view->row("name")->text(), wholeFolder ? QString() : QStringLiteral("Weather Frog"));
    QCOMPARE(editor.locales(), QStringList{locale});
    QCOMPARE(view->folderLine()->state(),
             wholeFolder ? MetadataFolderLine::State::NotOnDisk : MetadataFolderLine::State::OnDisk);
    QCOMPARE(view->row("subtitle")->text(), QString());
    QCOMPARE(editor.isDirty(), edit && !asks);
    if (edit && !asks) {
        QCOMPARE(view->row(w.key)->text(), QStringLiteral("Meins"));
        view->saveButton()->click();
        QVERIFY(!view->alert());
        QVERIFY(!editor.isDirty());
        QCOMPARE(fileContents(fileOf(w.table, w.key)), QByteArray("Meins\n"));
        QVERIFY(!QFileInfo::exists(metadata() + "/de-DE")); // no language comes back half
    }
    if (!edit || asks)
        QCOMPARE(filesBelow(m_fx.fastlane()), removed);
}

// `git checkout` and "Speichern" at once, before the watcher has told the tab: the save
// still asks, and writes no language of one file.
void SeveralWritersTest::saveRightAfterTheRemovalAsks()
{
    auto view = openTab(m_fx.project());
    retype(*view, "subtitle", "Meins");
    QVERIFY(QDir(metadata() + "/de-DE").removeRecursively());
    view->saveButton()->click();
    QVERIFY(view->alert());
    QCOMPARE(view->alert()->text(), QStringLiteral("Außerhalb entfernt"));
    QVERIFY(press(view->alert(), QStringLiteral("Abbrechen")));
    QTRY_VERIFY(!view->alert());
    QVERIFY(!QFileInfo::exists(metadata() + "/de-DE"));
    QVERIFY(view->editor().isDirty());
}

void SeveralWritersTest::folderGoneAndBack_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("edit");
    for (const char *name : {"texts of a language", "app-wide copyright", "review fields"}) {
        for (bool edit : {true, false})
            QTest::addRow("%s / folder gone, folder back / %s", name, edit ? "unsaved edit" : "no edit") << name << edit;
    }
}

// The project folder renamed away and back (or a volume unmounted and mounted again) while
// the tab is open: meanwhile it keeps every field and says plainly that the folder is gone;
// back, it follows what the folder holds then, the user's edit kept.
void SeveralWritersTest::folderGoneAndBack()
{
    QFETCH(QString, writer);
    QFETCH(bool, edit);
    const Writer w = ::writer(writer);
    auto view = openTab(m_fx.project());
    MetadataEditorModel &editor = view->editor();
    const QString mine = edit ? QStringLiteral("Meins") : QStringLiteral("Alt ") + w.key;
    if (edit)
        retype(*view, w.key, mine);

    const QString away = m_fx.projectFolder() + QStringLiteral(" (weg)");
    QVERIFY(QDir().rename(m_fx.projectFolder(), away));
    QTRY_COMPARE(view->folderLine()->state(), MetadataFolderLine::State::ProjectGone);
    QCOMPARE(view->folderLine()->text(),
             QStringLiteral("Projektordner nicht mehr da (umbenannt, gelöscht oder nicht eingehängt): ")
                 + QDir::toNativeSeparators(m_fx.projectFolder()));
    // Nothing goes to or comes from App Store Connect while the texts have no folder.
    QVERIFY(!view->downloadButton()->isEnabled());
    QVERIFY(!view->uploadButton()->isEnabled());
    QCOMPARE(view->row(w.key)->text(), mine);
    QCOMPARE(view->row(w.otherKey)->text(), QStringLiteral("Alt ") + w.otherKey);
    QCOMPARE(editor.isDirty(), edit);

    // It comes back as another branch left it: another field changed.
    const QString other = fileOf(w.otherTable, w.otherKey).replace(m_fx.projectFolder(), away);
    QVERIFY(writeText(other, "Außen\n"));
    QVERIFY(QDir().rename(away, m_fx.projectFolder()));
    QTRY_COMPARE(view->folderLine()->state(), MetadataFolderLine::State::OnDisk);
    QVERIFY(view->downloadButton()->isEnabled());
    QVERIFY(view->uploadButton()->isEnabled());
    QTRY_COMPARE(view->row(w.otherKey)->text(), QStringLiteral("Außen"));
    QCOMPARE(view->row(w.key)->text(), mine);
    QCOMPARE(editor.isDirty(), edit);
    if (edit) {
        view->saveButton()->click();
        QVERIFY(!view->alert());
        QVERIFY(!editor.saveError());
        QCOMPARE(fileContents(fileOf(w.table, w.key)), QByteArray("Meins\n"));
        QCOMPARE(fileContents(fileOf(w.otherTable, w.otherKey)), QByteArray("Außen\n"));
    }
}

void SeveralWritersTest::answersWhereEditsMeet_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("subtitle"); // the file afterwards
    QTest::addColumn<QByteArray>("promotion");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("dirty");
    // "Abbrechen" writes nothing at all, not even the edit nothing outside met.
    QTest::newRow("Abbrechen") << "Abbrechen" << QByteArray("Außen\n") << QByteArray("<missing>") << "Meins" << true;
    QTest::newRow("mine") << "Meine Fassung speichern" << QByteArray("Meins\n") << QByteArray("Neu\n") << "Meins"
                          << false;
    QTest::newRow("outside") << "Fassung von außen behalten" << QByteArray("Außen\n") << QByteArray("Neu\n")
                             << "Außen" << false;
}

void SeveralWritersTest::answersWhereEditsMeet()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, subtitle);
    QFETCH(QByteArray, promotion);
    QFETCH(QString, shown);
    QFETCH(bool, dirty);
    auto view = openTab(m_fx.project());
    retype(*view, "subtitle", "Meins");
    retype(*view, "promotional_text", "Neu");
    QVERIFY(writeText(fileOf(Table::Localized, "subtitle"), "Außen\n"));
    QTRY_VERIFY(view->row("subtitle")->changedOutsideMark()->isVisible());

    view->saveButton()->click();
    QMessageBox *question = view->alert();
    QVERIFY(question);
    QCOMPARE(question->text(), QStringLiteral("Außerhalb geändert"));
    QVERIFY(question->informativeText().contains(QStringLiteral("• Untertitel (de-DE)")));
    QCOMPARE(question->defaultButton()->text(), QStringLiteral("Abbrechen"));
    QVERIFY(press(question, answer));
    QTRY_VERIFY(!view->alert());
    QCOMPARE(fileContents(fileOf(Table::Localized, "subtitle")), subtitle);
    QCOMPARE(fileContents(fileOf(Table::Localized, "promotional_text")), promotion);
    QCOMPARE(view->row("subtitle")->text(), shown);
    QCOMPARE(view->editor().isDirty(), dirty);
    QCOMPARE(view->row("subtitle")->changedOutsideMark()->isVisible(), dirty);
    QCOMPARE(view->savedIndicator()->property("shown").toBool(), !dirty);
}

// "Speichern" in the question before another language goes through the same save: where
// the edit met an outside change it asks once more, and the language changes only once the
// edits are saved.
void SeveralWritersTest::leavingWithEditsAsksWhereTheyMeet()
{
    QVERIFY(writeText(fileOf(Table::Localized, "name", "en-US"), "Weather Frog\n"));
    auto view = openTab(m_fx.project());
    retype(*view, "subtitle", "Meins");
    QVERIFY(writeText(fileOf(Table::Localized, "subtitle"), "Außen\n"));
    QTRY_VERIFY(view->row("subtitle")->changedOutsideMark()->isVisible());

    view->requestLocale("en-US");
    QCOMPARE(view->alert()->text(), QStringLiteral("Änderungen verwerfen?"));
    QVERIFY(press(view->alert(), QStringLiteral("Speichern")));
    QTRY_COMPARE(view->alert() ? view->alert()->text() : QString(), QStringLiteral("Außerhalb geändert"));
    QCOMPARE(view->editor().selectedLocale(), QStringLiteral("de-DE"));
    QVERIFY(press(view->alert(), QStringLiteral("Meine Fassung speichern")));
    QTRY_COMPARE(view->editor().selectedLocale(), QStringLiteral("en-US"));
    QCOMPARE(fileContents(fileOf(Table::Localized, "subtitle")), QByteArray("Meins\n"));
    QCOMPARE(view->row("name")->text(), QStringLiteral("Weather Frog"));
    QTRY_VERIFY(!view->alert());
}

// The case as it was reported: a promotional text typed, not saved; the tool sets the
// promotional text and the keywords; "Speichern". The tool's keywords show and stay in
// the file, and the promotional texts meet in the question.
void SeveralWritersTest::toolBesideTheEditorLosesNothing()
{
    auto view = openTab(m_fx.project());
    retype(*view, "promotional_text", "Meine Werbung");
    tool({"metadata", "set", "--locale", "de-DE", "--json",
          R"({"promotional_text":"Werbung vom Tool","keywords":"tool,keywords"})"});
    QTRY_COMPARE(view->row("keywords")->text(), QStringLiteral("tool,keywords"));
    QVERIFY(view->row("promotional_text")->changedOutsideMark()->isVisible());
    QCOMPARE(view->row("promotional_text")->text(), QStringLiteral("Meine Werbung"));

    view->saveButton()->click();
    QVERIFY(view->alert());
    QVERIFY(view->alert()->informativeText().contains(QStringLiteral("• Werbetext (de-DE)")));
    QVERIFY(press(view->alert(), QStringLiteral("Meine Fassung speichern")));
    QTRY_VERIFY(!view->alert());
    QCOMPARE(fileContents(fileOf(Table::Localized, "promotional_text")), QByteArray("Meine Werbung\n"));
    QCOMPARE(fileContents(fileOf(Table::Localized, "keywords")), QByteArray("tool,keywords\n"));
    QCOMPARE(view->row("keywords")->text(), QStringLiteral("tool,keywords"));
    QVERIFY(!view->editor().isDirty());
}

void SeveralWritersTest::goneProjectFolderIsNoEmptyProject_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("project folder renamed") << "rename";
    QTest::newRow("project folder deleted") << "delete";
    QTest::newRow("fastlane folder deleted") << "fastlane";
    QTest::newRow("volume not mounted") << "unmount";
}

// After the project folder went away under the open tab: the tab keeps what it shows (no
// project whose texts were all deleted), "Speichern" says why it cannot save, right beside
// the button, and nothing appears under the old name.
void SeveralWritersTest::goneProjectFolderIsNoEmptyProject()
{
    QFETCH(QString, change);
    // The projects folder as a link to a volume, which an unmount takes away.
    const QString volume = m_fx.dir->filePath("Volume");
    QVERIFY(QDir().mkpath(volume));
    QVERIFY(QDir().rename(m_fx.projectFolder(), volume + "/Wetterfrosch"));
    const QString workspace = m_fx.dir->filePath("workspace");
    QVERIFY(QFile::link(volume, workspace));
    XcodeProject project = m_fx.project();
    project.id = project.url = workspace + "/Wetterfrosch";
    project.fastlaneDirectory = project.url + "/fastlane";
    auto view = openTab(project);
    retype(*view, "subtitle", "Meins");
    QCOMPARE(view->row("keywords")->text(), QStringLiteral("Alt keywords"));

    if (change == "rename")
        QVERIFY(QDir().rename(volume + "/Wetterfrosch", volume + "/Wetterfrosch alt"));
    else if (change == "delete")
        QVERIFY(QDir(volume + "/Wetterfrosch").removeRecursively());
    else if (change == "fastlane")
        QVERIFY(QDir(volume + "/Wetterfrosch/fastlane").removeRecursively());
    else
        QVERIFY(QDir().rename(volume, m_fx.dir->filePath("Volume (ausgehängt)")));
    const QStringList before = entriesBelow(m_fx.dir->path());
    QTest::qWait(FolderWatcher::settleMilliseconds * 3);
    view->editor().followDisk();
    QCOMPARE(view->row("keywords")->text(), QStringLiteral("Alt keywords"));
    QCOMPARE(view->row("subtitle")->text(), QStringLiteral("Meins"));

    view->saveButton()->click();
    QVERIFY(!view->alert());
    const std::optional<QString> error = view->editor().saveError();
    QVERIFY(error);
    QCOMPARE(*error, QStringLiteral("Konnte nicht speichern: ") + MetadataStore::anchorGoneMessage(project.url + "/fastlane"));
    QVERIFY(view->saveMessages()->isVisible());
    QCOMPARE(view->saveMessages()->findChild<SymbolLabel *>()->text(), *error);
    // Beside the button, pinned with it.
    QVERIFY(view->scroll()->sticky()->isAncestorOf(view->saveMessages()));
    QVERIFY(!view->savedIndicator()->property("shown").toBool());
    QVERIFY(view->saveButton()->isEnabled());
    QCOMPARE(view->row("subtitle")->text(), QStringLiteral("Meins"));
    QCOMPARE(entriesBelow(m_fx.dir->path()), before);
}

// The tool adds a language and sets its texts: the tab offers it at once, shows its texts
// when chosen, and "Sprachen" needs no other project first.
void SeveralWritersTest::editorFollowsLocaleAddAndMetadataSet()
{
    auto view = openTab(m_fx.project());
    QCOMPARE(view->editor().locales(), QStringList{"de-DE"});
    retype(*view, "subtitle", "Meins");
    tool({"locale", "add", "en-US"});
    tool({"metadata", "set", "--locale", "en-US", "--json", R"({"name":"Weather Frog","subtitle":"Rain or not"})"});
    QTRY_COMPARE(view->editor().locales(), (QStringList{"de-DE", "en-US"}));
    QCOMPARE(view->languagePicker()->count(), 2);
    QCOMPARE(view->row("subtitle")->text(), QStringLiteral("Meins")); // the edit stays
    view->requestLocale("en-US");
    QVERIFY(press(view->alert(), QStringLiteral("Verwerfen")));
    QTRY_COMPARE(view->editor().selectedLocale(), QStringLiteral("en-US"));
    QCOMPARE(view->row("name")->text(), QStringLiteral("Weather Frog"));
    QCOMPARE(view->row("subtitle")->text(), QStringLiteral("Rain or not"));
}

// "Nach ASC" sends what the tab has shown: a text changed outside a moment before (not
// yet on screen) holds the upload back until the user has seen it; then it goes.
void SeveralWritersTest::uploadSendsOnlyWhatWasShown()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    const QString german = store.addLocalization("v-next", "de-DE");
    m_fx.model->settings().setConfirmBeforeUpload(false);
    auto view = openTab(m_fx.project());
    retype(*view, "subtitle", "Meins");
    QVERIFY(writeText(fileOf(Table::Localized, "description"), "Beschreibung vom Agenten\n"));
    const qsizetype requests = m_fx.requestCount();

    view->uploadButton()->click(); // before the watcher has told the tab
    QCOMPARE(view->row("description")->text(), QStringLiteral("Beschreibung vom Agenten"));
    QVERIFY(view->notice()->isVisible());
    QVERIFY(view->notice()->text().startsWith(OutsideChange::reloadedNotice()));
    QVERIFY(view->editor().isDirty()); // not saved either: the user looks first
    QTest::qWait(FolderWatcher::settleMilliseconds * 2);
    QCOMPARE(m_fx.requestCount(), requests);
    QVERIFY(m_fx.shown.value(Field::MetadataUpload).isEmpty());

    view->uploadButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_fx.model->messages().value(Field::MetadataUploadSuccess).has_value(), 20000);
    QCOMPARE(fileContents(fileOf(Table::Localized, "subtitle")), QByteArray("Meins\n"));
    QCOMPARE(store.localizationAttributes(german).value("description").toString(),
             QStringLiteral("Beschreibung vom Agenten"));
}

// "Gespeichert" holds only while it is true: the next edit takes it away, and so does a
// save that fails.
void SeveralWritersTest::savedGoesWithTheNextChange()
{
    auto view = openTab(m_fx.project());
    retype(*view, "subtitle", "Eins");
    view->saveButton()->click();
    QVERIFY(view->editor().justSaved());
    QTRY_VERIFY(view->savedIndicator()->isVisible());
    retype(*view, "subtitle", "Zwei");
    QVERIFY(!view->editor().justSaved());
    QTRY_VERIFY(!view->savedIndicator()->isVisible());
    view->saveButton()->click();
    QTRY_VERIFY(view->savedIndicator()->isVisible());

    QVERIFY(QFile::remove(fileOf(Table::App, "copyright")));
    QVERIFY(QDir().mkpath(fileOf(Table::App, "copyright"))); // a folder in the way
    retype(*view, "copyright", "2026 Wetterfrosch");
    view->saveButton()->click();
    QVERIFY(view->editor().saveError());
    QVERIFY(!view->editor().justSaved());
    QTRY_VERIFY(!view->savedIndicator()->isVisible());
    QVERIFY(view->saveMessages()->isVisible());
}

// The tab open while the real tool changes the same files, turn by turn, as an agent
// working beside the user does: every text either of them wrote is in the files at the
// end, and the tab shows the files.
void SeveralWritersTest::walkBesideTheTool()
{
    auto view = openTab(m_fx.project());
    MetadataEditorModel &editor = view->editor();

    // 1. The user types a subtitle; the tool sets the name and the review contact.
    retype(*view, "subtitle", "Regen oder nicht");
    tool({"metadata", "set", "--locale", "de-DE", "--json", R"({"name":"Wetterfrosch Pro"})"});
    tool({"metadata", "set", "--json", R"({"first_name":"Ada","copyright":"2026 Frosch GmbH"})"});
    QTRY_COMPARE(view->row("name")->text(), QStringLiteral("Wetterfrosch Pro"));
    QTRY_COMPARE(view->row("first_name")->text(), QStringLiteral("Ada"));
    QCOMPARE(view->row("copyright")->text(), QStringLiteral("2026 Frosch GmbH"));
    view->saveButton()->click();
    QVERIFY(!view->alert());

    // 2. The user edits the copyright; the tool sets it too: the question, the user's wins.
    retype(*view, "copyright", "2026 Ada Lovelace");
    tool({"metadata", "set", "--json", R"({"copyright":"2026 Agent"})"});
    QTRY_VERIFY(view->row("copyright")->changedOutsideMark()->isVisible());
    view->saveButton()->click();
    QVERIFY(press(view->alert(), QStringLiteral("Meine Fassung speichern")));
    QTRY_VERIFY(!view->alert());

    // 3. The tool adds a language with texts while the user edits the review notes.
    retype(*view, "notes", "Demo-Konto: siehe unten");
    tool({"locale", "add", "fr-FR", "--from", "de-DE"});
    tool({"metadata", "set", "--locale", "fr-FR", "--json", R"({"subtitle":"Pluie ou pas"})"});
    QTRY_VERIFY(editor.locales().contains(QStringLiteral("fr-FR")));
    view->saveButton()->click();
    QVERIFY(!view->alert());

    // 4. The tool rewrites the keywords just before the user saves a promotional text.
    retype(*view, "promotional_text", "Jetzt mit Radar");
    tool({"metadata", "set", "--locale", "de-DE", "--json", R"({"keywords":"wetter,radar"})"});
    view->saveButton()->click();
    QVERIFY(!view->alert());

    const MetadataStore store(m_fx.fastlane(), "metadata");
    const MetadataValues german = store.load("de-DE");
    QCOMPARE(german.value("subtitle"), QStringLiteral("Regen oder nicht"));
    QCOMPARE(german.value("name"), QStringLiteral("Wetterfrosch Pro"));
    QCOMPARE(german.value("promotional_text"), QStringLiteral("Jetzt mit Radar"));
    QCOMPARE(german.value("keywords"), QStringLiteral("wetter,radar"));
    QCOMPARE(store.loadApp().value("copyright"), QStringLiteral("2026 Ada Lovelace"));
    QCOMPARE(store.loadReview().value("first_name"), QStringLiteral("Ada"));
    QCOMPARE(store.loadReview().value("notes"), QStringLiteral("Demo-Konto: siehe unten"));
    const MetadataValues french = store.load("fr-FR");
    QCOMPARE(french.value("subtitle"), QStringLiteral("Pluie ou pas"));
    QCOMPARE(french.value("name"), QStringLiteral("Wetterfrosch Pro"));
    QVERIFY(!editor.isDirty());
    for (const MetadataField &field : AppMetadata::localizedFields())
        QTRY_COMPARE(view->row(field.key)->text(), german.value(field.key));
    QCOMPARE(view->row("copyright")->text(), QStringLiteral("2026 Ada Lovelace"));
}

void SeveralWritersTest::questionAndNoticeOnScreen_data()
{
    QTest::addColumn<QSize>("area");
    QTest::newRow("window as it opens") << screenAreaAtOpening;
    QTest::newRow("window at its least size") << screenAreaAtLeast;
}

// The notice after a reload, the mark beside a field both changed, the save error beside
// the button and the question, in the room the main window gives the tab.
void SeveralWritersTest::questionAndNoticeOnScreen()
{
    QFETCH(QSize, area);
    auto view = openTab(m_fx.project());
    view->resize(area);
    retype(*view, "name", "Wetterfrosch");
    QVERIFY(writeText(fileOf(Table::Localized, "name"), "Wetterfrosch Pro\n"));
    QVERIFY(writeText(fileOf(Table::Localized, "subtitle"), "Regen oder nicht – vom Agenten\n"));
    QTRY_VERIFY(view->reloadNotice()->isVisible());
    QVERIFY(view->row("name")->changedOutsideMark()->isVisible());
    shoot(view.get(), QStringLiteral("store-texts-reloaded-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(view.get());

    view->saveButton()->click();
    QMessageBox *question = view->alert();
    QVERIFY(question);
    QTRY_VERIFY(question->isVisible());
    shoot(question, QStringLiteral("store-texts-question-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(question);
    QVERIFY(press(question, QStringLiteral("Abbrechen")));
    QTRY_VERIFY(!view->alert());

    // The folder went away: said under the heading at once, and the reason of a save right
    // under the toolbar.
    QVERIFY(QDir().rename(m_fx.projectFolder(), m_fx.projectFolder() + " (umbenannt)"));
    QTRY_COMPARE(view->folderLine()->state(), MetadataFolderLine::State::ProjectGone);
    view->saveButton()->click();
    QVERIFY(view->saveMessages()->isVisible());
    shoot(view.get(), QStringLiteral("store-texts-gone-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(view.get());
}

// The notice after a reload comes and goes over the page: no field moves under the
// user's pointer, neither when it appears nor when it goes.
void SeveralWritersTest::reloadNoticeMovesNoField()
{
    auto view = openTab(m_fx.project());
    view->resize(screenAreaAtLeast);
    settleLayouts();
    const auto place = [&view] { return view->row("description")->mapTo(view.get(), QPoint(0, 0)); };
    const QPoint before = place();
    QVERIFY(writeText(fileOf(Table::Localized, "name"), "Wetterfrosch Pro\n"));
    QTRY_VERIFY(view->reloadNotice()->isVisible());
    settleLayouts();
    QCOMPARE(place(), before);
    QTRY_VERIFY_WITH_TIMEOUT(!view->reloadNotice()->isVisible(), 20000);
    settleLayouts();
    QCOMPARE(place(), before);
}

void SeveralWritersTest::removedLanguageOnScreen_data()
{
    questionAndNoticeOnScreen_data();
}

// A language removed outside under an edit: the tab as it says so, and the question.
void SeveralWritersTest::removedLanguageOnScreen()
{
    QFETCH(QSize, area);
    QVERIFY(writeText(fileOf(Table::Localized, "name", "en-US"), "Weather Frog\n"));
    auto view = openTab(m_fx.project());
    view->resize(area);
    retype(*view, "subtitle", "Regen oder nicht");
    QVERIFY(QDir(metadata() + "/de-DE").removeRecursively());
    QTRY_COMPARE(view->folderLine()->state(), MetadataFolderLine::State::RemovedOutside);
    shoot(view.get(), QStringLiteral("store-texts-language-removed-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(view.get());

    view->saveButton()->click();
    QMessageBox *question = view->alert();
    QVERIFY(question);
    QTRY_VERIFY(question->isVisible());
    shoot(question, QStringLiteral("store-texts-removed-question-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(question);
    QVERIFY(press(question, QStringLiteral("Abbrechen")));
    QTRY_VERIFY(!view->alert());
    QVERIFY(!QFileInfo::exists(metadata() + "/de-DE"));
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(SeveralWritersTest)
#include "tst_severalwriters.moc"
