// The panorama cards of the media browser: selection, badges and deletion of a panorama's
// strips from test-written manifests (a table of the edge cases), deletions that must stay
// inside their folders, and the section in the demo workspace with a real import through
// ImageMagick, photographed at 1280×800.
#include "app/kit/ProjectScroll.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/media/LibraryOverview.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/PanoramaCard.h"
#include "app/media/PanoramaSection.h"
#include "app/media/ScreenshotPreviewSheet.h"
#include "app/model/AppModel.h"
#include "app/runs/ActivitySpinner.h"
#include "app/platform/MemorySecretStore.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>

using namespace tsn;
using namespace tsn::test;

namespace {

// The default `wide` argument of `panorama()` and a path in `unreadableWideImageIsMarked()` spell
// these eight characters out again, so a change here has to be made there too.
const QString id = QStringLiteral("ab12cd34");

// Strips count from 1: `strip(2)` is "panorama-ab12cd34-2-store.png".
QString strip(int n) { return QStringLiteral("panorama-%1-%2-store.png").arg(id).arg(n); }

// "01.png" … "<count>.png", two digits.
QStringList numbered(int count)
{
    QStringList names;
    // Only the names are used. The size has to be passed but is dropped here; the tests that need
    // the files write them themselves with `writeImage()`.
    for (const auto &[name, size] : numberedImages(count, watch))
        names.append(name);
    return names;
}

QStringList strips(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names.append(strip(n));
    return names;
}

// Sets no `sources`, `claims` or `tilt`, so the item looks like an imported panorama rather than
// one from the composer. Every item gets the same id, so a test that needs a second panorama must
// give it another id afterwards.
PanoramaItem panorama(const QStringList &slices, const QString &wide = QStringLiteral("panorama-ab12cd34.png"))
{
    PanoramaItem item;
    item.id = id;
    item.slices = slices;
    item.wide = wide;
    return item;
}

// Sends a press and a release to the middle of the image area. Both halves are needed:
// `importedPanoramaBecomesACard()` checks that a release alone selects nothing.
void clickImage(PanoramaCard *card)
{
    QWidget *area = card->imageArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
}

} // namespace

// Every test starts with an empty temporary folder and a new `AppModel`. The first three drive a
// `MediaBrowserModel` without a window and compare the files it leaves behind; the last two open
// the whole `MediaBrowserView` and look at the cards.
class PanoramaSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void selection_data();
    void selection();
    void deletion_data();
    void deletion();
    void namesLeadingOutsideAreSkipped();

    void importedPanoramaBecomesACard();
    void unreadableWideImageIsMarked();

private:
    QString fastlane() const { return m_dir->path() + QStringLiteral("/fastlane"); }
    // Ends with a slash so that a file name can be appended directly, unlike `fastlane()`. The
    // language is fixed to de-DE, the same key that `writeManifest()` uses.
    QString library() const { return fastlane() + QStringLiteral("/screenshots/de-DE/"); }
    QString manifestPath() const { return fastlane() + QStringLiteral("/tessarinstudio/panoramas.json"); }
    QString selectionPath() const { return fastlane() + QStringLiteral("/tessarinstudio/upload-selection.json"); }
    // Replaces the whole manifest with one that holds only de-DE, so all items of a test go into
    // one call. A failed QVERIFY in here marks the test as failed but returns only from this
    // helper; the calling test carries on.
    void writeManifest(const QList<PanoramaItem> &items) const
    {
        QJsonArray array;
        for (const PanoramaItem &item : items)
            array.append(toJson(item));
        QVERIFY(writeText(manifestPath(), QJsonDocument(QJsonObject{{"de-DE", array}}).toJson()));
    }
    // The browser is built on parts of `m_model` and on `*m_defaults`, so it has to be gone before
    // `cleanup()` resets them. The tests keep it in a local variable, which ends with the test
    // function.
    std::unique_ptr<MediaBrowserModel> browserOf(const XcodeProject &project) const
    {
        return std::make_unique<MediaBrowserModel>(m_model->marketingRun(), m_model->notifications(), *m_defaults,
                                                   project, std::nullopt);
    }
    // Reads the library and waits for every result.
    static void settle(MediaBrowserModel &browser)
    {
        browser.reload();
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    // Held by value and not renewed in `init()`, so unlike the folder, the defaults and the model
    // it lasts through all tests of this class.
    MemorySecretStore m_secrets;
    std::unique_ptr<AppModel> m_model;
};

