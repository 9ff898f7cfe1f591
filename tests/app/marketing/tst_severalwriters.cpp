// The composer's files have several writers: the composer, the marketing run, the agents
// and the user's editor. A save applies the user's change to "marketing.json" and
// "marketing-ailabel.json" as they are then and never writes back what the user did not
// touch; the composer follows the files; where the user's change and an outside one meet
// it asks.
#include "app/kit/OutsideChange.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/marketing/ComposerFileMerge.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/ComposerImageList.h"
#include "app/kit/SurfaceWidget.h"
#include "app/marketing/ComposerAILabelEditor.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/ComposerNotices.h"
#include "app/marketing/ComposerPreviewPane.h"
#include "app/marketing/ThumbImage.h"
#include "app/marketing/MarketingAILabel.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/MarketingComposerSheet.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/support/ComposerEdits.h"
#include "tests/support/FakePreviewRenderer.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/SeveralWriters.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;

namespace {

using Answer = OutsideChange::Answer;
const QSize iphone(1320, 2868);

// What a row edits: a screenshot's headline in "marketing.json", or this language's AI
// label text in "marketing-ailabel.json"; each with a second place in the same file that
// only the other writer changes.
struct ComposerWriter {
    QString name;
    QString conflictLabel;
    bool otherShown = true; // the second place shows in this language's composer
    std::function<void(MarketingComposerModel &, const QString &)> type;
    std::function<QString(const MarketingComposerModel &)> shown;
    std::function<QString(const QString &fastlane)> place;
    std::function<QString(const QString &fastlane)> other;
    std::function<void(const QString &fastlane, const QString &place, const QString &other)> outside;
};

const QString english = QStringLiteral("en-US");

// Every file and folder below `root`, with its bytes (their hash) and modification time.
QMap<QString, std::pair<QByteArray, qint64>> treeState(const QString &root)
{
    QMap<QString, std::pair<QByteArray, qint64>> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (!info.isFile()) {
            state.insert(info.filePath(), {});
            continue;
        }
        state.insert(info.filePath(),
                     {QCryptographicHash::hash(fileContents(info.filePath()), QCryptographicHash::Sha1).toHex(),
                      info.lastModified().toMSecsSinceEpoch()});
    }
    return state;
}

ComposerWriter headlineWriter()
{
    const auto entries = [](const QString &fastlane) { return loadMarketingEntries(fastlane); };
    return {QStringLiteral("Headline"), QStringLiteral("Headline von „") + home69 + QStringLiteral("“"), true,
            [](MarketingComposerModel &model, const QString &text) { model.setHeadlineLine(home69, 0, text); },
            [](const MarketingComposerModel &model) { return model.headlines().value(home69); },
            [=](const QString &fastlane) { return entries(fastlane).value("de-DE").value(home69).headline; },
            [=](const QString &fastlane) { return entries(fastlane).value("de-DE").value(list69).headline; },
            [=](const QString &fastlane, const QString &place, const QString &other) {
                MarketingEntries document = entries(fastlane);
                if (!place.isEmpty())
                    document["de-DE"][home69].headline = place;
                if (!other.isEmpty())
                    document["de-DE"][list69].headline = other;
                document[english][list69].headline = QStringLiteral("Lists (editor)");
                QVERIFY(saveMarketingEntries(document, fastlane).written);
            }};
}

ComposerWriter labelWriter()
{
    return {QStringLiteral("KI-Label"), QStringLiteral("KI-Label-Text (de-DE)"), false,
            [](MarketingComposerModel &model, const QString &text) { model.setAiLabelText(text); },
            [](const MarketingComposerModel &model) { return model.aiLabelText(); },
            [](const QString &fastlane) { return readAILabelDoc(fastlane).text.value("de-DE"); },
            [](const QString &fastlane) { return readAILabelDoc(fastlane).text.value(english); },
            [](const QString &fastlane, const QString &place, const QString &other) {
                MktAILabelStore::Doc doc = readAILabelDoc(fastlane);
                if (!place.isEmpty())
                    doc.text.insert("de-DE", place);
                if (!other.isEmpty())
                    doc.text.insert(english, other);
                QVERIFY(saveAILabelDoc(doc.on, doc.text, fastlane).written);
            }};
}

// The texts of a row: what the files hold when the composer opens, the user's two edits,
// and the other writer's changes in the same place and elsewhere.
struct Versions {
    QString original, otherOriginal, mine, mineLater, theirs, otherTheirs;
};

