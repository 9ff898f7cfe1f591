// The upload selection with several writers: the media tab open beside the tool
// `tessarin` (the real binary) and an agent that copies or removes images. A click or a
// group button changes only its own names in the list as it is on disk now, whatever the
// tool changed since the tab read it; the tab follows what the others write (grid badges,
// matrix, the notice that it reloaded), keeps what it shows when the project folder is gone
// (saying so, taking no click) and follows it when it is back; where the tool filled the set
// the user was adding to, the tab asks whose list holds.
#include "app/kit/OutsideChange.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/media/CompletenessMatrixCard.h"
#include "app/media/LibraryOverview.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/ThumbnailGrid.h"
#include "app/model/AppModel.h"
#include "app/platform/FolderWatcher.h"
#include "app/platform/MemorySecretStore.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>

using namespace tsn;
using namespace tsn::test;

namespace selectionwriters {

const QString iphoneSet = QStringLiteral("APP_IPHONE_67");

enum class Outside {
    SameLanguage,  // the tool sets de-DE to 3.png, 1.png
    NewImage,      // the tool sets de-DE to a new 5.png (copied in) and 1.png
    RemovedImage,  // an agent removes 3.png
    OtherLanguage, // the tool sets en-US to e2.png
    FolderGone,    // the project folder is renamed away, and the tab has seen it go
    FolderBack,    // … the tool sets de-DE to 3.png, 1.png there, and it is renamed back
    None
};

enum class Edit {
    None,
    ClickSelected,   // a click on 2.png, shown selected
    ClickUnselected, // a click on 4.png, shown unselected
    SelectAll,
    DeselectAll
};

// The de-DE entry, or "<none>" without one; the same for en-US.
QStringList entry(const ScreenshotSelection &selection, const QString &locale)
{
    return selection.contains(locale) ? selection.value(locale) : QStringList{"<none>"};
}

// "name=number" for each numbered thumbnail of the iPhone set, in grid order.
QStringList shownNumbers(MediaBrowserView &view)
{
    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    ThumbnailGrid *grid = library ? library->grid(iphoneSet) : nullptr;
    if (!grid)
        return {"<no grid>"};
    QStringList numbers;
    for (int row = 0; row < grid->count(); ++row) {
        if (const std::optional<int> number = grid->number(row))
            numbers.append(QFileInfo(grid->group().urls.at(row)).fileName() + u'=' + QString::number(*number));
    }
    return numbers;
}

QString matrixCell(MediaBrowserView &view, const QString &locale)
{
    const int row = int(view.browser().allLocales().indexOf(locale));
    QLabel *cell = view.matrixCard()->cell(row, 0);
    return cell ? cell->text() : QStringLiteral("<no cell>");
}

void clickThumbnail(MediaBrowserView &view, const QString &name)
{
    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    QVERIFY(library);
    ThumbnailGrid *grid = library->grid(iphoneSet);
    QVERIFY(grid);
    const int row = int(grid->group().urls.indexOf(grid->group().urls.filter(u'/' + name).value(0)));
    QVERIFY(row >= 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(row).center());
}

QByteArray selectionBytes(const QString &fastlane)
{
    QFile file(fastlane + "/tessarinstudio/upload-selection.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void pressGroupButton(MediaBrowserView &view, bool select)
{
    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    QVERIFY(library);
    QAbstractButton *button = library->groupButton(iphoneSet, select);
    QVERIFY(button);
    button->click();
}

// What others do while the user looks at the grid.
enum class PageChange {
    ToolSelects,      // the tool sets de-DE to 03.png, 01.png
    SelectionWritten, // a writer saves de-DE as 05.png alone through the core
    ImageRewritten,   // 12.png is written again in place, in another colour
    ImageAdded        // an agent copies 13.png in
};

} // namespace selectionwriters

using namespace selectionwriters;

class SeveralWritersSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void selection_data();
    void selection();
    void fullSetAsks_data();
    void fullSetAsks();
    void outsideChangeKeepsThePage_data();
    void outsideChangeKeepsThePage();
    void questionAndNoticeLayout();

private:
    QString projectFolder() const { return m_dir->filePath(m_projectName); }
    // Where the project folder is renamed to while it is gone.
    QString elsewhere() const { return m_dir->filePath(QStringLiteral("umbenannt")); }
    QString fastlane() const { return projectFolder() + QStringLiteral("/fastlane"); }
    QString languageFolder(const QString &locale) const { return fastlane() + QStringLiteral("/screenshots/") + locale; }
    // de-DE with `names` and en-US with e1.png and e2.png, all at the iPhone 6.9" size;
    // `saved` as de-DE's entry. The tab is open on de-DE once everything is read.
    std::unique_ptr<MediaBrowserView> openTab(const QStringList &names, const QStringList &saved);
    // `count` images "01.png" …, the first nine shown selected; then the tool selects ten
    // from the one at `toolFirst`.
    std::unique_ptr<MediaBrowserView> tabWithFullSet(int count, int toolFirst);
    // Runs the built tool on the project (in `folder`, else where it belongs); fails the
    // test unless it succeeded.
    void tessarin(const QStringList &args, const QString &folder = {});
    void changeOutside(Outside outside, MediaBrowserModel &browser);
    void edit(MediaBrowserView &view, Edit edit);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppModel> m_model;
    QString m_projectName = QStringLiteral("app");
};

void SeveralWritersSelectionTest::init()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    m_projectName = QStringLiteral("app");
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
}