void PanoramaSectionTest::init()
{
    // The card texts are compared in German, for example "Panorama · 2 Streifen", so the locale is
    // pinned instead of being taken from the machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
}

void PanoramaSectionTest::cleanup()
{
    // The reverse of the order in `init()`: the model was built from the defaults and goes first,
    // and the folder goes last, when nothing that works on its files is left.
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

void PanoramaSectionTest::selection_data()
{
    QTest::addColumn<int>("stripCount");
    QTest::addColumn<int>("others");                    // "01.png" … in the strips' slot
    QTest::addColumn<std::optional<QStringList>>("entry"); // the language's saved list
    QTest::addColumn<bool>("selected");
    QTest::addColumn<std::optional<QString>>("badge");
    QTest::addColumn<QStringList>("after"); // the saved list after one click

    using List = std::optional<QStringList>;
    const QString dash = QString(QChar(0x2013));
    // One selected strip of three is enough to count as selected, so the click removes instead of
    // completing: 01, strip 2, 02 becomes 01, 02. There is no badge, because strip 1 has no
    // position in the list.
    QTest::newRow("partly selected counts as selected, one click takes all out")
        << 3 << 2 << List(QStringList{"01.png", strip(2), "02.png"}) << true << std::optional<QString>()
        << QStringList{"01.png", "02.png"};
    QTest::newRow("selecting appends the missing strips, the rest keeps its order")
        << 3 << 2 << List(QStringList{"02.png", "01.png"}) << false << std::optional<QString>()
        << (QStringList{"02.png", "01.png"} + strips(3));
    // The default selection holds every image, strips included.
    QTest::newRow("first click on the default selection writes the rest")
        << 3 << 2 << List() << true << std::optional<QString>("3" + dash + "5") << QStringList{"01.png", "02.png"};
    QTest::newRow("three strips from position 3 read 3–5")
        << 3 << 2 << List(QStringList{"01.png", "02.png"} + strips(3)) << true
        << std::optional<QString>("3" + dash + "5") << QStringList{"01.png", "02.png"};
    QTest::newRow("one strip at position 3 reads 3")
        << 1 << 2 << List(QStringList{"01.png", "02.png", strip(1)}) << true << std::optional<QString>("3")
        << QStringList{"01.png", "02.png"};
    // The click leaves an empty list. It is still stored as an entry, which means "nothing
    // selected" and must not be confused with a missing entry, which means "everything".
    QTest::newRow("no badge while the first strip is unselected")
        << 3 << 0 << List(QStringList{strip(2), strip(3)}) << true << std::optional<QString>() << QStringList();
    // Ten images and three strips give a list of 13. Toggling a panorama is not held to the slot's
    // limit, and `selection()` also checks that no cap hint appears.
    QTest::newRow("no cap: a full slot still takes every strip")
        << 3 << 10 << List(numbered(10)) << false << std::optional<QString>() << (numbered(10) + strips(3));
    // A click that changes nothing writes nothing: the language keeps following its folder.
    QTest::newRow("no strips: the click writes nothing")
        << 0 << 2 << List() << false << std::optional<QString>() << QStringList{"01.png", "02.png"};
}

void PanoramaSectionTest::selection()
{
    QFETCH(int, stripCount);
    QFETCH(int, others);
    QFETCH(std::optional<QStringList>, entry);
    QFETCH(bool, selected);
    QFETCH(std::optional<QString>, badge);
    QFETCH(QStringList, after);

    // Watch-sized images: any App Store slot numbers the same way, and they are quick to write.
    for (const QString &name : numbered(others) + strips(stripCount))
        QVERIFY(writeImage(library() + name, watch));
    // With a `stripCount` of 0 the manifest still holds a panorama, only with an empty list of
    // strips. It is expected to stay in `panoramas()`, where the count is 1 in every row.
    writeManifest({panorama(strips(stripCount))});
    // A second language with its own list, so that the check after the click can tell whether the
    // store rewrote only de-DE or lost its neighbour.
    ScreenshotSelection saved{{"en-US", {"en.png"}}};
    if (entry)
        saved.insert("de-DE", *entry);
    QVERIFY(ScreenshotSelectionStore::save(saved, fastlane()));

    auto browser = browserOf(projectIn(m_dir->path()));
    settle(*browser);
    QCOMPARE(browser->panoramas().size(), 1);
    const PanoramaItem item = browser->panoramas().first();
    QCOMPARE(browser->isPanoramaSelected(item), selected);
    QCOMPARE(browser->panoramaBadge(item), badge);

    browser->togglePanorama(item);
    const ScreenshotSelection stored = ScreenshotSelectionStore::load(fastlane());
    // The language has a key afterwards if it had one before or if there were strips to take out
    // or add. No list and three strips gives true; no list and no strips gives false, because that
    // click must not write.
    QCOMPARE(stored.contains("de-DE"), entry || stripCount > 0);
    // Falls back to the default selection when nothing was stored, so the `after` column also
    // covers the row without strips, where the default is 01 and 02.
    QCOMPARE(stored.value("de-DE", browser->defaultSelection()), after);
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("en-US"), QStringList{"en.png"});
    QCOMPARE(browser->currentSelection(), after);
    QVERIFY(!browser->capHint());
    QCOMPARE(browser->statusMessage(), QString());
}