Versions versions(const ComposerWriter &writer, const QString &fastlane)
{
    Versions v{writer.place(fastlane), writer.other(fastlane), {}, {}, {}, {}};
    v.mine = v.original + QStringLiteral(" neu");
    v.mineLater = v.mine + QStringLiteral("!");
    v.theirs = v.original + QStringLiteral(" (Editor)");
    v.otherTheirs = v.otherOriginal + QStringLiteral(" (Editor)");
    return v;
}

} // namespace

Q_DECLARE_METATYPE(ComposerWriter)

class ComposerWritersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void writers_data();
    void writers();
    void folderGoneAndBack_data();
    void folderGoneAndBack();
    void openingWritesNothing_data();
    void openingWritesNothing();
    void outsideDesignIsShownNotWrittenBack();
    void entriesMerge_data();
    void entriesMerge();
    void entriesOfGoneScreenshotsStay();
    void sheetFollowsAndAsks();
    void sheetShowsAGoneFolder();
    void sheetFollowsImagesInPlace();

private:
    QString languageFolder(const QString &locale = QStringLiteral("de-DE")) const
    {
        return m_fastlane + QStringLiteral("/screenshots/") + locale;
    }
    MarketingComposerInput input(const QString &locale, const QStringList &names) const
    {
        MarketingComposerInput in{m_fastlane, locale, QStringLiteral("screenshots"), {}, std::nullopt};
        for (const QString &name : names)
            in.images.append(languageFolder(locale) + u'/' + name);
        return in;
    }
    // The sheet shown at its opening size, its first preview drawn.
    static bool showSheet(MarketingComposerSheet &sheet)
    {
        sheet.open();
        if (!QTest::qWaitForWindowExposed(&sheet))
            return false;
        sheet.activateWindow();
        if (!QTest::qWaitForWindowActive(&sheet))
            return false;
        return QTest::qWaitFor([&] { return !sheet.model().previewImage().isNull() && !sheet.model().rendering(); },
                               5000);
    }
    std::unique_ptr<MarketingComposerModel> open()
    {
        MarketingComposerInput input{m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"), {}, std::nullopt};
        for (const QString &name : {home69, list69})
            input.images.append(languageFolder() + u'/' + name);
        auto model = std::make_unique<MarketingComposerModel>(input, *m_defaults);
        model->setPreviewRenderer(std::make_shared<FakePreviewRenderer>());
        model->setAsker([this](const QStringList &places, std::function<void(Answer)> answered) {
            m_asked.append(places);
            answered(m_answer);
        });
        model->loadComposerState();
        return model;
    }
    void writeFiles()
    {
        const MarketingEntries entries{
            {QStringLiteral("de-DE"),
             {{home69, MktEntry{true, QStringLiteral("Start"), {}, {}, {}}},
              {list69, MktEntry{true, QStringLiteral("Liste"), {}, {}, {}}}}},
            {english, {{list69, MktEntry{true, QStringLiteral("Lists"), {}, {}, {}}}}}};
        QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
        QVERIFY(saveAILabelDoc(true, {{QStringLiteral("de-DE"), QStringLiteral("Mit KI erstellt")},
                                      {english, QStringLiteral("Made with AI")}},
                               m_fastlane)
                    .written);
    }

    QTemporaryDir m_root;
    QString m_fastlane;
    std::unique_ptr<UserDefaults> m_defaults;
    QList<QStringList> m_asked;
    Answer m_answer = Answer::Cancel;
};

void ComposerWritersTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_fastlane = m_root.filePath(QStringLiteral("app/fastlane"));
    for (const QString &name : {home69, list69})
        writeFlatScreenshot(languageFolder() + u'/' + name, iphone);
    QVERIFY(QDir().mkpath(languageFolder(english)));
}

void ComposerWritersTest::init()
{
    QDir(m_fastlane + QStringLiteral("/tessarinstudio")).removeRecursively();
    m_defaults = UserDefaults::inMemory();
    m_asked.clear();
    m_answer = Answer::Cancel;
    writeFiles();
}

void ComposerWritersTest::writers_data()
{
    const ComposerWriter headline = headlineWriter(), label = labelWriter();
    addSeveralWriterRows<ComposerWriter>({{headline.name, headline}, {label.name, label}},
                                         {noChange, QStringLiteral("tippt")});
}

