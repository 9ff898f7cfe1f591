// The "Metadaten" tab over real store-text trees copied into the demo's first project:
// languages and their choice, counters against the limits, what a save writes (and what
// it does not), a failed app-wide write, adding languages, the question before a change
// of language loses edits, the precheck on leaving a field and on "Prüfen", and the
// transfers against the fake App Store Connect. The tab is photographed and its layout
// checked in the room the main window gives it.
#include "app/kit/Colors.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MetadataEditorView.h"
#include "app/media/MetadataFieldRow.h"
#include "app/media/MetadataFolderLine.h"
#include "app/media/UploadMenuButton.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"
#include "core/support/Files.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/app/media/MetadataTab.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/StoreModelFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

using namespace tsn;
using namespace tsn::test;

namespace {

using Field = StoreMessages::Field;

// Gives "<missing>" for a file that cannot be opened, so a comparison tells an absent file from an
// empty one. A folder of that name cannot be opened either and reads the same way.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// The sub-folders of a fixture's metadata folder, as the editor should list them.
QStringList folderNames(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Leaves out sub-folders that are no languages, by the program's own isLanguageFolder rather
    // than by a list kept here.
    names.removeIf([](const QString &name) { return !isLanguageFolder(name); });
    // QDir sorts by name without regard to case unless told otherwise. Sorting again by plain
    // string comparison fixes one order, the one the expected lists in the data rows are written
    // in.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each test builds its own project folder, opens the tab over it, acts through the widgets or the
// model, and compares three places: the model, what the rows show, and the files on disk. Qt Test
// runs init() and cleanup() around every data row, so rows share no store model. The temporary
// home is the one thing kept for the whole run.
class MetadataEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void languageWithoutFolders_data();
    void languageWithoutFolders();
    void loadsTheFixtureTrees_data();
    void loadsTheFixtureTrees();
    void countsAndSavesOverLongTexts();
    void savesOnlyChangedFields();
    void failedAppWideWriteKeepsTheLanguagesFiles();
    void unreadableFieldIsShownAndSetAsideOnSave();
    void addLanguageMenu();
    void languageSwitchAsksFirst_data();
    void languageSwitchAsksFirst();
    void precheckFollowsTheFocus();
    void precheckAllAndFrames();
    void precheckOkOnlyWithinLimits();
    void unsavedEditsAskBeforeTheyGo_data();
    void unsavedEditsAskBeforeTheyGo();
    void otherPlatformAsksFirst();
    void uploadWithoutConfirmation();
    void failedSaveStopsTheUpload();
    void confirmationsAskFirst();
    void downloadErrorStillReloads();
    void savedIndicatorShowsOnThePinnedToolbar();
    void rightToLeftTextsAlignRight();
    void tabScreen_data();
    void tabScreen();

private:
    // The demo's first project, its metadata folder replaced by the fixture's tree (none:
    // no metadata folder at all).
    XcodeProject demoProject(const std::optional<QString> &fixture);
    // The tab over `project`, shown in an active window, with its texts read.
    std::unique_ptr<MetadataEditorView> openTab(const XcodeProject &project);
    // Builds the path and does not look whether the folder is there; the tests without a fixture
    // tree rely on that when they make it themselves.
    QString metadata(const XcodeProject &project) const { return project.fastlaneFolder() + "/metadata"; }

    // For keys with a single-line input. A multi-line field such as "description" holds a
    // QPlainTextEdit, so the cast gives null and the caller would dereference it.
    static QLineEdit *line(MetadataEditorView &view, const QString &key)
    {
        return qobject_cast<QLineEdit *>(view.row(key)->input());
    }
    // Gives the input of `key` the focus and types `text` at its end.
    static void type(MetadataEditorView &view, const QString &key, const QString &text)
    {
        // QVERIFY leaves only this helper when it fails: the calling test is marked as failed but
        // runs on to its next line.
        QWidget *input = view.row(key)->input();
        // The focus is more than a nicety: moving it from one field to the next is what makes the
        // editor check the field that was left. It needs the active window that openTab provides.
        input->setFocus();
        QVERIFY(input->hasFocus());
        // The cursor goes to the end whatever the field held before, so " Pro" typed into
        // "Kraftstoff 2" gives "Kraftstoff 2 Pro". To replace a text, a test clears the field
        // first.
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            edit->end(false);
        else
            static_cast<QPlainTextEdit *>(input)->moveCursor(QTextCursor::End);
        QTest::keyClicks(input, text);
    }
    // Chooses a language as a user would. A code that is not in the picker fails here instead of
    // selecting index -1.
    static void choose(MetadataEditorView &view, const QString &code)
    {
        QComboBox *picker = view.languagePicker();
        const int index = picker->findData(code);
        QVERIFY(index >= 0);
        picker->setCurrentIndex(index);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand. Without it the picker would show the new language while anything
        // listening for the user's choice heard nothing.
        Q_EMIT picker->activated(index);
    }

    // Removed with everything in it when the test object is destroyed, after the last test has
    // run.
    QTemporaryDir m_home;
    StoreModelFixture m_fx;
};

void MetadataEditorTest::initTestCase()
{
    // Set once, before init() launches the first store model, so that what is looked up through
    // these two variables lands in the temporary folder and not in the home of whoever runs the
    // tests.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void MetadataEditorTest::init()
{
    // Set again before each test because languageWithoutFolders changes the default for the whole
    // process. The other tests compare German texts and expect "de-DE" to be the language chosen
    // at the start.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_fx.reset();
    // When this fails, Qt Test does not run the test function at all, so no test works on a model
    // that was not launched.
    QVERIFY(m_fx.launch());
}

void MetadataEditorTest::cleanup()
{
    // Runs after a test that failed and returned early too. Anything the fixture reports here
    // fails the test that just ran, with the problems listed one to a line.
    const QStringList problems = m_fx.finish();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

XcodeProject MetadataEditorTest::demoProject(const std::optional<QString> &fixture)
{
    XcodeProject project = demoProjectWith(m_fx.dir->filePath(QStringLiteral("demo")), {});
    // Whatever metadata the demo brings goes first, so the copied tree is not mixed with it and
    // std::nullopt really means a project without the folder.
    QDir(metadata(project)).removeRecursively();
    // A failed copy ends the program. QVERIFY cannot be used here, since it expands to a bare
    // return and this function has to give back a project.
    if (fixture && !copyTree(sharedFixtures() + "/metadata/" + *fixture + "/metadata", metadata(project)))
        qFatal("cannot copy %s", qPrintable(*fixture));
    return project;
}

std::unique_ptr<MetadataEditorView> MetadataEditorTest::openTab(const XcodeProject &project)
{
    return openMetadataTab(*m_fx.model, project);
}

void MetadataEditorTest::languageWithoutFolders_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de-DE";
    // With the locale of the United States the expected code is "en-AU" and not "en-US": the
    // region of the locale does not decide which English is offered.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "en-AU";
}

void MetadataEditorTest::languageWithoutFolders()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // Replaces the German default that init() set. It has to come before openTab, because the
    // language offered is settled while the tab reads its texts.
    QLocale::setDefault(locale);
    auto view = openTab(demoProject(std::nullopt));
    QCOMPARE(view->editor().locales(), QStringList{expected});
    QCOMPARE(view->editor().selectedLocale(), expected);
    QCOMPARE(view->languagePicker()->count(), 1);
    QCOMPARE(view->languagePicker()->currentData().toString(), expected);
    // The menu leaves out the language already listed, so one shown leaves 38 to add. The number
    // moves with the list in AppStoreLocales.
    QCOMPARE(view->addLanguageMenu()->actions().size(), 38);
    // The language on offer is not an edit, so there is nothing to save yet.
    QVERIFY(!view->saveButton()->isEnabled());
    // Offered, and plainly not on disk yet: the first text saved makes its folder.
    QCOMPARE(view->folderLine()->state(), MetadataFolderLine::State::NotOnDisk);
    QCOMPARE(view->folderLine()->text(), "Nicht auf der Platte: " + QDir::toNativeSeparators("fastlane/metadata/" + expected));
    // Set through the model instead of typed, which needs no focus. The save behind the click has
    // finished when click() returns, so the state of the folder line can be compared straight
    // away.
    view->editor().setValue(MetadataEditorModel::Table::Localized, "name", "Tessarin");
    view->saveButton()->click();
    QCOMPARE(view->folderLine()->state(), MetadataFolderLine::State::OnDisk);
}

void MetadataEditorTest::loadsTheFixtureTrees_data()
{
    // The codes of each row are written in sorted order, as both folderNames and the editor are
    // expected to give them.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("locales");
    // "default" and the trade representative's folder are fastlane's, no languages.
    QTest::newRow("kraftstoff") << "kraftstoff" << QStringList{"de-DE", "en-US", "fr-FR", "ja"};
    // Covers the shapes a code can take: language with region ("de-DE"), language alone ("fi",
    // "no") and language with script ("zh-Hans").
    QTest::newRow("home-assistant-ios") << "home-assistant-ios"
                                        << QStringList{"de-DE", "en-US", "es-ES", "es-MX", "fi", "fr-FR", "it",
                                                       "nl-NL", "no", "ru", "sv", "zh-Hans", "zh-Hant"};
}

void MetadataEditorTest::loadsTheFixtureTrees()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, fixture);
    QFETCH(QStringList, locales);
    const QString tree = sharedFixtures() + "/metadata/" + fixture + "/metadata";
    // Checks the fixture itself first. When someone changes the shared tree, this line fails, and
    // not a later one that seems to blame the editor.
    QCOMPARE(folderNames(tree), locales);
    const XcodeProject project = demoProject(fixture);
    auto view = openTab(project);
    MetadataEditorModel &editor = view->editor();
    QCOMPARE(editor.locales(), locales);
    QCOMPARE(editor.selectedLocale(), "de-DE");
    QCOMPARE(view->languagePicker()->count(), locales.size());
    QCOMPARE(view->languagePicker()->itemText(0), localeDisplayName("de-DE"));
    QCOMPARE(view->heading()->text(), "Store-Texte · " + localeDisplayName("de-DE"));

    // Every row shows its file, trimmed of the line breaks at its ends.
    const MetadataStore store(project.fastlaneFolder(), "metadata");
    // The expected texts come from the project's own files through MetadataStore, so the test
    // keeps working when the wording in the fixture changes.
    const MetadataValues german = store.load("de-DE");
    // Guards the loop below: with nothing loaded, empty rows would equal empty values and the
    // comparison would prove nothing.
    QVERIFY(!german.isEmpty());
    for (const MetadataField &field : AppMetadata::localizedFields())
        QCOMPARE(view->row(field.key)->text(), german.value(field.key));
    QCOMPARE(view->row("copyright")->text(), store.loadApp().value("copyright"));
    // The same guard for the app-wide text, which is compared with what the store loads and could
    // match as two empty strings.
    QVERIFY(!view->row("copyright")->text().isEmpty());
    for (const MetadataField &field : AppMetadata::reviewFields())
        QCOMPARE(view->row(field.key)->text(), store.loadReview().value(field.key));
    // Filling the rows with the texts read must not count as typing. If it did, the first change
    // of language would already ask about unsaved edits.
    QVERIFY(!editor.isDirty());
    QVERIFY(!view->saveButton()->isEnabled());

    // The inputs by kind; the password is masked.
    QVERIFY(qobject_cast<QPlainTextEdit *>(view->row("description")->input()));
    QVERIFY(qobject_cast<QPlainTextEdit *>(view->row("notes")->input()));
    QCOMPARE(line(*view, "name")->placeholderText(), "Name");
    QCOMPARE(line(*view, "demo_password")->echoMode(), QLineEdit::Password);
    QCOMPARE(line(*view, "demo_user")->echoMode(), QLineEdit::Normal);
    QVERIFY(!view->row("copyright")->counter()->isVisible());

    // Another language reads its own texts and keeps the app-wide ones.
    choose(*view, "en-US");
    // Nothing was edited, so the change of language goes through without a question.
    QVERIFY(!view->alert());
    QCOMPARE(view->row("name")->text(), store.load("en-US").value("name"));
    QCOMPARE(view->row("copyright")->text(), store.loadApp().value("copyright"));
}