void PanoramaSectionTest::deletion_data()
{
    QTest::addColumn<bool>("filesThere");
    QTest::addColumn<std::optional<QStringList>>("entry");
    // No value means that the selection file must not change at all; `deletion()` then compares
    // its raw bytes instead of the parsed list.
    QTest::addColumn<std::optional<QStringList>>("after");

    using List = std::optional<QStringList>;
    QTest::newRow("the strips leave the saved list")
        << true << List(QStringList{"01.png"} + strips(2) + QStringList{"02.png"}) << List(QStringList{"01.png", "02.png"});
    QTest::newRow("without a saved list the selection file is left alone") << true << List() << List();
    QTest::newRow("files already gone still update manifest and list")
        << false << List(QStringList{strip(1), "01.png"}) << List(QStringList{"01.png"});
}

void PanoramaSectionTest::deletion()
{
    QFETCH(bool, filesThere);
    QFETCH(std::optional<QStringList>, entry);
    QFETCH(std::optional<QStringList>, after);

    // The wide copy is kept in a folder beside the manifest, apart from the strips in the language
    // folder. The manifest names it without a path, so a deletion has to look in two places.
    const QString wide = fastlane() + "/tessarinstudio/panoramas/panorama-" + id + ".png";
    for (const QString &name : numbered(2))
        QVERIFY(writeImage(library() + name, watch));
    if (filesThere) {
        for (const QString &name : strips(2))
            QVERIFY(writeImage(library() + name, watch));
        QVERIFY(writeImage(wide, QSize(832, 496)));
    }
    // A neighbour whose files are never written. It must survive in the manifest unchanged, which
    // shows that the deletion goes by the panorama and leaves the other entries of the language
    // alone.
    PanoramaItem other = panorama({"x-1-store.png"}, "x.png");
    other.id = QStringLiteral("0badc0de");
    writeManifest({panorama(strips(2)), other});
    ScreenshotSelection saved{{"en-US", {"en.png"}}};
    if (entry)
        saved.insert("de-DE", *entry);
    QVERIFY(ScreenshotSelectionStore::save(saved, fastlane()));
    // Taken as bytes, because a parsed comparison of single languages would miss an added de-DE
    // key or a different layout of the file.
    const QByteArray selectionBefore = *readFile(selectionPath());

    auto browser = browserOf(projectIn(m_dir->path()));
    settle(*browser);
    QCOMPARE(browser->panoramas().size(), 2);
    browser->removePanorama(browser->panoramas().first());

    // These checks run without waiting, so `removePanorama()` has to finish with the files, the
    // manifest and the saved list before it returns. Only the browser's own list of panoramas may
    // follow later, which is why that comparison retries.
    for (const QString &name : strips(2))
        QVERIFY(!QFileInfo::exists(library() + name));
    QVERIFY(!QFileInfo::exists(wide));
    QCOMPARE(MarketingRunModel::readPanoramaManifest(fastlane()).value("de-DE"), QList<PanoramaItem>{other});
    if (after)
        QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("de-DE"), *after);
    else
        QCOMPARE(*readFile(selectionPath()), selectionBefore);
    QCOMPARE(browser->statusMessage(), QString());
    QTRY_COMPARE(browser->panoramas(), QList<PanoramaItem>{other});
    QVERIFY(QFileInfo::exists(library() + "01.png"));
}