void ComposerWritersTest::writers()
{
    QFETCH(ComposerWriter, writer);
    QFETCH(QString, outside);
    QFETCH(QString, edit);
    QFETCH(Answer, answer);
    m_answer = answer;
    const auto before = treeState(m_root.path());
    const auto model = open();
    const auto [original, otherOriginal, mine, mineLater, theirs, otherTheirs] = versions(writer, m_fastlane);
    QVERIFY(!model->hasUnsavedEdits());
    QCOMPARE(treeState(m_root.path()), before); // opening writes nothing

    if (edit == QLatin1String("tippt")) {
        model->setTyping(true);
        writer.type(*model, mine);
        QCOMPARE(writer.place(m_fastlane), mine);
    }
    const bool meets = outside == outsideSamePlace && edit != noChange;
    if (outside != noChange) {
        writer.outside(m_fastlane, outside == outsideSamePlace ? theirs : QString(),
                       outside == outsideElsewhere ? otherTheirs : QString());
        model->followDisk();
        const QString shown = edit != noChange ? mine
                              : outside == outsideSamePlace ? theirs
                                                                          : original;
        QCOMPARE(writer.shown(*model), shown);
        const bool shownChanged = outside == outsideSamePlace ? edit == noChange
                                                                             : writer.otherShown;
        QCOMPARE(model->reloadNotice().has_value(), shownChanged);
        QCOMPARE(!model->changedOutside().isEmpty(), meets);
    }

    writer.type(*model, mineLater);
    if (edit == QLatin1String("tippt"))
        model->setTyping(false);

    QCOMPARE(m_asked, meets ? QList<QStringList>{QStringList{writer.conflictLabel}} : QList<QStringList>{});
    const QString filePlace = !meets || answer == Answer::KeepMine ? mineLater : theirs;
    const QString other = outside == outsideElsewhere ? otherTheirs : otherOriginal;
    QCOMPARE(writer.place(m_fastlane), filePlace);
    QCOMPARE(writer.other(m_fastlane), other);
    // The other language, which the composer never touches, as the other writer left it.
    const QString englishHeadline = loadMarketingEntries(m_fastlane).value(english).value(list69).headline;
    QCOMPARE(englishHeadline, outside != noChange && writer.name == QLatin1String("Headline")
                                  ? QStringLiteral("Lists (editor)")
                                  : QStringLiteral("Lists"));

    const bool pending = meets && answer == Answer::Cancel;
    QCOMPARE(writer.shown(*model), pending ? mineLater : filePlace);
    QCOMPARE(!model->changedOutside().isEmpty(), pending);
    QCOMPARE(model->hasUnsavedEdits(), pending);
    if (writer.name == QLatin1String("Headline"))
        QCOMPARE(model->imageChangedOutside(home69), pending);
    QVERIFY(model->notices().isEmpty());
}

// The project folder renamed away (a volume unmounted, a folder moved) and back, with or
// without a checkout in it meanwhile. While it is gone the composer shows what it had, says so, and
// writes nothing anywhere; an edit made then waits and is saved into the file as it is
// when the folder is back, asking where it meets what the checkout changed.
void ComposerWritersTest::folderGoneAndBack_data()
{
    const ComposerWriter headline = headlineWriter(), label = labelWriter();
    const QString gone = QStringLiteral(" / Ordner weg, wieder da");
    addSeveralWriterRows<ComposerWriter>({{headline.name + gone, headline}, {label.name + gone, label}},
                                         {noChange, QStringLiteral("tippt")});
}