void SeveralWritersSelectionTest::cleanup()
{
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

std::unique_ptr<MediaBrowserView> SeveralWritersSelectionTest::openTab(const QStringList &names,
                                                                      const QStringList &saved)
{
    for (const QString &name : names) {
        if (!writeImage(languageFolder("de-DE") + u'/' + name, iphone))
            qFatal("cannot write %s", qPrintable(name));
    }
    for (const QString name : {"e1.png", "e2.png"}) {
        if (!writeImage(languageFolder("en-US") + u'/' + name, iphone, Pixels::Opaque, QColor(200, 90, 60)))
            qFatal("cannot write %s", qPrintable(name));
    }
    if (!ScreenshotSelectionStore::save({{"de-DE", saved}}, fastlane()))
        qFatal("cannot save the selection");
    auto view = std::make_unique<MediaBrowserView>(*m_model, nullptr, nullptr, projectIn(projectFolder()),
                                                   std::nullopt);
    view->resize(screenAreaAtOpening);
    view->show();
    MediaBrowserModel &browser = view->browser();
    if (!QTest::qWaitFor([&] { return !browser.isBusy() && browser.deviceByFile().size() == names.size(); }, 60000))
        qFatal("the library was not read");
    browser.setSelectedLocale("de-DE");
    if (!QTest::qWaitFor([&] { return !browser.isBusy() && !browser.matrixRows().isEmpty(); }, 60000))
        qFatal("de-DE is not shown");
    return view;
}

std::unique_ptr<MediaBrowserView> SeveralWritersSelectionTest::tabWithFullSet(int count, int toolFirst)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    auto view = openTab(names, names.mid(0, 9));
    QStringList paths;
    for (const QString &name : names.mid(toolFirst, 10))
        paths.append(languageFolder("de-DE") + u'/' + name);
    tessarin({"set", "--locale", "de-DE", "--ordered", paths.join(u',')});
    return view;
}

void SeveralWritersSelectionTest::tessarin(const QStringList &args, const QString &folder)
{
    QProcess tool;
    tool.start(buildDir() + "/libexec/tessarin",
               QStringList{args.first(), "--project", folder.isEmpty() ? projectFolder() : folder} + args.mid(1));
    QVERIFY(tool.waitForFinished(30000));
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
             tool.readAllStandardError().constData());
}

void SeveralWritersSelectionTest::changeOutside(Outside outside, MediaBrowserModel &browser)
{
    const QString german = languageFolder("de-DE");
    switch (outside) {
    case Outside::FolderGone:
    case Outside::FolderBack: {
        QVERIFY(QDir().rename(projectFolder(), elsewhere()));
        QTRY_VERIFY_WITH_TIMEOUT(browser.isFolderGone(), 20000);
        if (outside == Outside::FolderGone)
            break;
        const QString there = elsewhere() + "/fastlane/screenshots/de-DE";
        tessarin({"set", "--locale", "de-DE", "--ordered", there + "/3.png," + there + "/1.png"}, elsewhere());
        QVERIFY(QDir().rename(elsewhere(), projectFolder()));
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isFolderGone(), 20000);
        break;
    }
    case Outside::SameLanguage:
        tessarin({"set", "--locale", "de-DE", "--ordered", german + "/3.png," + german + "/1.png"});
        break;
    case Outside::NewImage: {
        const QString brought = m_dir->filePath("mitgebracht/5.png");
        QVERIFY(writeImage(brought, iphone, Pixels::Opaque, QColor(40, 160, 90)));
        tessarin({"set", "--locale", "de-DE", "--ordered", brought + u',' + german + "/1.png"});
        break;
    }
    case Outside::RemovedImage:
        QVERIFY(QFile::remove(german + "/3.png"));
        break;
    case Outside::OtherLanguage:
        tessarin({"set", "--locale", "en-US", "--ordered", languageFolder("en-US") + "/e2.png"});
        break;
    case Outside::None:
        break;
    }
}