void PanoramaSectionTest::namesLeadingOutsideAreSkipped()
{
    // Files a hand-edited manifest points at from the language folder and the panorama folder.
    const QString besideLanguages = fastlane() + "/screenshots/x.png";
    const QString besideManifest = fastlane() + "/tessarinstudio/panoramas.bak";
    QVERIFY(writeImage(besideLanguages, watch));
    QVERIFY(writeText(besideManifest, "kept"));
    QVERIFY(writeImage(library() + strip(1), watch));
    QVERIFY(writeImage(library() + "01.png", watch));
    // From the language folder both "../x.png" and "sub/../../x.png" lead to screenshots/x.png;
    // the second does not begin with dots, so a look at the start of the name is not enough. The
    // empty name would stand for the folder itself. The wide name leads from the panoramas folder
    // to panoramas.bak.
    writeManifest({panorama({"../x.png", strip(1), "", "sub/../../x.png"}, "../panoramas.bak")});
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {strip(1), "01.png"}}}, fastlane()));

    auto browser = browserOf(projectIn(m_dir->path()));
    settle(*browser);
    // `value(0)` gives a default item if the list is empty, so a lost panorama shows up as a
    // failed comparison in the next line and not as an out-of-range access.
    const PanoramaItem shown = browser->panoramas().value(0);
    QCOMPARE(shown.slices, QStringList{strip(1)});
    QCOMPARE(shown.wide, QString());
    QCOMPARE(browser->panoramaWidePath(shown), QString());
    browser->previewPanorama(shown);
    QVERIFY(!browser->preview());

    browser->removePanorama(shown);
    QVERIFY(QFileInfo::exists(besideLanguages));
    QCOMPARE(*readFile(besideManifest), QByteArray("kept"));
    QVERIFY(!QFileInfo::exists(library() + strip(1)));
    // Once the last panorama of the only language is gone the manifest reads back as an empty map,
    // not as de-DE with an empty list.
    QVERIFY(MarketingRunModel::readPanoramaManifest(fastlane()).isEmpty());
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("de-DE"), QStringList{"01.png"});
}