void ComposerWritersTest::folderGoneAndBack()
{
    QFETCH(ComposerWriter, writer);
    QFETCH(QString, outside);
    QFETCH(QString, edit);
    QFETCH(Answer, answer);
    m_answer = answer;
    const auto model = open();
    const auto [original, otherOriginal, mine, mineLater, theirs, otherTheirs] = versions(writer, m_fastlane);
    const bool typing = edit != noChange;
    const QSignalSpy gone(model.get(), &MarketingComposerModel::folderGoneChanged);
    if (typing) {
        model->setTyping(true);
        writer.type(*model, mine);
        QCOMPARE(writer.place(m_fastlane), mine);
    }

    const QString project = QFileInfo(m_fastlane).path();
    const QString moved = project + QStringLiteral("-umbenannt");
    QVERIFY(QDir().rename(project, moved));
    auto back = qScopeGuard([&] { QDir().rename(moved, project); });
    model->followDisk();
    QVERIFY(model->folderGone());
    QCOMPARE(writer.shown(*model), typing ? mine : original);
    QCOMPARE(model->headlines().value(list69), QStringLiteral("Liste")); // never shown as empty
    QVERIFY(!model->reloadNotice());
    const QString message = MarketingComposerModel::folderGoneMessage(m_fastlane);
    QVERIFY2(message.startsWith(QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder "
                                               "nicht eingehängt): „")
                                + m_fastlane + QStringLiteral("“ fehlt.")),
             qPrintable(message));

    // A checkout in the folder where it is now; the field loses the focus as the sheet
    // disables it, and a keystroke still under way arrives. Nothing is written anywhere.
    if (outside != noChange)
        writer.outside(moved + QStringLiteral("/fastlane"), outside == outsideSamePlace ? theirs : QString(),
                       outside == outsideElsewhere ? otherTheirs : QString());
    const auto checkedOut = treeState(moved);
    if (typing) {
        model->setTyping(false);
        writer.type(*model, mineLater);
        QVERIFY(model->hasUnsavedEdits());
    }
    const QSignalSpy runs(model.get(), &MarketingComposerModel::onRun);
    model->generate();
    QCOMPARE(runs.size(), 0);
    model->followDisk();
    QVERIFY(model->folderGone());
    QVERIFY(!QFileInfo::exists(project));
    QCOMPARE(treeState(moved), checkedOut);
    QVERIFY(model->notices().isEmpty());

    back.dismiss();
    QVERIFY(QDir().rename(moved, project));
    model->followDisk();
    QVERIFY(!model->folderGone());
    QCOMPARE(gone.size(), 2);

    const bool meets = outside == outsideSamePlace && typing;
    QCOMPARE(m_asked, meets ? QList<QStringList>{QStringList{writer.conflictLabel}} : QList<QStringList>{});
    const QString filePlace = typing && (!meets || answer == Answer::KeepMine) ? mineLater
                              : outside == outsideSamePlace                   ? theirs
                                                                              : original;
    QCOMPARE(writer.place(m_fastlane), filePlace);
    QCOMPARE(writer.other(m_fastlane), outside == outsideElsewhere ? otherTheirs : otherOriginal);
    const bool pending = meets && answer == Answer::Cancel;
    QCOMPARE(writer.shown(*model), pending ? mineLater : filePlace);
    QCOMPARE(model->hasUnsavedEdits(), pending);
    QCOMPARE(!model->changedOutside().isEmpty(), pending);
    // What the checkout changed shows, with the notice.
    if (!typing)
        QCOMPARE(model->reloadNotice().has_value(),
                 outside == outsideSamePlace || (outside == outsideElsewhere && writer.otherShown));
    QVERIFY(model->notices().isEmpty());
}

// Opening the composer is no change: a git user sees nothing modified, whatever the
// files hold or lack. What the load shows that the files do not hold waits for the first
// real change.
void ComposerWritersTest::openingWritesNothing_data()
{
    QTest::addColumn<QString>("files");
    QTest::newRow("opening writes nothing / mit Dateien") << QStringLiteral("both");
    QTest::newRow("opening writes nothing / ohne Dateien") << QStringLiteral("none");
    QTest::newRow("opening writes nothing / ohne Text dieser Sprache") << QStringLiteral("other language");
    QTest::newRow("opening writes nothing / nicht lesbar") << QStringLiteral("unreadable");
    QTest::newRow("opening writes nothing / eigener Hintergrund in Kleinbuchstaben") << QStringLiteral("own style");
    QTest::newRow("opening writes nothing / Panorama zum Bearbeiten") << QStringLiteral("panorama");
}