void SeveralWritersSelectionTest::edit(MediaBrowserView &view, Edit edit)
{
    switch (edit) {
    case Edit::None:
        break;
    case Edit::ClickSelected:
        clickThumbnail(view, "2.png");
        break;
    case Edit::ClickUnselected:
        clickThumbnail(view, "4.png");
        break;
    case Edit::SelectAll:
        pressGroupButton(view, true);
        break;
    case Edit::DeselectAll:
        pressGroupButton(view, false);
        break;
    }
}

void SeveralWritersSelectionTest::selection_data()
{
    QTest::addColumn<Outside>("outside");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("german"); // the de-DE entry in the file afterwards
    QTest::addColumn<QStringList>("english");
    QTest::addColumn<QStringList>("numbers"); // the badges of the grid afterwards
    QTest::addColumn<QString>("englishCell"); // the matrix cell of en-US, iPhone
    QTest::addColumn<bool>("notice");

    const QStringList none{"<none>"};
    const QStringList e2{"e2.png"};
    // The tab read de-DE as 1, 2, 3 of 1 … 4 before anyone else wrote; a click "before the
    // reload" comes while the tab still shows that.
    struct Row {
        const char *name;
        Outside outside;
        Edit edit;
        QStringList german;
        QStringList english;
        QStringList numbers;
        const char *englishCell;
        bool notice;
    };
    const QList<Row> rows{
        {"Auswahl / gleiche Sprache / kein Klick", Outside::SameLanguage, Edit::None, {"3.png", "1.png"}, none,
         {"1.png=2", "3.png=1"}, "2/2", true},
        {"Auswahl / gleiche Sprache / Klick auf ein gewähltes Bild vor dem Nachladen", Outside::SameLanguage,
         Edit::ClickSelected, {"3.png", "1.png"}, none, {"1.png=2", "3.png=1"}, "2/2", true},
        {"Auswahl / gleiche Sprache / Klick auf ein freies Bild vor dem Nachladen", Outside::SameLanguage,
         Edit::ClickUnselected, {"3.png", "1.png", "4.png"}, none, {"1.png=2", "3.png=1", "4.png=3"}, "2/2", true},
        {"Auswahl / gleiche Sprache / Alle auswählen vor dem Nachladen", Outside::SameLanguage, Edit::SelectAll,
         {"3.png", "1.png", "2.png", "4.png"}, none, {"1.png=2", "2.png=3", "3.png=1", "4.png=4"}, "2/2", true},
        {"Auswahl / gleiche Sprache / Alle abwählen vor dem Nachladen", Outside::SameLanguage, Edit::DeselectAll,
         {}, none, {}, "2/2", true},
        {"Auswahl / neues Bild vom Tool / kein Klick", Outside::NewImage, Edit::None, {"5.png", "1.png"}, none,
         {"1.png=2", "5.png=1"}, "2/2", true},
        {"Auswahl / neues Bild vom Tool / Klick auf ein gewähltes Bild vor dem Nachladen", Outside::NewImage,
         Edit::ClickSelected, {"5.png", "1.png"}, none, {"1.png=2", "5.png=1"}, "2/2", true},
        {"Auswahl / Bild vom Agenten gelöscht / kein Klick", Outside::RemovedImage, Edit::None,
         {"1.png", "2.png", "3.png"}, none, {"1.png=1", "2.png=2"}, "2/2", true},
        {"Auswahl / Bild vom Agenten gelöscht / Klick auf ein freies Bild vor dem Nachladen", Outside::RemovedImage,
         Edit::ClickUnselected, {"1.png", "2.png", "3.png", "4.png"}, none, {"1.png=1", "2.png=2", "4.png=3"},
         "2/2", true},
        {"Auswahl / andere Sprache / kein Klick", Outside::OtherLanguage, Edit::None, {"1.png", "2.png", "3.png"},
         e2, {"1.png=1", "2.png=2", "3.png=3"}, "1/2", true},
        {"Auswahl / andere Sprache / Klick auf ein gewähltes Bild vor dem Nachladen", Outside::OtherLanguage,
         Edit::ClickSelected, {"1.png", "3.png"}, e2, {"1.png=1", "3.png=2"}, "1/2", true},
        {"Auswahl / andere Sprache / Klick auf ein freies Bild vor dem Nachladen", Outside::OtherLanguage,
         Edit::ClickUnselected, {"1.png", "2.png", "3.png", "4.png"}, e2, {"1.png=1", "2.png=2", "3.png=3", "4.png=4"},
         "1/2", true},
        {"Auswahl / andere Sprache / Alle abwählen vor dem Nachladen", Outside::OtherLanguage, Edit::DeselectAll, {},
         e2, {}, "1/2", true},
        // Renamed, deleted or unmounted: the tab keeps what it read, writes nothing (the click
        // is not taken) and says nothing of a reload; back, it follows what changed meanwhile.
        {"Auswahl / Ordner weg / kein Klick", Outside::FolderGone, Edit::None, {"1.png", "2.png", "3.png"}, none,
         {"1.png=1", "2.png=2", "3.png=3"}, "2/2", false},
        {"Auswahl / Ordner weg / Klick auf ein freies Bild", Outside::FolderGone, Edit::ClickUnselected,
         {"1.png", "2.png", "3.png"}, none, {"1.png=1", "2.png=2", "3.png=3"}, "2/2", false},
        {"Auswahl / Ordner weg / Alle abwählen", Outside::FolderGone, Edit::DeselectAll, {"1.png", "2.png", "3.png"},
         none, {"1.png=1", "2.png=2", "3.png=3"}, "2/2", false},
        {"Auswahl / Ordner zurück, dort vom Tool gesetzt / kein Klick", Outside::FolderBack, Edit::None,
         {"3.png", "1.png"}, none, {"1.png=2", "3.png=1"}, "2/2", true},
        {"Auswahl / Ordner zurück, dort vom Tool gesetzt / Klick auf ein freies Bild", Outside::FolderBack,
         Edit::ClickUnselected, {"3.png", "1.png", "4.png"}, none, {"1.png=2", "3.png=1", "4.png=3"}, "2/2", true},
        {"Auswahl / keine / kein Klick", Outside::None, Edit::None, {"1.png", "2.png", "3.png"}, none,
         {"1.png=1", "2.png=2", "3.png=3"}, "2/2", false},
        {"Auswahl / keine / Klick auf ein gewähltes Bild", Outside::None, Edit::ClickSelected, {"1.png", "3.png"},
         none, {"1.png=1", "3.png=2"}, "2/2", false},
        {"Auswahl / keine / Klick auf ein freies Bild", Outside::None, Edit::ClickUnselected,
         {"1.png", "2.png", "3.png", "4.png"}, none, {"1.png=1", "2.png=2", "3.png=3", "4.png=4"}, "2/2", false},
        {"Auswahl / keine / Alle auswählen", Outside::None, Edit::SelectAll, {"1.png", "2.png", "3.png", "4.png"},
         none, {"1.png=1", "2.png=2", "3.png=3", "4.png=4"}, "2/2", false},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.outside << row.edit << row.german << row.english << row.numbers
                                << QString::fromUtf8(row.englishCell) << row.notice;
}

void SeveralWritersSelectionTest::selection()
{
    QFETCH(Outside, outside);
    QFETCH(Edit, edit);
    QFETCH(QStringList, german);
    QFETCH(QStringList, english);
    QFETCH(QStringList, numbers);
    QFETCH(QString, englishCell);
    QFETCH(bool, notice);
    const auto view = openTab({"1.png", "2.png", "3.png", "4.png"}, {"1.png", "2.png", "3.png"});
    MediaBrowserModel &browser = view->browser();
    bool noticeShown = false;
    connect(&browser, &MediaBrowserModel::outsideNoticeChanged, this,
            [&] { noticeShown = noticeShown || !browser.outsideNotice().isEmpty(); });

    // The tool returns before the tab took up anything: the click meets the old view.
    changeOutside(outside, browser);
    if (QTest::currentTestFailed())
        return;
    this->edit(*view, edit);
    QVERIFY(!view->conflictQuestion());

    QTRY_COMPARE_WITH_TIMEOUT(shownNumbers(*view), numbers, 20000);
    // Later looks at the disk change nothing more.
    QTest::qWait(3 * FolderWatcher::settleMilliseconds);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    const bool gone = outside == Outside::FolderGone;
    QCOMPARE(browser.isFolderGone(), gone);
    auto *goneNotice = view->statusStrip()->findChild<QWidget *>(QStringLiteral("folderGone"));
    QCOMPARE(goneNotice && goneNotice->isVisible(), gone);
    // Nothing was tried, so nothing failed; and no folder was made under the old name.
    QVERIFY(browser.statusMessage().isEmpty());
    QCOMPARE(QFileInfo::exists(projectFolder()), !gone);
    const ScreenshotSelection onDisk =
        ScreenshotSelectionStore::load(gone ? elsewhere() + QStringLiteral("/fastlane") : fastlane());
    QCOMPARE(entry(onDisk, "de-DE"), german);
    QCOMPARE(entry(onDisk, "en-US"), english);
    QCOMPARE(shownNumbers(*view), numbers);
    QCOMPARE(browser.selection(), onDisk);
    QTRY_COMPARE_WITH_TIMEOUT(matrixCell(*view, "en-US"), englishCell, 20000);
    QCOMPARE(noticeShown, notice);
    QVERIFY(!view->conflictQuestion());
}

void SeveralWritersSelectionTest::fullSetAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("german");

    QStringList mine;
    for (int i = 1; i <= 9; ++i)
        mine.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    mine.append("13.png");
    QStringList theirs;
    for (int i = 3; i <= 12; ++i)
        theirs.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    QTest::newRow("Auswahl / Set vom Tool gefüllt / Klick, meine Fassung") << "Meine Fassung speichern" << mine;
    QTest::newRow("Auswahl / Set vom Tool gefüllt / Klick, Fassung von außen")
        << "Fassung von außen behalten" << theirs;
    QTest::newRow("Auswahl / Set vom Tool gefüllt / Klick, abgebrochen") << "Abbrechen" << theirs;
}