void PanoramaSectionTest::importedPanoramaBecomesACard()
{
    // The demo's first app with two 6.9-inch shots, a panorama made in the composer and,
    // below, one imported from a wide image.
    const XcodeProject project = demoProjectWith(m_dir->path(), numberedImages(2, QSize(1320, 2868)));
    // This local path hides the member function of the same name. The demo project brings its own
    // fastlane folder, so `library()` and `writeManifest()`, which use the fixture's folder, do
    // not fit in this test.
    const QString fastlane = *project.fastlaneDirectory;
    const QString german = fastlane + "/screenshots/de-DE/";
    PanoramaItem made = panorama(strips(2), "panorama-ab12cd34.png");
    // The sources are what sets this item apart from the imported one, which has none. Further
    // down its card has an edit button and the imported card does not.
    made.sources = QStringList{"01.png", "02.png"};
    for (const QString &name : made.slices)
        QVERIFY(writeImage(german + name, QSize(1320, 2868), Pixels::Opaque, QColor(40, 120, 200)));
    QVERIFY(writeImage(fastlane + "/tessarinstudio/panoramas/" + made.wide, QSize(2640, 2868), Pixels::Opaque,
                       QColor(40, 120, 200)));
    QVERIFY(MarketingRunModel::upsertPanorama(made, "de-DE", fastlane).written);
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", QStringList{"01.png", "02.png"} + made.slices}}, fastlane));

    MediaBrowserView view(*m_model, nullptr, nullptr, project, std::nullopt);
    std::optional<ComposerSheetRequest> composer;
    view.setComposerSheetFactory([&composer](const ComposerSheetRequest &request, QWidget *parent) {
        composer = request;
        return new QDialog(parent); // only the request matters here
    });
    view.resize(1280, 800);
    view.show();
    MediaBrowserModel &browser = view.browser();
    // The language can only be chosen once it has been counted. Choosing it may start another
    // read, so a second wait follows for the panorama itself.
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && browser.counts().contains("de-DE"), 20000);
    browser.setSelectedLocale("de-DE");
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && browser.panoramas().size() == 1, 20000);

    // A wide image in 6.7-inch proportions, as another program left it.
    const QString chosen = m_dir->filePath("breit.png");
    // 3960 is three times 1320 at the same height of 2868, so the import is expected to cut
    // exactly three strips of 1320×2868.
    QVERIFY(writeImage(chosen, QSize(3960, 2868), Pixels::Opaque, QColor(230, 150, 60)));
    MarketingRunModel &run = m_model->marketingRun();
    // Read before the import starts, so that the wait below is for this one run. Its limit is five
    // minutes because the conversion is done by ImageMagick.
    const int finished = run.finishedCount();
    run.importPanorama(chosen, fastlane, "de-DE", browser.screenshotsSubfolder());
    QTRY_COMPARE_WITH_TIMEOUT(run.finishedCount(), finished + 1, 300000);
    QCOMPARE(run.warnings(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(browser.panoramas().size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);

    const PanoramaItem imported = browser.panoramas().last();
    QCOMPARE(imported.slices.size(), 3);
    QVERIFY(!imported.sources && !imported.claims && !imported.tilt);
    for (const QString &name : imported.slices)
        QCOMPARE(QImage(german + name).size(), QSize(1320, 2868));
    // The kept wide copy shows where it was cut; the strips do not.
    const QImage wide(browser.panoramaWidePath(imported));
    QCOMPARE(wide.size(), QSize(3960, 2868));
    // The first cut lies at x = 1320 and x = 660 is the middle of the first strip. The source has
    // one flat colour, so a difference of more than 40 grey levels can only come from a mark drawn
    // at the cut.
    QVERIFY(qGray(wide.pixel(1320, 1400)) < qGray(wide.pixel(660, 1400)) - 40);
    // Column 1319 is the last of the first strip, right beside the cut. It must equal the middle
    // of the strip, or the mark would have ended up in the image meant for the store.
    QCOMPARE(QImage(german + imported.slices.first()).pixel(1319, 1400), QImage(german + imported.slices.first()).pixel(660, 1400));
    // The import leaves the selection alone.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane).value("de-DE"), QStringList(QStringList{"01.png", "02.png"}) + made.slices);

    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    QVERIFY(library && library->panoramaSection());
    const QList<PanoramaCard *> cards = library->panoramaSection()->cards();
    QCOMPARE(cards.size(), 2);
    PanoramaCard *madeCard = cards.first();
    PanoramaCard *importedCard = cards.last();
    QCOMPARE(madeCard->countLabel()->text(), QStringLiteral("Panorama · 2 Streifen"));
    QCOMPARE(importedCard->countLabel()->text(), QStringLiteral("Panorama · 3 Streifen"));
    QVERIFY(madeCard->isSelected());
    QCOMPARE(madeCard->badge(), std::optional<QString>(QStringLiteral("3") + QChar(0x2013) + "4"));
    QVERIFY(!importedCard->isSelected());
    QVERIFY(!importedCard->badge());
    QVERIFY(madeCard->button("edit"));
    QVERIFY(!importedCard->button("edit"));
    // Neither panorama's strips show among the loose images.
    QCOMPARE(browser.groups().size(), 1);
    QCOMPARE(browser.groups().first().urls.size(), 2);

    // A release whose press went elsewhere selects nothing.
    QTest::mouseRelease(importedCard->imageArea(), Qt::LeftButton, {}, importedCard->imageArea()->rect().center());
    QVERIFY(!importedCard->isSelected());

    // A click selects the imported strips after the others, numbered on.
    clickImage(importedCard);
    QCOMPARE(ScreenshotSelectionStore::load(fastlane).value("de-DE"),
             QStringList(QStringList{"01.png", "02.png"}) + made.slices + imported.slices);
    QVERIFY(importedCard->isSelected());
    QCOMPARE(importedCard->badge(), std::optional<QString>(QStringLiteral("5") + QChar(0x2013) + "7"));

    // The wide images arrive after the cards do. Without this wait the picture could show cards
    // that are still loading.
    QTRY_VERIFY_WITH_TIMEOUT(!madeCard->image().isNull() && !importedCard->image().isNull(), 20000);
    view.scroll()->ensureWidgetVisible(library->panoramaSection(), 0, 0);
    shoot(&view, "media-browser-panoramas");
    TSN_VERIFY_LAYOUT(&view);
    const QStringList inWindow = layoutProblemsInWindowAreas(&view, "media-browser-panoramas");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));

    // The magnifier opens the wide image in the preview sheet.
    importedCard->button("preview")->click();
    QTRY_VERIFY(view.previewSheet());
    QCOMPARE(browser.preview()->urls, QStringList{browser.panoramaWidePath(imported)});
    view.previewSheet()->reject();
    QTRY_VERIFY(!browser.preview());

    // The pencil reopens the composer-made panorama.
    madeCard->button("edit")->click();
    QTRY_VERIFY(view.composerSheet());
    QCOMPARE(composer->editPanorama->id, made.id);
    view.composerSheet()->reject();

    // The trash removes the imported panorama with its files and its strips in the list.
    const QString importedWide = browser.panoramaWidePath(imported);
    importedCard->button("delete")->click();
    QTRY_COMPARE_WITH_TIMEOUT(browser.panoramas().size(), 1, 20000);
    QVERIFY(!QFileInfo::exists(importedWide));
    for (const QString &name : imported.slices)
        QVERIFY(!QFileInfo::exists(german + name));
    QCOMPARE(ScreenshotSelectionStore::load(fastlane).value("de-DE"), QStringList(QStringList{"01.png", "02.png"}) + made.slices);
    QCOMPARE(MarketingRunModel::readPanoramaManifest(fastlane).value("de-DE"), QList<PanoramaItem>{made});
}