void ComposerWritersTest::openingWritesNothing()
{
    QFETCH(QString, files);
    const QString folder = m_fastlane + QStringLiteral("/tessarinstudio");
    if (files == QLatin1String("none")) {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (files == QLatin1String("other language")) {
        QVERIFY(saveMarketingEntries({{english, {{list69, MktEntry{true, QStringLiteral("Lists"), {}, {}, {}}}}}},
                                     m_fastlane)
                    .written);
        QVERIFY(saveAILabelDoc(true, {{english, QStringLiteral("Made with AI")}}, m_fastlane).written);
    } else if (files == QLatin1String("own style")) {
        // The previewed screenshot's own background, as an agent may write it: the
        // controls show it, which is no edit to write back in their own spelling.
        MarketingEntries entries = loadMarketingEntries(m_fastlane);
        entries["de-DE"][home69].bg = MktGradient{{QStringLiteral("#0d3b66"), QStringLiteral("#abcdef")}};
        QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
    } else if (files == QLatin1String("unreadable")) {
        QVERIFY(writeFileAtomically(folder + QStringLiteral("/marketing.json"), R"({"de-DE": {)"));
    }
    // Older than anything this test could write, so that a rewrite shows in the time too.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY(setModificationTime(folder + u'/' + name, old));
    const auto before = treeState(m_root.path());

    MarketingComposerInput input{m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"), {}, std::nullopt};
    for (const QString &name : {home69, list69})
        input.images.append(languageFolder() + u'/' + name);
    if (files == QLatin1String("panorama")) {
        PanoramaItem panorama;
        panorama.id = QStringLiteral("p1");
        panorama.sources = QStringList{list69, home69};
        input.editPanorama = panorama;
    }
    MarketingComposerModel model(input, *m_defaults);
    model.setPreviewRenderer(std::make_shared<FakePreviewRenderer>());
    model.loadComposerState();
    QTRY_VERIFY(!model.rendering());
    QVERIFY(!model.aiLabelText().isEmpty());
    if (files == QLatin1String("panorama"))
        QVERIFY(model.panoramaMode() && model.frameOn().value(list69));
    QCOMPARE(model.notices().size(), files == QLatin1String("unreadable") ? 1 : 0);
    QCOMPARE(treeState(m_root.path()), before);
}

// An agent gives the previewed screenshot its own background, in its own spelling, and
// switches the label off: the composer shows both and writes nothing back.
void ComposerWritersTest::outsideDesignIsShownNotWrittenBack()
{
    const auto model = open();
    QCOMPARE(model->previewFile(), home69);
    MarketingEntries entries = loadMarketingEntries(m_fastlane);
    entries["de-DE"][home69].bg = MktGradient{{QStringLiteral("#0d3b66"), QStringLiteral("#abcdef")}};
    QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
    QVERIFY(saveAILabelDoc(false, readAILabelDoc(m_fastlane).text, m_fastlane).written);
    const auto written = treeState(m_root.path());

    model->followDisk();
    QCOMPARE(model->gradTop(), QColor(0x0d, 0x3b, 0x66));
    QVERIFY(!model->aiLabelOn());
    QVERIFY(model->reloadNotice());
    QTRY_VERIFY(!model->rendering());
    QCOMPARE(treeState(m_root.path()), written);
    QVERIFY(!model->hasUnsavedEdits());
}

void ComposerWritersTest::entriesMerge_data()
{
    QTest::addColumn<LanguageEntries>("base");
    QTest::addColumn<LanguageEntries>("mine");
    QTest::addColumn<LanguageEntries>("disk");
    QTest::addColumn<LanguageEntries>("expected");
    QTest::addColumn<QStringList>("conflicts");

    const MktGradient blue{{QStringLiteral("#102030"), QStringLiteral("#405060")}};
    const MktGradient red{{QStringLiteral("#FF0000"), QStringLiteral("#400000")}};
    const MktEntry start{true, QStringLiteral("Start"), {}, {}, {}};
    QTest::newRow("a mark here, a headline outside: both")
        << LanguageEntries{{home69, start}}
        << LanguageEntries{{home69, MktEntry{false, QStringLiteral("Start"), {}, {}, {}}}}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Los"), {}, {}, {}}}}
        << LanguageEntries{{home69, MktEntry{false, QStringLiteral("Los"), {}, {}, {}}}} << QStringList();
    QTest::newRow("an own background here, the same image's own one outside: asked")
        << LanguageEntries{{home69, start}} << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Start"), blue, {}, {}}}}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Start"), red, {}, {}}}}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Start"), blue, {}, {}}}}
        << QStringList{QStringLiteral("Hintergrund von „") + home69 + QStringLiteral("“")};
    QTest::newRow("an entry emptied here, a background given outside: the background stays")
        << LanguageEntries{{home69, start}} << LanguageEntries{}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Start"), red, {}, {}}}}
        << LanguageEntries{{home69, MktEntry{false, QString(), red, {}, {}}}} << QStringList();
    QTest::newRow("an entry for a screenshot added outside stays")
        << LanguageEntries{{home69, start}}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Anfang"), {}, {}, {}}}}
        << LanguageEntries{{home69, start}, {QStringLiteral("05_neu.png"), start}}
        << LanguageEntries{{home69, MktEntry{true, QStringLiteral("Anfang"), {}, {}, {}}},
                           {QStringLiteral("05_neu.png"), start}}
        << QStringList();
}