void MetadataEditorTest::countsAndSavesOverLongTexts()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    auto view = openTab(project);
    MetadataFieldRow *name = view->row("name");
    // Emptied first because type() appends; the counter below has to count the 31 typed characters
    // and nothing else.
    line(*view, "name")->clear();
    const QString longName = QStringLiteral("Kraftstoff Verbrauch und Kosten"); // 31
    type(*view, "name", longName);
    QCOMPARE(name->counter()->text(), "31/30");
    QCOMPARE(name->counter()->palette().color(QPalette::WindowText), Colors::red());
    // Being over the limit is told three ways, by the counter's colour, the model behind
    // isOverLimit and a red frame of width 2, but it does not block the save.
    QVERIFY(name->isOverLimit());
    QCOMPARE(name->frameColour(), Colors::red());
    QCOMPARE(name->frameWidth(), 2);
    QVERIFY(view->saveButton()->isEnabled());
    QCOMPARE(line(*view, "name")->text(), longName); // nothing cut

    view->saveButton()->click();
    // The long name reaches the disk whole, with one line break added at its end. The row itself
    // shows the text without that break.
    QCOMPARE(fileText(metadata(project) + "/de-DE/name.txt"), longName + "\n");
    QVERIFY(!view->saveButton()->isEnabled());
    QVERIFY(view->editor().justSaved());
    // Waited for, since the indicator is faded in and need not be visible the moment the click
    // returns.
    QTRY_VERIFY(view->savedIndicator()->isVisible());

    // A thumb with a skin tone is one character.
    QLineEdit *subtitle = line(*view, "subtitle");
    subtitle->setFocus();
    // Sent as one key event with the whole text, because keyClicks goes character by character and
    // would tear the emoji apart. "Tanken " is 7 characters and the thumb 1, which makes 8, while
    // QString::size() would say 11: the thumb and its skin tone take two UTF-16 units each.
    QKeyEvent thumb(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Tanken 👍🏽"));
    QApplication::sendEvent(subtitle, &thumb);
    QCOMPARE(view->row("subtitle")->count(), 8);
    QCOMPARE(view->row("subtitle")->counter()->text(), "8/30");
    QVERIFY(!view->editor().justSaved()); // an edit since the save: "Gespeichert" no longer holds
}