// Regression: a wide image that does not decode (empty, cut short) kept its card's spinner
// for good, as if it were still loading.
void PanoramaSectionTest::unreadableWideImageIsMarked()
{
    for (const QString &name : numbered(2) + strips(2))
        QVERIFY(writeImage(library() + name, watch));
    // The file exists but has no content, so it is found and then fails to decode. A missing file
    // would be a different case.
    QVERIFY(writeText(fastlane() + "/tessarinstudio/panoramas/panorama-ab12cd34.png", QByteArray()));
    writeManifest({panorama(strips(2))});
    MediaBrowserView view(*m_model, nullptr, nullptr, projectIn(m_dir->path()), std::nullopt);
    view.resize(screenAreaAtOpening);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isBusy() && view.browser().panoramas().size() == 1, 20000);
    auto *library = qobject_cast<LibraryOverview *>(view.libraryContent());
    QVERIFY(library && library->panoramaSection());
    PanoramaCard *card = library->panoramaSection()->cards().value(0);
    QVERIFY(card);
    QTRY_VERIFY_WITH_TIMEOUT(card->isUnreadable(), 20000);
    QVERIFY(card->image().isNull());
    // A spinner may remain as a hidden child, so the test asks for visibility and not for absence.
    const QList<ActivitySpinner *> spinners = card->imageArea()->findChildren<ActivitySpinner *>();
    QVERIFY(std::none_of(spinners.cbegin(), spinners.cend(), [](ActivitySpinner *s) { return s->isVisible(); }));
    const QStringList problems = layoutProblemsInWindowAreas(&view, "media-panorama-unreadable");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(PanoramaSectionTest)
#include "tst_panoramasection.moc"