void ComposerWritersTest::entriesMerge()
{
    QFETCH(LanguageEntries, base);
    QFETCH(LanguageEntries, mine);
    QFETCH(LanguageEntries, disk);
    QFETCH(LanguageEntries, expected);
    QFETCH(QStringList, conflicts);
    const LanguageEntriesMerge merged =
        mergeLanguageEntries(ComposerMerger::Mode::Save, ComposerMerger::Prefer::Mine, base, mine, disk);
    QStringList labels;
    for (const ComposerPlace &place : merged.conflicts)
        labels.append(place.label);
    QCOMPARE(labels, conflicts);
    QCOMPARE(merged.entries, expected);
}

// The composer reads entries of screenshots that are not in the folder (yet, or any
// more): an agent may have written them. They are not the composer's to remove.
void ComposerWritersTest::entriesOfGoneScreenshotsStay()
{
    MarketingEntries entries = loadMarketingEntries(m_fastlane);
    entries["de-DE"].insert(QStringLiteral("09_bald.png"), MktEntry{true, QStringLiteral("Bald"), {}, {}, {}});
    QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
    const auto model = open();
    setHeadline(*model, list69, QStringLiteral("Listen"));
    const LanguageEntries german = loadMarketingEntries(m_fastlane).value("de-DE");
    QCOMPARE(german.value(QStringLiteral("09_bald.png")).headline, QStringLiteral("Bald"));
    QCOMPARE(german.value(list69).headline, QStringLiteral("Listen"));
}

// The sheet at its opening size: an outside change shows within about a second with its
// notice, a change that meets the user's typing is marked, and the next keystroke asks.
void ComposerWritersTest::sheetFollowsAndAsks()
{
    MarketingComposerInput input{m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"), {}, std::nullopt};
    for (const QString &name : {home69, list69})
        input.images.append(languageFolder() + u'/' + name);
    MarketingComposerSheet sheet(input, *m_defaults, std::make_shared<FakePreviewRenderer>());
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QCOMPARE(sheet.size(), QSize(MarketingComposerSheet::minimumWidth, MarketingComposerSheet::minimumHeight));
    ComposerImageCard *list = sheet.imageList()->card(list69);
    ComposerImageCard *home = sheet.imageList()->card(home69);
    QVERIFY(list && home);

    MarketingEntries entries = loadMarketingEntries(m_fastlane);
    entries["de-DE"][list69].headline = QStringLiteral("Liste (Editor)");
    QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
    QTRY_COMPARE_WITH_TIMEOUT(sheet.reloadNotice()->text(), OutsideChange::reloadedNotice(), 3000);
    QVERIFY(!sheet.notices()->lines().contains(OutsideChange::reloadedNotice()));
    QCOMPARE(list->firstLine()->text(), QStringLiteral("Liste (Editor)"));
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-reloaded");

    home->firstLine()->setFocus();
    QTRY_VERIFY(home->firstLine()->hasFocus());
    home->firstLine()->selectAll();
    QTest::keyClicks(home->firstLine(), QStringLiteral("Willkommen"));
    QCOMPARE(loadMarketingEntries(m_fastlane).value("de-DE").value(home69).headline, QStringLiteral("Willkommen"));
    entries = loadMarketingEntries(m_fastlane);
    entries["de-DE"][home69].headline = QStringLiteral("Start (Editor)");
    QVERIFY(saveMarketingEntries(entries, m_fastlane).written);
    const QString mark = OutsideChange::changedOutsideMark() + QStringLiteral(": Headline von „") + home69 + QStringLiteral("“");
    QTRY_VERIFY_WITH_TIMEOUT(sheet.notices()->lines().contains(mark), 3000);
    QCOMPARE(home->firstLine()->text(), QStringLiteral("Willkommen"));
    QVERIFY(home->outsideMark()->isVisible());
    QVERIFY(!list->outsideMark()->isVisible());
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-changed-outside");

    QTest::keyClicks(home->firstLine(), QStringLiteral("!"));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openQuestion(&sheet)));
    QVERIFY2(box->informativeText().contains(QStringLiteral("• Headline von „") + home69 + QStringLiteral("“")), qPrintable(box->informativeText()));
    TSN_VERIFY_LAYOUT(box);
    shoot(box, "composer-sheet-question");
    QAbstractButton *outsideButton = questionButton(box, QStringLiteral("Fassung von außen behalten"));
    QVERIFY(outsideButton);
    outsideButton->click();
    QTRY_COMPARE(home->firstLine()->text(), QStringLiteral("Start (Editor)"));
    QCOMPARE(loadMarketingEntries(m_fastlane).value("de-DE").value(home69).headline, QStringLiteral("Start (Editor)"));
    QCOMPARE(loadMarketingEntries(m_fastlane).value("de-DE").value(list69).headline, QStringLiteral("Liste (Editor)"));
    QTRY_VERIFY(!sheet.notices()->lines().contains(mark));
    QVERIFY(!home->outsideMark()->isVisible());
}