void MetadataEditorTest::savesOnlyChangedFields()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    const QString german = metadata(project) + "/de-DE/";
    // The two cases this test is about: keywords has a file that will be emptied, marketing_url
    // has none and must not get one. Both are checked up front, since the results below mean
    // nothing if the fixture differs.
    QVERIFY(QFile::exists(german + "keywords.txt"));
    QVERIFY(!QFile::exists(german + "marketing_url.txt"));
    // Kept from before the tab opens, to show after the save that a field nobody touched was not
    // written again in a tidied form.
    const QString description = fileText(german + "description.txt");
    auto view = openTab(project);

    line(*view, "keywords")->setFocus();
    line(*view, "keywords")->selectAll();
    // Emptied by a key press, the way a user does it, so the change takes the path of typed input.
    QTest::keyClick(line(*view, "keywords"), Qt::Key_Delete);
    QCOMPARE(line(*view, "keywords")->text(), QString());
    // Typing a letter and taking it back leaves an empty text in a field that had no text at all.
    type(*view, "marketing_url", "x");
    QTest::keyClick(line(*view, "marketing_url"), Qt::Key_Backspace);
    QVERIFY(view->editor().isDirty()); // a key without a file now holds the empty text
    QVERIFY(view->saveButton()->isEnabled());

    view->saveButton()->click();
    QVERIFY(!view->editor().saveError());
    // An emptied field keeps its file, which then holds just the line break. The file is not
    // deleted.
    QCOMPARE(fileText(german + "keywords.txt"), "\n");
    // An empty text does not make a file where there was none, although the edit did count as a
    // change before the save.
    QVERIFY(!QFile::exists(german + "marketing_url.txt"));
    QCOMPARE(fileText(german + "description.txt"), description); // untouched, byte for byte
}

void MetadataEditorTest::failedAppWideWriteKeepsTheLanguagesFiles()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    QVERIFY(QFile::remove(metadata(project) + "/copyright.txt"));
    QVERIFY(QDir().mkdir(metadata(project) + "/copyright.txt"));
    auto view = openTab(project);
    QCOMPARE(view->row("copyright")->text(), QString());

    // One edit for the language and one for the whole app, saved by the same click. The first has
    // to succeed while the second fails.
    type(*view, "name", " Pro");
    type(*view, "copyright", "2026 Ingmar Stein");
    view->saveButton()->click();
    // The language's file is written in spite of the failure: "Kraftstoff 2" with " Pro" typed at
    // its end.
    QCOMPARE(fileText(metadata(project) + "/de-DE/name.txt"), "Kraftstoff 2 Pro\n");
    const std::optional<QString> error = view->editor().saveError();
    QVERIFY(error && error->startsWith("Konnte nicht speichern: "));
    // The message names the file that failed, so the user can tell which of the two edits is still
    // unsaved.
    QVERIFY2(error->contains("copyright.txt"), qPrintable(*error));
    QVERIFY(view->saveMessages()->isVisible());
    QCOMPARE(view->saveMessages()->findChild<SymbolLabel *>()->text(), *error);
    QVERIFY(view->saveButton()->isEnabled());
    QVERIFY(!view->editor().justSaved());
    QVERIFY(!view->savedIndicator()->isVisible());
}

// A field file too large to read is no empty field: its row says it could not be read, a
// save without a new text leaves it, and a save with one sets it aside first, in the one
// wording for a file set aside.
void MetadataEditorTest::unreadableFieldIsShownAndSetAsideOnSave()
{
    const XcodeProject project = demoProject(std::nullopt);
    const QString german = metadata(project) + "/de-DE/";
    // 2 MiB, twice the 1 MiB that the expected message names as the most a field file may hold.
    const QByteArray big(2 * 1024 * 1024, 'x');
    QVERIFY(QDir().mkpath(german));
    QVERIFY(writeFileAtomically(german + "description.txt", big));
    // A small file beside the big one, to show that the note belongs to one row and does not
    // spread to its neighbours.
    QVERIFY(writeFileAtomically(german + "name.txt", "Name\n"));
    auto view = openTab(project);
    QCOMPARE(view->editor().selectedLocale(), "de-DE");
    QWidget *line = view->row("description")->unreadableLine();
    QVERIFY(line && line->isVisible());
    const QString shown = static_cast<SymbolLabel *>(line)->text();
    QVERIFY2(shown.contains("description.txt") && shown.contains("zu groß, mehr als 1 MiB"), qPrintable(shown));
    QVERIFY(!view->row("name")->unreadableLine());
    // Brings the row into view so that the note is in the photograph.
    view->scroll()->ensureWidgetVisible(view->row("description"));
    shoot(view.get(), QStringLiteral("metadata-editor-unreadable-field"));
    const QLabel *text = static_cast<SymbolLabel *>(line)->textLabel();
    // heightForWidth gives the height the wrapped text needs at its present width. A label lower
    // than that would cut off its last line.
    QVERIFY2(text->height() >= text->heightForWidth(text->width()), "the note is cut");

    // First save: another field was edited, so the file that could not be read stays as it is,
    // byte for byte, and there is nothing to tell the user.
    type(*view, "name", " Neu");
    view->saveButton()->click();
    QCOMPARE(fileContents(german + "description.txt"), big);
    QVERIFY(view->editor().saveNotes().isEmpty());

    // Second save: there is now a new text for the field. The old file has to survive under
    // another name before the new one takes its place.
    type(*view, "description", "Neu");
    view->saveButton()->click();
    QVERIFY(!view->editor().saveError());
    const QStringList aside = QDir(german).entryList({"description.txt.unreadable-*"}, QDir::Files);
    // Exactly one copy: the first save must not have set anything aside, and the second must do it
    // once.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileContents(german + aside.first()), big);
    QCOMPARE(fileContents(german + "description.txt"), QByteArray("Neu\n"));
    // Built by the program's own setAsideNotice from the same three parts, so the test checks that
    // this wording is used without repeating it here.
    const QString notice = setAsideNotice(german + "description.txt", "zu groß, mehr als 1 MiB", german + aside.first());
    QCOMPARE(view->editor().saveNotes(), QStringList{notice});
    QVERIFY(view->saveMessages()->isVisible());
    QCOMPARE(view->saveMessages()->findChild<SymbolLabel *>()->text(), notice);
    QVERIFY(!view->row("description")->unreadableLine());
}