// The tab shows nine of thirteen images selected; the tool fills the set with ten others.
// The click on the thirteenth cannot go into the file's full set: the tab asks.
void SeveralWritersSelectionTest::fullSetAsks()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, german);
    const auto view = tabWithFullSet(13, 2);
    const QByteArray toolsFile = selectionBytes(fastlane());

    clickThumbnail(*view, "13.png");
    QPointer<QMessageBox> question = view->conflictQuestion();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QCOMPARE(question->informativeText(), OutsideChange::questionText({"Upload-Auswahl (de-DE)"}));
    // Nothing is written while the question is open.
    QCOMPARE(selectionBytes(fastlane()), toolsFile);
    QVERIFY(press(question, answer));
    QTRY_VERIFY(!question);

    QCOMPARE(entry(ScreenshotSelectionStore::load(fastlane()), "de-DE"), german);
    QTRY_COMPARE_WITH_TIMEOUT(view->browser().currentSelection(), german, 20000);
    QCOMPARE(shownNumbers(*view).size(), 10);
    QVERIFY(!view->browser().capHint());
}

void SeveralWritersSelectionTest::outsideChangeKeepsThePage_data()
{
    QTest::addColumn<PageChange>("change");
    QTest::newRow("Seite / Auswahl vom Tool") << PageChange::ToolSelects;
    QTest::newRow("Seite / Auswahl über den Kern gespeichert") << PageChange::SelectionWritten;
    QTest::newRow("Seite / Bild an Ort und Stelle neu geschrieben") << PageChange::ImageRewritten;
    QTest::newRow("Seite / Bild vom Agenten dazu") << PageChange::ImageAdded;
}