// The project folder renamed away while the sheet is open: it keeps what it showed and
// says why it can do nothing now, with only "Schließen" to press; when the folder is back,
// all of it works again.
void ComposerWritersTest::sheetShowsAGoneFolder()
{
    MarketingComposerSheet sheet(input(QStringLiteral("de-DE"), {home69, list69}), *m_defaults,
                                 std::make_shared<FakePreviewRenderer>());
    QVERIFY(showSheet(sheet));
    ComposerImageCard *home = sheet.imageList()->card(home69);
    ComposerPreviewPane *preview = sheet.previewPane();
    ComposerFooter *footer = sheet.composerFooter();
    QVERIFY(!preview->goneCard()->isVisible());
    QVERIFY(footer->generateButton()->isEnabled());

    const QString project = QFileInfo(m_fastlane).path();
    const QString moved = project + QStringLiteral("-umbenannt");
    QVERIFY(QDir().rename(project, moved));
    auto back = qScopeGuard([&] { QDir().rename(moved, project); });
    QTRY_VERIFY_WITH_TIMEOUT(sheet.model().folderGone(), 5000);
    QVERIFY(preview->goneCard()->isVisible());
    QCOMPARE(preview->goneText()->text(), MarketingComposerModel::folderGoneMessage(m_fastlane));
    QCOMPARE(preview->content(), preview->imageView()); // the last preview, not an empty pane
    QCOMPARE(home->firstLine()->text(), QStringLiteral("Start"));
    QCOMPARE(sheet.aiLabelEditor()->isEnabled(), false);
    QVERIFY(!home->firstLine()->isEnabled());
    QVERIFY(!footer->generateButton()->isEnabled());
    QVERIFY(!footer->modeButton()->isEnabled());
    QVERIFY(footer->closeButton()->isEnabled());
    QVERIFY(sheet.imageListScroll()->isEnabled()); // what it shows can still be looked through
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-folder-gone");

    back.dismiss();
    QVERIFY(QDir().rename(moved, project));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.model().folderGone(), 5000);
    QVERIFY(!preview->goneCard()->isVisible());
    QVERIFY(home->firstLine()->isEnabled());
    QVERIFY(footer->generateButton()->isEnabled());
    QCOMPARE(sheet.imageList()->card(home69), home);
}