void MetadataEditorTest::addLanguageMenu()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    auto view = openTab(project);
    // Starts from the full list and takes out the four languages of the fixture. removeAll keeps
    // the order of the rest, so the comparison below checks the order of the menu as well as its
    // contents.
    QStringList expected = AppStoreLocales::all();
    for (const QString code : {"de-DE", "en-US", "fr-FR", "ja"})
        expected.removeAll(code);
    QStringList offered;
    for (QAction *action : view->addLanguageMenu()->actions())
        offered.append(action->data().toString());
    QCOMPARE(offered, expected);
    QCOMPARE(view->addLanguageMenu()->actions().first()->text(), localeDisplayName("ar-SA"));
    QCOMPARE(view->addLanguageButton()->toolTip(), "Sprache hinzufügen");

    // A new language goes to the end of the list, with its folders made.
    view->addLanguageMenu()->actions().at(int(expected.indexOf("it")))->trigger();
    QVERIFY(!view->alert());
    // Sorted by code, "it" would stand between "fr-FR" and "ja". Being last shows that it was
    // added at the end and that the list was not sorted again.
    QCOMPARE(view->editor().locales().last(), "it");
    QCOMPARE(view->editor().selectedLocale(), "it");
    QCOMPARE(view->languagePicker()->currentData().toString(), "it");
    QVERIFY(QFile::exists(metadata(project) + "/it/name.txt"));
    // A new language gets a folder for its screenshots too, next to the metadata folder and not
    // inside it.
    QVERIFY(QFileInfo(project.fastlaneFolder() + "/screenshots/it").isDir());
    // Keeps the loop below from passing because it had nothing to look at.
    QVERIFY(!view->addLanguageMenu()->actions().isEmpty());
    for (QAction *action : view->addLanguageMenu()->actions())
        QVERIFY(action->data().toString() != "it");

    // With every code present the menu is empty.
    for (const QString &code : AppStoreLocales::all())
        QDir().mkpath(metadata(project) + "/" + code);
    // Reads the folders now, without waiting for the editor to notice them by itself.
    view->editor().load();
    QVERIFY(view->addLanguageMenu()->actions().isEmpty());
}

void MetadataEditorTest::languageSwitchAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    // True takes the way through the menu for adding a language, where the target has no folder
    // yet; false picks a language that is already listed.
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Speichern") << "Speichern" << false;
    QTest::newRow("Verwerfen") << "Verwerfen" << false;
    QTest::newRow("Abbrechen") << "Abbrechen" << false;
    QTest::newRow("Verwerfen, neue Sprache") << "Verwerfen" << true;
    QTest::newRow("Abbrechen, neue Sprache") << "Abbrechen" << true;
}

void MetadataEditorTest::languageSwitchAsksFirst()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, answer);
    QFETCH(bool, fromMenu);
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    const QString nameFile = metadata(project) + "/de-DE/name.txt";
    const QString target = fromMenu ? QStringLiteral("it") : QStringLiteral("en-US");
    auto view = openTab(project);
    MetadataEditorModel &editor = view->editor();

    // An app-wide edit alone does not ask.
    type(*view, "copyright", " und Freunde");
    choose(*view, "en-US");
    QVERIFY(!view->alert());
    choose(*view, "de-DE");
    QVERIFY(!view->alert());
    QVERIFY(editor.isDirty());

    type(*view, "name", " Pro");
    if (fromMenu) {
        // The actions of the menu stand in the order of addableLocales(), so the index found there
        // fits the menu.
        const int index = int(editor.addableLocales().indexOf(target));
        view->addLanguageMenu()->actions().at(index)->trigger();
    } else {
        choose(*view, target);
    }
    QVERIFY(view->alert());
    QCOMPARE(view->alert()->text(), "Änderungen verwerfen?");
    QCOMPARE(view->alert()->informativeText(),
             "Die ungesicherten Änderungen für " + localeDisplayName("de-DE") + " gehen verloren.");
    // Enter must land on the answer that loses nothing.
    QCOMPARE(view->alert()->defaultButton()->text(), "Abbrechen");
    QStringList buttons;
    for (QAbstractButton *button : view->alert()->buttons())
        buttons.append(button->text());
    // The order of buttons in a message box depends on the platform's style, so they are sorted
    // before they are compared.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Abbrechen", "Speichern", "Verwerfen"}));
    QVERIFY(press(view->alert(), answer));
    // The answer may be dealt with after press() returns, so the test waits for the question to be
    // gone before it looks at the result.
    QTRY_VERIFY(!view->alert());

    if (answer == "Abbrechen") {
        QCOMPARE(editor.selectedLocale(), "de-DE");
        // choose() had already moved the picker to the new language. After "Abbrechen" it must be
        // moved back, or it would name a language whose texts are not shown.
        QCOMPARE(view->languagePicker()->currentData().toString(), "de-DE");
        QCOMPARE(view->row("name")->text(), "Kraftstoff 2 Pro");
        QCOMPARE(fileText(nameFile), "Kraftstoff 2\n");
        // The new language must not be listed when the user stays with the old one; its folders
        // belong to a step that was called off.
        QVERIFY(!editor.locales().contains("it"));
        return;
    }
    QCOMPARE(editor.selectedLocale(), target);
    QCOMPARE(view->languagePicker()->currentData().toString(), target);
    if (answer == "Speichern") {
        QCOMPARE(fileText(nameFile), "Kraftstoff 2 Pro\n");
        // "Speichern" writes the app-wide edit along with the language's texts, and so nothing is
        // left unsaved.
        QCOMPARE(fileText(metadata(project) + "/copyright.txt"), "2020 Ingmar Stein und Freunde\n");
        QVERIFY(!editor.isDirty());
    } else {
        QCOMPARE(fileText(nameFile), "Kraftstoff 2\n");
        // The copyright edit stays in memory, still to be saved.
        QCOMPARE(view->row("copyright")->text(), "2020 Ingmar Stein und Freunde");
        QVERIFY(editor.isDirty());
        QVERIFY(view->saveButton()->isEnabled());
    }
}

void MetadataEditorTest::precheckFollowsTheFocus()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    auto view = openTab(demoProject(QStringLiteral("kraftstoff")));
    MetadataEditorModel &editor = view->editor();
    // Without a check there is no verdict, not even a good one.
    QVERIFY(!view->precheckSummary()->isVisible());

    // Typing a first time shows nothing; leaving the field checks it.
    type(*view, "marketing_url", "www.example.com");
    QVERIFY(editor.findings().isEmpty());
    QVERIFY(view->row("marketing_url")->findingLines().isEmpty());
    // Moving the focus to the next field is what triggers the check of the one just left.
    line(*view, "support_url")->setFocus();
    const QString notHttp = QStringLiteral("URL muss mit http:// oder https:// beginnen.");
    QCOMPARE(editor.findings().value("marketing_url"),
             (QList<PrecheckFinding>{{PrecheckSeverity::Error, notHttp}}));
    MetadataFieldRow *url = view->row("marketing_url");
    QCOMPARE(url->findingLines().size(), 1);
    QCOMPARE(static_cast<SymbolLabel *>(url->findingLines().first())->text(), notHttp);
    QCOMPARE(url->frameColour(), Colors::red());
    QCOMPARE(url->frameWidth(), 2);
    QVERIFY(view->precheckSummary()->isVisible());
    QCOMPARE(view->precheckSummary()->toolTip(), "precheck-Befunde: 1 Fehler, 0 Warnungen");

    // The keystroke that fixes the text takes the line away.
    line(*view, "marketing_url")->setFocus();
    line(*view, "marketing_url")->home(false);
    QTest::keyClicks(line(*view, "marketing_url"), "https:/");
    QVERIFY(editor.findings().contains("marketing_url"));
    QTest::keyClicks(line(*view, "marketing_url"), "/");
    QVERIFY(!editor.findings().contains("marketing_url"));
    QVERIFY(url->findingLines().isEmpty());
    // An invalid colour is how a row says that it draws no coloured frame.
    QVERIFY(!url->frameColour().isValid());

    // White space only is no finding, even once left; clean texts read "precheck ok".
    type(*view, "support_url", "   ");
    line(*view, "name")->setFocus();
    QVERIFY(editor.touched().contains("support_url"));
    QVERIFY(editor.findings().isEmpty());
    QVERIFY(view->precheckSummary()->isVisible());
    // The summary holds labels that are hidden at times, and findChildren returns those as well,
    // so the visible ones are picked out before comparing.
    const auto labels = view->precheckSummary()->findChildren<SymbolLabel *>();
    QStringList shown;
    for (SymbolLabel *label : labels) {
        if (label->isVisible())
            shown.append(label->text());
    }
    QCOMPARE(shown, QStringList{"precheck ok"});

    // A touched field is checked against every later change.
    QVERIFY(editor.touched().contains("marketing_url"));
    editor.setValue(MetadataEditorModel::Table::Localized, "marketing_url", "ftp://example.com");
    QCOMPARE(view->row("marketing_url")->findingLines().size(), 1);
    // Another language has not been checked: its summary starts empty.
    choose(*view, "en-US"); // asks: the German texts were edited
    QVERIFY(press(view->alert(), "Verwerfen"));
    QTRY_COMPARE(editor.selectedLocale(), "en-US");
    QVERIFY(editor.touched().isEmpty());
    QVERIFY(editor.findings().isEmpty());
    QVERIFY(view->row("marketing_url")->findingLines().isEmpty());
    QVERIFY(!view->precheckSummary()->isVisible());
}