// Regression: every outside change rebuilt the library and put the page back at the top,
// so that a click aimed at a thumbnail landed on the matrix. The page stays where the user
// scrolled it, the grid is the same one, and it shows what changed.
void SeveralWritersSelectionTest::outsideChangeKeepsThePage()
{
    QFETCH(PageChange, change);
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    const auto view = openTab(names, {"01.png", "02.png", "03.png"});
    MediaBrowserModel &browser = view->browser();
    view->resize(screenAreaAtOpening);
    settleLayouts();
    QPointer<QWidget> library = view->libraryContent();
    auto *overview = qobject_cast<LibraryOverview *>(library.data());
    QVERIFY(overview);
    QPointer<ThumbnailGrid> grid = overview->grid(iphoneSet);
    QVERIFY(grid);
    QScrollBar *bar = view->scroll()->verticalScrollBar();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 600, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    settleLayouts();
    // Down at the grid's second row, under the matrix and the first row; short of the end,
    // so that what comes and goes below the grid cannot move the page by shortening it.
    const int gridTop = grid->mapTo(view->scroll()->widget(), QPoint(0, 0)).y();
    bar->setValue(gridTop + 300);
    const int at = bar->value();
    QVERIFY2(at > 200 && at < bar->maximum(), qPrintable(QStringLiteral("%1 of %2").arg(at).arg(bar->maximum())));
    QVERIFY(!grid->visibleRegion().isEmpty());
    // Where the user works: the grid has the focus, as after a click on a thumbnail.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    grid->setFocus(Qt::MouseFocusReason);
    QVERIFY(grid->hasFocus());
    const QString rewritten = languageFolder("de-DE") + "/12.png"; // in the last row, in view
    const QString newKey = [&] {
        switch (change) {
        case PageChange::ToolSelects:
            tessarin({"set", "--locale", "de-DE", "--ordered",
                      languageFolder("de-DE") + "/03.png," + languageFolder("de-DE") + "/01.png"});
            break;
        case PageChange::SelectionWritten:
            if (!ScreenshotSelectionStore::save({{"de-DE", {"05.png"}}}, fastlane()))
                qWarning("the selection was not saved");
            break;
        case PageChange::ImageRewritten:
            if (!writeImage(rewritten, iphone, Pixels::Opaque, QColor(230, 40, 40)) || !age(rewritten, -30))
                qWarning("12.png was not rewritten");
            return ThumbnailCache::key(rewritten, ThumbnailGrid::imageSize * grid->devicePixelRatio());
        case PageChange::ImageAdded:
            if (!writeImage(languageFolder("de-DE") + "/13.png", iphone, Pixels::Opaque, QColor(40, 160, 90)))
                qWarning("13.png was not written");
            break;
        }
        return QString();
    }();
    if (QTest::currentTestFailed())
        return;

    switch (change) {
    case PageChange::ToolSelects:
        QTRY_COMPARE_WITH_TIMEOUT(shownNumbers(*view), (QStringList{"01.png=2", "03.png=1"}), 20000);
        break;
    case PageChange::SelectionWritten:
        QTRY_COMPARE_WITH_TIMEOUT(shownNumbers(*view), QStringList{"05.png=1"}, 20000);
        break;
    case PageChange::ImageRewritten:
        // The cell in view shows the new picture.
        QTRY_VERIFY_WITH_TIMEOUT(!view->thumbnails().cached(newKey).isNull(), 20000);
        QCOMPARE(view->thumbnails().cached(newKey).pixelColor(5, 5), QColor(230, 40, 40));
        break;
    case PageChange::ImageAdded:
        QTRY_COMPARE_WITH_TIMEOUT(grid ? grid->count() : 0, 13, 20000);
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    settleLayouts();
    // Exactly where it was: the reload notice floats over the page and moves nothing.
    QCOMPARE(bar->value(), at);
    QCOMPARE(view->libraryContent(), library.data());
    QCOMPARE(overview->grid(iphoneSet), grid.data());
}

// The question and the notice as the user meets them, in the room the window gives the
// tab as it opens and at its least size.
void SeveralWritersSelectionTest::questionAndNoticeLayout()
{
    {
        const auto view = openTab({"1.png", "2.png", "3.png", "4.png"}, {"1.png", "2.png", "3.png"});
        changeOutside(Outside::SameLanguage, view->browser());
        QTRY_VERIFY_WITH_TIMEOUT(!view->browser().outsideNotice().isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownNumbers(*view), (QStringList{"1.png=2", "3.png=1"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isBusy(), 20000);
        QTRY_COMPARE(view->reloadNotice()->text(), OutsideChange::reloadedNotice());
        const QStringList problems = layoutProblemsInWindowAreas(view.get(), "media-browser-outside-notice");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    m_projectName = QStringLiteral("voll");
    const auto full = tabWithFullSet(11, 0);
    clickThumbnail(*full, "11.png");
    QMessageBox *question = full->conflictQuestion();
    QVERIFY(question);
    for (const QSize area : {screenAreaAtOpening, screenAreaAtLeast}) {
        full->resize(area);
        settleLayouts();
        shoot(question, QStringLiteral("media-browser-selection-question-%1").arg(area.width()));
        TSN_VERIFY_LAYOUT(question);
    }
    QVERIFY(press(question, "Abbrechen"));
}

QTEST_MAIN(SeveralWritersSelectionTest)
#include "tst_severalwriters_selection.moc"