// Images added, removed and rewritten outside while the user works down the list, with
// the focus in a headline and a design changed outside too: the list changes in place,
// the card at the top of the visible part keeps its place, the focus and the preview stay
// where they were, and the preview and thumbnail of a rewritten image are drawn anew. A
// previewed image that is removed is said to be gone, and shows again when it is back.
void ComposerWritersTest::sheetFollowsImagesInPlace()
{
    const QString locale = QStringLiteral("fr-FR");
    const QString folder = languageFolder(locale);
    const auto cleanUp = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    QStringList names;
    for (int i = 2; i <= 10; ++i) {
        names.append(QStringLiteral("%1_bild.png").arg(i, 2, 10, QLatin1Char('0')));
        writeFlatScreenshot(folder + u'/' + names.constLast(), iphone);
    }
    auto renderer = std::make_shared<FakePreviewRenderer>();
    MarketingComposerSheet sheet(input(locale, names), *m_defaults, renderer);
    QVERIFY(showSheet(sheet));
    MarketingComposerModel &model = sheet.model();
    ComposerImageList *list = sheet.imageList();
    QScrollBar *listBar = sheet.imageListScroll()->verticalScrollBar();
    QScrollBar *sectionsBar = sheet.settingsSectionsScroll()->verticalScrollBar();
    QTRY_VERIFY(listBar->maximum() > 0);

    // Down the list, typing in the headline of the image previewed.
    const QString worked = names.at(6); // 08_bild.png
    ComposerImageCard *working = list->card(worked);
    working->firstLine()->setFocus();
    QTRY_VERIFY(working->firstLine()->hasFocus());
    QTest::keyClicks(working->firstLine(), QStringLiteral("Tippe"));
    QCOMPARE(model.previewFile(), worked);
    listBar->setValue(listBar->maximum() / 2);
    sectionsBar->setValue(sectionsBar->maximum());
    const int sectionsAt = sectionsBar->value();
    ComposerImageCard *top = nullptr;
    for (ComposerImageCard *card : list->cards()) {
        if (!top && card->geometry().bottom() >= listBar->value())
            top = card;
    }
    QVERIFY(top && top != list->cards().constFirst());
    const int topAt = top->mapTo(sheet.imageListScroll()->viewport(), QPoint()).y();
    const QString removed = names.constLast();
    const QString designed = names.at(7);
    ComposerImageCard *designedCard = list->card(designed);
    const qsizetype drawnBefore = renderer->baseCalls().size();

    // Added before all others, the last one removed, the previewed one rewritten, and a
    // headline written by an agent.
    writeFlatScreenshot(folder + QStringLiteral("/01_neu.png"), iphone);
    QVERIFY(QFile::remove(folder + u'/' + removed));
    writeFlatScreenshot(folder + u'/' + worked, iphone, QColor(0xd0, 0x40, 0x20));
    MarketingEntries entries = loadMarketingEntries(m_fastlane);
    entries[locale][designed] = MktEntry{false, QStringLiteral("Von außen"), {}, {}, {}};
    QVERIFY(saveMarketingEntries(entries, m_fastlane).written);

    QTRY_VERIFY_WITH_TIMEOUT(list->card(QStringLiteral("01_neu.png")) && !list->card(removed)
                                 && designedCard->firstLine()->text() == QStringLiteral("Von außen"),
                             5000);
    QCOMPARE(list->cards().constFirst()->name(), QStringLiteral("01_neu.png"));
    QCOMPARE(list->card(worked), working);
    QCOMPARE(list->card(designed), designedCard);
    QVERIFY(working->firstLine()->hasFocus());
    QCOMPARE(working->firstLine()->text(), QStringLiteral("Tippe"));
    QCOMPARE(model.previewFile(), worked);
    QCOMPARE(top->mapTo(sheet.imageListScroll()->viewport(), QPoint()).y(), topAt);
    QCOMPARE(sectionsBar->value(), sectionsAt);
    // The rewritten image: its thumbnail and its preview anew.
    QTRY_COMPARE(working->thumbnail()->image().pixelColor(working->thumbnail()->image().width() / 2, 4),
                 QColor(0xd0, 0x40, 0x20));
    QTRY_VERIFY(renderer->baseCalls().size() > drawnBefore && !model.rendering());
    QCOMPARE(renderer->baseCalls().constLast().screenshot, folder + u'/' + worked);
    QCOMPARE(sheet.previewPane()->content(), sheet.previewPane()->imageView());
    QTRY_COMPARE(sheet.previewPane()->busyLevel(), 0.0);
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-images-followed");

    // The previewed image removed outside: said so in place of its preview, and back.
    const QString kept = folder + QStringLiteral("/../kept.png");
    QVERIFY(QFile::rename(folder + u'/' + worked, kept));
    QTRY_COMPARE_WITH_TIMEOUT(sheet.previewPane()->content(), sheet.previewPane()->errorView(), 5000);
    QCOMPARE(sheet.previewPane()->errorMessage()->text(), MarketingComposerModel::imageGoneMessage(worked, locale));
    QCOMPARE(model.previewFile(), worked);
    QVERIFY(!list->card(worked));
    QCOMPARE(sheet.previewPane()->infoText()->text(), QStringLiteral("PNG")); // no size of a file not there
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-previewed-image-gone");
    QVERIFY(QFile::rename(kept, folder + u'/' + worked));
    QTRY_COMPARE_WITH_TIMEOUT(sheet.previewPane()->content(), sheet.previewPane()->imageView(), 5000);
    QVERIFY(list->card(worked));

    // A checkout without the language: the list says that the folder has none.
    QVERIFY(!list->emptyNote()->isVisible());
    QVERIFY(QDir(folder).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(list->cards().isEmpty(), 5000);
    QVERIFY(list->emptyNote()->isVisible());
    QCOMPARE(list->emptyNote()->text(), QStringLiteral("Keine Screenshots im Ordner „fr-FR“."));
    QCOMPARE(sheet.previewPane()->content(), sheet.previewPane()->errorView());
    TSN_VERIFY_LAYOUT(&sheet);
    shoot(&sheet, "composer-sheet-language-gone");
}

TSN_TEST_MAIN_ON_LARGE_SCREEN(ComposerWritersTest)
#include "tst_severalwriters.moc"