// Regression: "precheck ok" showed beside a promotional text over its limit, and on a
// project where nothing had been checked.
void MetadataEditorTest::precheckOkOnlyWithinLimits()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    auto view = openTab(project);
    MetadataEditorModel &editor = view->editor();
    // "Prüfen" counts each checked field as touched, so the changes below are checked at once,
    // without moving the focus.
    view->checkButton()->click();
    editor.setValue(MetadataEditorModel::Table::App, "copyright",
                    QString::number(QDate::currentDate().year()) + " Ingmar Stein");
    editor.setValue(MetadataEditorModel::Table::Localized, "description", "Alle Tankfüllungen im Blick.");
    // The sentence has 36 characters with its space, five times 180. It is cut to 171 here, one
    // over the limit, and further down to 170, which just fits.
    const QString promo = QStringLiteral("Spritpreise und Verbrauch im Blick. ").repeated(5);
    editor.setValue(MetadataEditorModel::Table::Localized, "promotional_text", promo.left(171));
    // Too long a text is not among the findings; isOverLimit reports it separately. "precheck ok"
    // therefore has to ask both, and a clean list of findings is not enough.
    QVERIFY2(editor.findings().isEmpty(), qPrintable(QStringList(editor.findings().keys()).join(u',')));
    QVERIFY(editor.isOverLimit("promotional_text"));
    QVERIFY(!editor.isPrecheckOk());
    const auto shownLabels = [&] {
        QStringList shown;
        for (SymbolLabel *label : view->precheckSummary()->findChildren<SymbolLabel *>()) {
            // isVisibleTo asks whether a label would show if the view did, so the result does not
            // depend on the state of the window on the screen.
            if (label->isVisibleTo(view.get()))
                shown.append(label->text());
        }
        return shown;
    };
    // One label with the number of errors. With no warnings there is no second number, and
    // "precheck ok" must be gone.
    QCOMPARE(shownLabels(), QStringList{"1"});
    QCOMPARE(view->precheckSummary()->toolTip(), "precheck-Befunde: 1 Fehler, 0 Warnungen");

    editor.setValue(MetadataEditorModel::Table::Localized, "promotional_text", promo.left(170));
    QCOMPARE(shownLabels(), QStringList{"precheck ok"});

    // Fields written over their limits outside (an agent's own file tool), none of them
    // touched here: red in their rows, and so in the summary, without "Prüfen".
    const QString german = metadata(project) + "/de-DE/";
    // "tank," 34 times makes 170 characters. Cutting to 169 drops the last comma, which leaves a
    // text well over the 100 allowed for keywords.
    QVERIFY(writeText(german + "keywords.txt", QString("tank,").repeated(34).left(169).toUtf8() + "\n"));
    // The file was changed behind the editor's back, so the test waits until the editor has
    // noticed and read it again.
    QTRY_COMPARE(view->row("keywords")->counter()->text(), "169/100");
    QCOMPARE(shownLabels(), QStringList{"1"});
    // Four times "Verbrauch " is 40 characters, over the subtitle's limit of 30, and brings the
    // number of errors to two.
    QVERIFY(writeText(german + "subtitle.txt", QString("Verbrauch ").repeated(4).toUtf8() + "\n"));
    QTRY_COMPARE(shownLabels(), QStringList{"2"});
    QCOMPARE(view->precheckSummary()->toolTip(), "precheck-Befunde: 2 Fehler, 0 Warnungen");
    QVERIFY(view->row("subtitle")->isOverLimit());
    QVERIFY(writeText(german + "keywords.txt", "tank,verbrauch\n"));
    QVERIFY(writeText(german + "subtitle.txt", "Spritpreise im Blick\n"));
    // Both files are within their limits again. The verdict has to come back without another press
    // on "Prüfen".
    QTRY_COMPARE(shownLabels(), QStringList{"precheck ok"});

    // Another project starts with nothing checked.
    const XcodeProject other = m_fx.project();
    // Written before the change of project, so the other project has a German text to read when
    // the tab gets there.
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/name.txt", "Wetterfrosch\n"));
    view->setProject(other); // asks: the texts were edited
    QVERIFY(press(view->alert(), "Verwerfen"));
    QTRY_COMPARE(editor.project().id, other.id);
    // What was checked belongs to the project it was checked in; carrying it over would judge
    // texts nobody has looked at yet.
    QVERIFY(editor.touched().isEmpty());
    QVERIFY(!view->precheckSummary()->isVisibleTo(view.get()));
    // Nothing checked yet, and a field over its limit read from disk still counts.
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/keywords.txt", QByteArray(169, 'k') + "\n"));
    QTRY_COMPARE(shownLabels(), QStringList{"1"});
    QVERIFY(!editor.isPrecheckOk());
}

void MetadataEditorTest::unsavedEditsAskBeforeTheyGo_data()
{
    // False moves on to another project, true closes the window. Both ways would lose the edits,
    // and both must bring up the same question.
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<QString>("answer");
    QTest::newRow("other project, Abbrechen") << false << "Abbrechen";
    QTest::newRow("other project, Verwerfen") << false << "Verwerfen";
    QTest::newRow("other project, Speichern") << false << "Speichern";
    QTest::newRow("window close, Abbrechen") << true << "Abbrechen";
    QTest::newRow("window close, Verwerfen") << true << "Verwerfen";
}

// Regression: another platform in the header's picker read its texts over unsaved edits.
void MetadataEditorTest::otherPlatformAsksFirst()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    auto view = openTab(project);
    MetadataEditorModel &editor = view->editor();
    const std::optional<AppPlatform> shown = editor.platform();
    QVERIFY(shown);
    // Whichever platform the project opens with, the test moves to the other, so it does not
    // depend on what the demo lists first.
    const AppPlatform other = *shown == AppPlatform::IOS ? AppPlatform::MacOS : AppPlatform::IOS;
    // Empty until the view calls the chooser. The comparison with `shown` further down therefore
    // proves two things: that the call was made, and that it named the platform being kept.
    std::optional<AppPlatform> chosen;
    view->setPlatformChooser([&](AppPlatform platform) { chosen = platform; });

    type(*view, "name", " Pro");
    view->setPlatform(other);
    QVERIFY(view->alert());
    QCOMPARE(view->alert()->text(), "Änderungen verwerfen?");
    QCOMPARE(view->alert()->defaultButton()->text(), "Abbrechen");
    QVERIFY(press(view->alert(), "Abbrechen"));
    QTRY_VERIFY(!view->alert());
    // The edits stay on their platform, and the picker is sent back to it.
    QCOMPARE(editor.platform(), shown);
    QCOMPARE(chosen, shown);
    QCOMPARE(view->row("name")->text(), "Kraftstoff 2 Pro");

    // The same change again, now with the other answer: a cancelled question must not stand in the
    // way of a later one.
    view->setPlatform(other);
    QVERIFY(view->alert());
    QVERIFY(press(view->alert(), "Verwerfen"));
    QTRY_VERIFY(!view->alert());
    QCOMPARE(editor.platform(), std::optional(other));
    QVERIFY(!editor.isDirty());
}

// Regression: another project in the sidebar read its texts over the unsaved edits.
void MetadataEditorTest::unsavedEditsAskBeforeTheyGo()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(bool, closeWindow);
    QFETCH(QString, answer);
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    const QString nameFile = metadata(project) + "/de-DE/name.txt";
    const XcodeProject other = m_fx.project();
    // A name unlike the first project's, so that the row tells without doubt whose texts are on
    // show.
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/name.txt", "Wetterfrosch\n"));
    // The sidebar starts on the project with the edits, so there is a selection to go back to
    // after "Abbrechen".
    m_fx.model->setSidebarSelection(SidebarItem::project(project.id));
    auto view = openTab(project);
    MetadataEditorModel &editor = view->editor();

    type(*view, "name", " Pro");
    if (closeWindow) {
        // close() returns false because the view turns the close event down for now and asks
        // first. The window may go once the question is answered.
        QVERIFY(!view->close());
    } else {
        // The sidebar has already moved on when the view is told of the new project. That is the
        // state "Abbrechen" has to undo.
        m_fx.model->setSidebarSelection(SidebarItem::project(other.id));
        view->setProject(other);
    }
    QVERIFY(view->alert());
    QCOMPARE(view->alert()->text(), "Änderungen verwerfen?");
    QCOMPARE(view->alert()->defaultButton()->text(), "Abbrechen");
    // Escape, like Enter, must leave the edits alone.
    QCOMPARE(view->alert()->escapeButton()->text(), "Abbrechen");
    QVERIFY(press(view->alert(), answer));
    QTRY_VERIFY(!view->alert());

    if (answer == "Abbrechen") {
        QVERIFY(view->isVisible());
        QCOMPARE(editor.project().id, project.id);
        QCOMPARE(view->row("name")->text(), "Kraftstoff 2 Pro");
        QVERIFY(editor.isDirty());
        // The sidebar shows the project whose edits stayed.
        QCOMPARE(m_fx.model->selectedProjectID(), std::optional(project.id));
        return;
    }
    if (closeWindow) {
        // The close that was turned down is made up for after the answer, hence the wait.
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(fileText(nameFile), "Kraftstoff 2\n");
        return;
    }
    QCOMPARE(editor.project().id, other.id);
    QCOMPARE(view->row("name")->text(), "Wetterfrosch");
    QVERIFY(!editor.isDirty());
    QCOMPARE(m_fx.model->selectedProjectID(), std::optional(other.id));
    // The file of the project that was left shows which answer was given: with "Speichern" it has
    // the edit, with "Verwerfen" the text from the fixture.
    QCOMPARE(fileText(nameFile), answer == "Speichern" ? "Kraftstoff 2 Pro\n" : "Kraftstoff 2\n");
}

void MetadataEditorTest::precheckAllAndFrames()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    auto view = openTab(demoProject(QStringLiteral("kraftstoff")));
    MetadataEditorModel &editor = view->editor();
    // A placeholder word inside a longer word still counts; the description only warns.
    editor.setValue(MetadataEditorModel::Table::Localized, "description", "Alle Todos im Blick.");
    editor.setValue(MetadataEditorModel::Table::Review, "demo_user", "todo");
    // Neither field has been left or checked yet, so setting a text through the model brings up
    // nothing.
    QVERIFY(editor.findings().isEmpty());

    view->checkButton()->click();
    // An exact number, so that a field added to or dropped from the check is noticed here.
    QCOMPARE(editor.touched().size(), 17);
    // The copyright names 2020: an orange warning, and a single-line field shows no frame.
    const QString year = QString::number(QDate::currentDate().year());
    QCOMPARE(editor.findings().value("copyright"),
             (QList<PrecheckFinding>{{PrecheckSeverity::Warning,
                                      "Copyright-Jahr ist 2020, aktuell ist " + year + "."}}));
    QCOMPARE(view->row("copyright")->frameWidth(), 0);
    QCOMPARE(editor.findings().value("description").size(), 1);
    QCOMPARE(editor.findings().value("description").first().severity, PrecheckSeverity::Warning);
    QCOMPARE(view->row("description")->frameColour(), Colors::orange());
    QCOMPARE(view->row("description")->frameWidth(), 1);
    QVERIFY(!editor.findings().contains("demo_user")); // review contact fields are never checked
    QCOMPARE(view->precheckSummary()->toolTip(), "precheck-Befunde: 0 Fehler, 2 Warnungen");

    // Fixed texts: "precheck ok".
    editor.setValue(MetadataEditorModel::Table::Localized, "description", "Alle Tankfüllungen im Blick.");
    editor.setValue(MetadataEditorModel::Table::App, "copyright", year + " Ingmar Stein");
    QVERIFY(editor.findings().isEmpty());
    QVERIFY(view->precheckSummary()->isVisible());
    // The tool tip lists the numbers of errors and warnings; with nothing to count it is empty.
    QCOMPARE(view->precheckSummary()->toolTip(), QString());
}

void MetadataEditorTest::uploadWithoutConfirmation()
{
    FakeAscStore &store = *m_fx.rig->store;
    // The store needs a version that can still be edited, since that is the one an upload writes
    // to.
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    // The id the fake store gives the German texts, kept to look up below what really arrived
    // there.
    const QString german = store.addLocalization("v-next", "de-DE");
    m_fx.model->settings().setConfirmBeforeUpload(false);
    auto view = openTab(m_fx.project());
    QCOMPARE(view->editor().selectedLocale(), "de-DE");
    QVERIFY(view->uploadButton()->isEnabled());
    QCOMPARE(view->uploadButton()->toolTip(),
             "Die Store-Texte dieser App direkt über die API nach App Store Connect hochladen (ohne fastlane). "
             "Über das Menü nur die aktuelle Sprache.");

    type(*view, "description", "Wetter fuer unterwegs.");
    // The edit was not saved beforehand. The click has to save first and then upload, or the store
    // would get the old text from the disk.
    view->uploadButton()->click();
    QVERIFY(!view->alert());
    QCOMPARE(fileText(m_fx.fastlane() + "/metadata/de-DE/description.txt"), "Wetter fuer unterwegs.\n");
    // The upload runs on after the click returns and takes several requests, so it is given up to
    // 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_fx.model->messages().value(Field::MetadataUploadSuccess).has_value(), 20000);
    QCOMPARE(store.localizationAttributes(german).value("description").toString(), "Wetter fuer unterwegs.");
    QTRY_VERIFY(view->transferStatus()->isVisible());
    QCOMPARE(view->transferStatus()->text(), *m_fx.model->messages().value(Field::MetadataUploadSuccess));
    // `shown` keeps the messages that have passed by. The first one has long been replaced when
    // the upload is done, so it can only be found there.
    QVERIFY(m_fx.shown.value(Field::MetadataUpload).contains("Starte …"));
}

void MetadataEditorTest::failedSaveStopsTheUpload()
{
    FakeAscStore &store = *m_fx.rig->store;
    store.addVersion("v-next", "PREPARE_FOR_SUBMISSION");
    store.addLocalization("v-next", "de-DE");
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/name.txt", "Wetterfrosch\n"));
    QVERIFY(QDir().mkpath(m_fx.fastlane() + "/metadata/copyright.txt"));
    m_fx.model->settings().setConfirmBeforeUpload(false);
    auto view = openTab(m_fx.project());
    // Counted once the tab is open, so requests made earlier do not blur the comparison after the
    // click.
    const qsizetype requests = m_fx.requestCount();

    type(*view, "copyright", "2026 Wetterfrosch");
    view->uploadButton()->click();
    QVERIFY(!view->alert());
    QVERIFY(view->editor().saveError());
    QVERIFY(view->saveMessages()->isVisible());
    // That nothing happens can only be shown by waiting: an upload started by mistake gets 200 ms
    // to send a request or show a message.
    QTest::qWait(200);
    QVERIFY(m_fx.shown.value(Field::MetadataUpload).isEmpty());
    QCOMPARE(m_fx.requestCount(), requests);
    QVERIFY(view->editor().saveError()); // still shown
}

void MetadataEditorTest::confirmationsAskFirst()
{
    auto view = openTab(m_fx.project());
    const qsizetype requests = m_fx.requestCount();
    QList<QAction *> items = view->uploadButton()->menuActions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1)->text(), "Nur " + localeDisplayName("de-DE") + " hochladen");
    // The second entry of the menu uploads the language on show and nothing else. It remembers
    // that language while the question is open.
    items.at(1)->trigger();
    QCOMPARE(view->pendingUploadLocale(), std::optional<QString>("de-DE"));
    QCOMPARE(view->alert()->text(), "Nur " + localeDisplayName("de-DE") + " nach App Store Connect hochladen?");
    QCOMPARE(view->alert()->informativeText(), "Überschreibt die Store-Texte für " + localeDisplayName("de-DE")
                                                   + " in der bearbeitbaren Version mit den lokalen Metadaten.");
    QVERIFY(press(view->alert(), "Abbrechen"));
    // The remembered language outlasts "Abbrechen". The next question must therefore not go by it
    // alone, which the click on the button itself checks below.
    QCOMPARE(view->pendingUploadLocale(), std::optional<QString>("de-DE"));

    view->uploadButton()->click();
    QCOMPARE(view->alert()->text(), "Metadaten nach App Store Connect hochladen?");
    QVERIFY(press(view->alert(), "Abbrechen"));

    view->downloadButton()->click();
    QCOMPARE(view->alert()->text(), "Metadaten aus App Store Connect laden?");
    QCOMPARE(view->alert()->informativeText(),
             "Überschreibt die lokalen Store-Texte mit den aktuellen aus App Store Connect.");
    QVERIFY(press(view->alert(), "Abbrechen"));
    // Gives a transfer started in spite of "Abbrechen" the time to show up in the number of
    // requests.
    QTest::qWait(100);
    QCOMPARE(m_fx.requestCount(), requests);
    QVERIFY(!view->editor().isDirty());

    // Without credentials both controls are off.
    m_fx.model->asc().setKeyID(QString());
    QVERIFY(!view->downloadButton()->isEnabled());
    QVERIFY(!view->uploadButton()->isEnabled());
}

void MetadataEditorTest::downloadErrorStillReloads()
{
    // The store holds no version: the download fails. The files are read again all the
    // same; the unsaved edit stays, as it does for any other writer's change.
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/name.txt", "Wetterfrosch\n"));
    auto view = openTab(m_fx.project());
    // With following on, the editor would pick up the new subtitle by itself, and the test could
    // not tell who had read it.
    view->editor().setFollowing(false); // only the download's end reads them
    type(*view, "name", " Pro");
    // Written after the tab has read its texts, so the row can show it only if the files are read
    // again.
    QVERIFY(writeText(m_fx.fastlane() + "/metadata/de-DE/subtitle.txt", "Regen oder nicht\n"));

    view->downloadButton()->click();
    QVERIFY(press(view->alert(), "Laden"));
    QTRY_VERIFY_WITH_TIMEOUT(m_fx.model->messages().value(Field::MetadataDownloadError).has_value(), 20000);
    QTRY_COMPARE(view->row("subtitle")->text(), "Regen oder nicht");
    // Reading again must not run over the edit: the row still shows the text on disk,
    // "Wetterfrosch", with " Pro" typed after it.
    QCOMPARE(view->row("name")->text(), "Wetterfrosch Pro");
    QVERIFY(view->editor().isDirty());
    QVERIFY(view->transferStatus()->isVisible());
    QCOMPARE(view->transferStatus()->text(), *m_fx.model->messages().value(Field::MetadataDownloadError));
    QCOMPARE(view->transferStatus()->colour(), Colors::red());
    // A failed download leaves the button usable for another try.
    QVERIFY(view->downloadButton()->isEnabled());
}

// Regression: "Gespeichert" stayed invisible once the toolbar was held pinned over the
// scrolled page. What the window shows is read back from the screen.
// Regression: "Gespeichert" vanished for good once the page had scrolled its header away
// and the toolbar was held pinned. What the window shows is read back from the screen.
void MetadataEditorTest::savedIndicatorShowsOnThePinnedToolbar()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    auto *header = new QLabel(QStringLiteral("Kopf"));
    // Tall enough that the toolbar has a long way to go before the header is scrolled out and the
    // toolbar gets pinned.
    header->setFixedHeight(200);
    // Built here and not with openTab, because this test needs a header of its own above the
    // toolbar.
    MetadataEditorView view(*m_fx.model, project, project.platforms.value(0), header, new QLabel(QStringLiteral("Tabs")));
    view.resize(1280, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The picker has entries once the texts are read; typing before that could be overwritten by
    // the load.
    QTRY_VERIFY(view.languagePicker()->count() > 0);
    type(view, "name", "!");
    view.saveButton()->click();
    QWidget *saved = view.savedIndicator();
    const QColor accent = Colors::accent(&view);
    // Counts the accent-coloured pixels where the indicator should be. The picture is taken from
    // the screen, since QWidget::grab() paints the widget itself and would show it even when
    // something covers it in the window.
    const auto accentPixels = [&] {
        QCoreApplication::processEvents();
        // Worked out anew on each call, because the toolbar moves while the page scrolls.
        const QPoint at = saved->mapTo(&view, QPoint(0, 0));
        const QImage shown =
            view.screen()->grabWindow(view.winId(), at.x(), at.y(), saved->width(), saved->height()).toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            // A distance of up to 40 lets the softened edges of the letters count as accent colour
            // too.
            for (int x = 0; x < shown.width(); ++x)
                count += isNear(pixelAt(shown, QPoint(x, y)), accent, 40) ? 1 : 0;
        }
        return count;
    };
    QTRY_VERIFY(accentPixels() > 20);

    QScrollBar *bar = view.scroll()->verticalScrollBar();
    // The page must be longer than the 300 pixels scrolled below, or the bar would stop early and
    // the header would not be out of sight.
    QTRY_VERIFY(bar->maximum() > 300);
    for (int value = 20; value <= 300; value += 20) {
        bar->setValue(value); // as a wheel scrolls, step by step
        // Lets the view react to each step, as it does between two turns of a wheel; a single jump
        // could miss a mistake made on the way.
        QCoreApplication::processEvents();
    }
    QVERIFY(view.scroll()->isHeaderPinned());
    // Measured again at the indicator's new place. The same threshold as before scrolling says
    // that it can still be read.
    QTRY_VERIFY(accentPixels() > 20);
}

// Where the text of an input is drawn: the leftmost and rightmost columns holding ink.
static std::pair<int, int> inkColumns(QWidget *input)
{
    const QImage image = input->grab().toImage();
    const QColor base = input->palette().color(QPalette::Base);
    // Starting values for an input without ink: left beyond right, so the caller can tell that
    // nothing was drawn.
    int left = image.width(), right = -1;
    // Four pixels on each side are left out, so that the frame of the input is not taken for text.
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            const QColor colour = image.pixelColor(x, y);
            // A difference of 90 out of 255 in lightness leaves out the faint pixels at the edges
            // of letters and compares with the input's own background, so it does not assume a
            // light theme.
            if (std::abs(colour.lightness() - base.lightness()) > 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// Regression: an Arabic promotional text stayed left-aligned while name, subtitle and
// description aligned right.
void MetadataEditorTest::rightToLeftTextsAlignRight()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const XcodeProject project = demoProject(QStringLiteral("kraftstoff"));
    const QString arabic = QStringLiteral("تطبيق رائع");
    const QStringList keys{"name", "subtitle", "promotional_text", "description", "keywords", "release_notes"};
    // The files are written before the tab opens; their folder is what puts "ar-SA" into the
    // picker.
    for (const QString &key : keys) {
        // Each begins with something neutral, as texts with an emoji or a number do.
        QVERIFY(writeText(metadata(project) + "/ar-SA/" + key + ".txt", ("🎉 " + arabic + " 2").toUtf8()));
    }
    auto view = openTab(project);
    choose(*view, "ar-SA");
    QCOMPARE(view->editor().selectedLocale(), "ar-SA");
    for (const QString &key : keys) {
        MetadataFieldRow *row = view->row(key);
        QCOMPARE(row->textDirection(), Qt::RightToLeft);
        const auto [left, right] = inkColumns(row->input());
        // No ink in the left half means the text sits at the right. The test of `right` rules out
        // an empty input, for which the function gives -1.
        QVERIFY2(right > 0 && left > row->input()->width() / 2,
                 qPrintable(QStringLiteral("%1: ink from %2 to %3 of %4").arg(key).arg(left).arg(right)
                                .arg(row->input()->width())));
    }
    // Typing Latin text into an emptied field turns it back.
    MetadataFieldRow *promo = view->row("promotional_text");
    // Emptied first, because the direction follows the text and Arabic left in front would keep it
    // running from right to left.
    static_cast<QPlainTextEdit *>(promo->input())->clear();
    type(*view, "promotional_text", "Neu");
    QCOMPARE(promo->textDirection(), Qt::LeftToRight);
    // The mirror of the check above: now the last column with ink has to lie in the left half.
    QVERIFY(inkColumns(promo->input()).second < promo->input()->width() / 2);
}

void MetadataEditorTest::tabScreen_data()
{
    // The room left for the tab, not the size of the whole window.
    QTest::addColumn<QSize>("area");
    QTest::newRow("window as it opens") << screenAreaAtOpening;
    QTest::newRow("window at its least size") << screenAreaAtLeast;
}

// The tab with everything shown at once (long texts over their limits, the precheck's
// findings, "Gespeichert", a transfer message), in the room the main window gives it:
// nothing cut, the language picker whole.
void MetadataEditorTest::tabScreen()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QSize, area);
    auto view = openTab(demoProject(QStringLiteral("kraftstoff")));
    view->resize(area);
    // "Kraftstoff 2" has 12 characters and the addition 23, so the name comes to 35 against its
    // limit of 30.
    type(*view, "name", " - Verbrauch und Kosten");
    type(*view, "marketing_url", "www.kraftstoff.app");
    type(*view, "promotional_text", "Jetzt auch als Android-App!");
    // Leaves the last field typed into, so that it is checked as well.
    line(*view, "subtitle")->setFocus();
    // Saved before "Prüfen" is pressed and with no edit afterwards, since an edit would take
    // "Gespeichert" away again.
    view->saveButton()->click();
    auto *saved = qobject_cast<SymbolLabel *>(view->savedIndicator());
    QVERIFY(saved);
    // Waits for the end of the fade, or the photograph would catch the word half transparent.
    QTRY_COMPARE(saved->colour().alphaF(), 1.0); // faded in
    view->checkButton()->click();
    // The message is put in directly, without a transfer, so the status line can be photographed
    // without a store behind it.
    m_fx.model->messages().set(Field::MetadataUploadSuccess,
                               QStringLiteral("Hochgeladen — Texte: 4 Sprache(n), Name/Untertitel: 4 (1 App-Info)."));
    QVERIFY(view->precheckSummary()->isVisible());
    QVERIFY(view->row("name")->isOverLimit());
    QCOMPARE(view->languagePicker()->currentText(), QStringLiteral("Deutsch (Deutschland) (de-DE)"));
    const QImage image = shoot(view.get(), QStringLiteral("metadata-editor-%1").arg(area.width()));
    // The photograph is measured in device pixels, hence the factor. A tab that needs more room
    // than it is given would refuse to shrink to `area` and fail here.
    QCOMPARE(image.size(), area * view->devicePixelRatio());
    TSN_VERIFY_LAYOUT(view.get());
}

// Makes the QApplication that widgets need and runs the private slots. The moc file has to be
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(MetadataEditorTest)
#include "tst_metadataeditor.moc"
