// The library as size groups of thumbnails on a copy of a demo project whose de-DE
// library holds images at App Store slot sizes: slot counts and the empty primary slots,
// the slot card's rows, how a thumbnail looks in and out of selection mode, clicks on its
// badge and preview button, the image cache (a rewritten file reloads, dropped requests
// are not decoded, the byte budget), and the preview sheet with its paging, counter,
// chevrons, Finder button and Return. The library and the sheet are photographed.
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/ProjectScroll.h"
#include "app/media/LibraryOverview.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ScreenshotPreviewSheet.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/ThumbnailGrid.h"
#include "app/model/AppModel.h"
#include "app/runs/ActivitySpinner.h"
#include "app/platform/MemorySecretStore.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/UserDefaults.h"
#include "tests/app/media/MediaFixture.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/PaletteImage.h"
#include "tests/support/TestSupport.h"

#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QThread>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

using namespace tsn;
using namespace tsn::test;

namespace {

using Images = QList<std::pair<QString, QSize>>;
using Look = ThumbnailLook;

const QString thumbnailSlot = QStringLiteral("APP_IPHONE_67");

QStringList labels(const QList<AppleScreenshotSpec::Slot> &slots)
{
    QStringList result;
    for (const AppleScreenshotSpec::Slot &slot : slots)
        result.append(slot.ascType);
    return result;
}

} // namespace

class ThumbnailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void slotCountsAndMissingPrimaries();
    void slotCardRows_data();
    void slotCardRows();
    void looks_data();
    void looks();
    void clicksOnACell();
    void cellTextsWrapWhole();
    void spinnerStopsOnceTheGridIsOutOfView();
    void languageSwitchKeepsTheGrid();
    void rewrittenFileReloads();
    void fileGoneWhileDecodingIsTriedAgain();
    void unreadableImageIsMarked();
    void palettePngIsNotNoise_data();
    void palettePngIsNotNoise();
    void droppedRequestIsNotDecoded();
    void readyNeverComesInsideTheRequest();
    void budgetKeepsTheNewest();
    void previewSheetPaging();
    void previewFollowsTheDisk();
    void longFileNameIsElidedInTheTitle();
    void returnClosesTheSheet();

private:
    // The tab over the demo project with `images` in de-DE, shown with de-DE read.
    std::unique_ptr<MediaBrowserView> openTab(const Images &images, const std::optional<QStringList> &saved = {});
    QString german() const { return *m_project.fastlaneDirectory + QStringLiteral("/screenshots/de-DE/"); }
    LibraryOverview *library(MediaBrowserView &view) const
    {
        return qobject_cast<LibraryOverview *>(view.libraryContent());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppModel> m_model;
    RecordingDesktop m_desktop;
    XcodeProject m_project;
};

void ThumbnailsTest::init()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = UserDefaults::inMemory();
    m_model = std::make_unique<AppModel>(*m_defaults, m_secrets);
    m_desktop.revealed.clear();
}

void ThumbnailsTest::cleanup()
{
    m_model.reset();
    m_defaults.reset();
    m_dir.reset();
}

std::unique_ptr<MediaBrowserView> ThumbnailsTest::openTab(const Images &images, const std::optional<QStringList> &saved)
{
    m_project = demoProjectWith(m_dir->path(), images);
    ScreenshotSelection selection = ScreenshotSelectionStore::load(*m_project.fastlaneDirectory);
    selection.remove("de-DE");
    if (saved)
        selection.insert("de-DE", *saved);
    if (!ScreenshotSelectionStore::save(selection, *m_project.fastlaneDirectory))
        qFatal("cannot save the selection");
    auto view = std::make_unique<MediaBrowserView>(*m_model, nullptr, &m_desktop, m_project, std::nullopt);
    view->resize(1280, 800);
    view->show();
    if (!QTest::qWaitFor(
            [&] { return !view->browser().isBusy() && view->browser().deviceByFile().size() == images.size(); }, 20000)
        || view->browser().selectedLocale() != "de-DE" || !library(*view))
        qFatal("de-DE was not read");
    return view;
}

void ThumbnailsTest::slotCountsAndMissingPrimaries()
{
    auto view = openTab({{"a.png", iphone}, {"b.png", iphone.transposed()}, {"c.png", QSize(600, 1300)}});
    MediaBrowserModel &browser = view->browser();
    QCOMPARE(browser.slotCounts().size(), 1);
    QCOMPARE(browser.slotCounts().first().slot.ascType, thumbnailSlot);
    QCOMPARE(browser.slotCounts().first().count, 2);
    // A non-primary iPhone slot alone asks for the iPhone primary, nothing of iPad or Mac.
    QCOMPARE(labels(browser.missingPrimarySlots()), QStringList{"APP_IPHONE_61"});

    auto other = openTab({{"w.png", watch}, {"p.png", ipad}, {"q.png", ipad}, {"i.png", QSize(1179, 2556)}});
    const QList<SlotCount> counts = other->browser().slotCounts();
    QStringList shown;
    for (const SlotCount &count : counts)
        shown.append(count.slot.ascType + QLatin1Char('=') + QString::number(count.count));
    QCOMPARE(shown, (QStringList{"APP_IPAD_PRO_3GEN_129=2", "APP_IPHONE_61=1", "APP_WATCH_SERIES_10=1"}));
    QVERIFY(other->browser().missingPrimarySlots().isEmpty());
}

void ThumbnailsTest::slotCardRows_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<QStringList>("warnings"); // the card's rows after the slot rows
    QTest::newRow("one of each")
        << Images{{"a.png", iphone}, {"klein.png", QSize(600, 1300)}}
        << QStringList{"iPhone, mittleres Display (6,1\"/6,3\"): leer, ASC zeigt hier graue Platzhalter",
                       "1 Bild in keinem Apple-Format"};
    QTest::newRow("several") << Images{{"a.png", QSize(1179, 2556)}, {"b.png", QSize(600, 1300)},
                                       {"c.png", QSize(500, 1100)}}
                             << QStringList{"2 Bilder in keinem Apple-Format"};
}

void ThumbnailsTest::slotCardRows()
{
    QFETCH(Images, images);
    QFETCH(QStringList, warnings);
    auto view = openTab(images);
    const QStringList lines = library(*view)->slotCardLines();
    QCOMPARE(lines.mid(1), warnings);
    QVERIFY(lines.first().endsWith(": 1") || lines.first().endsWith(": 1 · primär"));
}

void ThumbnailsTest::looks_data()
{
    QTest::addColumn<bool>("selected"); // 01.png in the upload selection
    QTest::addColumn<bool>("marking");  // the browser in its bulk-delete selection mode
    QTest::addColumn<bool>("marked");   // 01.png clicked while marking
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<QString>("outline"); // "accent", "red" or "" for none
    QTest::addColumn<QString>("badge");   // "number", "check", "circle" or "" for none
    QTest::newRow("selected") << true << false << false << false << "accent" << "number";
    QTest::newRow("not selected") << false << false << false << true << "" << "";
    QTest::newRow("marking, marked") << true << true << true << false << "red" << "check";
    QTest::newRow("marking, numbered but not marked") << true << true << false << true << "" << "circle";
}

// What a user sees of a cell, read from the drawn grid: the picture at full strength or
// dimmed, the outline along its edge, the badge in its top corner.
void ThumbnailsTest::looks()
{
    QFETCH(bool, selected);
    QFETCH(bool, marking);
    QFETCH(bool, marked);
    QFETCH(bool, dimmed);
    QFETCH(QString, outline);
    QFETCH(QString, badge);
    const QColor picture(70, 110, 200); // the colour the fixture's images are filled with
    auto view = openTab(numberedImages(2, iphone), selected ? QStringList{"01.png"} : QStringList());
    ThumbnailGrid *grid = library(*view)->grid(thumbnailSlot);
    QVERIFY(grid);
    if (marking)
        view->browser().setSelectionMode(true);
    if (marked)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(0).center());
    // Drawn again until the picture has arrived (a cell shows a spinner until then).
    const QRect image = grid->imageRect(0);
    const QPoint inside(image.center().x(), image.top() + image.height() * 3 / 4);
    QImage drawn;
    QTRY_VERIFY_WITH_TIMEOUT(
        (drawn = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32), pixelAt(drawn, inside).alpha() > 100),
        20000);

    const QColor body = pixelAt(drawn, inside);
    QVERIFY2(isNear(body, picture, 6) != dimmed, qPrintable(body.name(QColor::HexArgb)));
    const QColor edge = pixelAt(drawn, QPoint(image.left() + 1, image.center().y()));
    // Near the colours as drawn, not the picture's blue a little off the accent.
    QCOMPARE(isNear(edge, Colors::accent(grid), 20), outline == "accent");
    QCOMPARE(isNear(edge, Colors::red(), 20), outline == "red");

    int accent = 0, red = 0, white = 0;
    for (int y = image.top() + 8; y < image.top() + 48; ++y) {
        for (int x = image.left() + 8; x < image.left() + 48; ++x) {
            const QColor pixel = pixelAt(drawn, QPoint(x, y));
            accent += isNear(pixel, Colors::accent(grid), 12) ? 1 : 0;
            red += isNear(pixel, Colors::red(), 12) ? 1 : 0;
            white += isNear(pixel, Qt::white, 12) ? 1 : 0;
        }
    }
    const QString counts = QStringLiteral("accent %1, red %2, white %3").arg(accent).arg(red).arg(white);
    QVERIFY2((accent > 300) == (badge == "number"), qPrintable(counts));
    QVERIFY2((red > 150) == (badge == "check"), qPrintable(counts));
    QVERIFY2((white > 30 && accent < 10 && red < 10) == (badge == "circle"), qPrintable(counts));
    if (badge.isEmpty())
        QVERIFY2(accent + red + white < 10, qPrintable(counts));
}

// A click on a numbered image's badge deselects it (the badge lets it through); the
// preview button of the 3rd of 5 opens the sheet on that one of the five; the delete
// button only asks.
void ThumbnailsTest::clicksOnACell()
{
    auto view = openTab(numberedImages(5, iphone), QStringList{"02.png", "04.png"});
    ThumbnailGrid *grid = library(*view)->grid(thumbnailSlot);
    QVERIFY(grid);
    QCOMPARE(grid->look(1), (Look{false, Look::Outline::Accent, Look::Badge::Number}));
    QCOMPARE(grid->number(3), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(1).topLeft() + QPoint(20, 20));
    QCOMPARE(view->browser().currentSelection(), QStringList{"04.png"});
    QCOMPARE(grid->number(3), 1);
    QCOMPARE(grid->look(1).dimmed, true);
    QCOMPARE(library(*view)->groupCountText(thumbnailSlot), "1/5 ausgewählt");

    view->browser().setSelectionMode(true);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->imageRect(0).center());
    QCOMPARE(view->browser().markedForDelete(), QSet<QString>{"01.png"});
    QCOMPARE(grid->look(0).outline, Look::Outline::Red);
    QCOMPARE(library(*view)->groupCountText(thumbnailSlot), "1/5 ausgewählt");
    view->browser().setSelectionMode(false);

    // The hover buttons answer only while the pointer is over the cell, and say what they do.
    const QPointF over = grid->imageRect(2).center();
    QHoverEvent hover(QEvent::HoverMove, over, grid->viewport()->mapToGlobal(over), QPointF(-1, -1));
    QApplication::sendEvent(grid->viewport(), &hover);
    for (const auto &[button, help] : {std::pair{grid->previewButtonRect(2), QStringLiteral("Groß ansehen")},
                                      std::pair{grid->deleteButtonRect(2), QStringLiteral("Aus der Library löschen")}}) {
        QHelpEvent tip(QEvent::ToolTip, button.center(), grid->viewport()->mapToGlobal(button.center()));
        QApplication::sendEvent(grid->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), help);
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->previewButtonRect(2).center());
    QVERIFY(view->browser().preview());
    QCOMPARE(view->browser().preview()->urls, grid->group().urls);
    QCOMPARE(view->browser().preview()->start, 2);
    QTRY_VERIFY(view->previewSheet() && view->previewSheet()->isVisible());
    QCOMPARE(view->previewSheet()->index(), 2);
    QCOMPARE(view->previewSheet()->counterLabel()->text(), "3 / 5");
    view->previewSheet()->reject();
    QTRY_VERIFY(!view->browser().preview());

    QApplication::sendEvent(grid->viewport(), &hover);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(2).center());
    QCOMPARE(view->browser().pendingDelete(), std::optional<QString>(german() + "03.png"));
    QVERIFY(QFile::exists(german() + "03.png"));
    QCOMPARE(view->browser().currentSelection(), QStringList{"04.png"});

    // The library, once every image in view has arrived.
    grid->viewport()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(!grid->isWaitingForImages(), 20000);
    shoot(view.get(), "media-browser-thumbnails");
    TSN_VERIFY_LAYOUT(view.get());
    const QStringList inWindow = layoutProblemsInWindowAreas(view.get(), "media-browser-thumbnails");
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
}

// The file name and the format lines under a picture wrap within its 180 points onto as
// many lines as they need, nothing elided, and the cells are tall enough for them.
void ThumbnailsTest::cellTextsWrapWhole()
{
    const QString longName = "01_iphone_16_pro_max_startseite_dunkelmodus_de-DE_final_v2.png";
    auto view = openTab({{longName, iphone}, {"02.png", iphone}});
    ThumbnailGrid *grid = library(*view)->grid(thumbnailSlot);
    QVERIFY(grid);
    const QFontMetrics metrics(Fonts::style(TextStyle::Caption2));
    const QStringList format = grid->formatLines(0);
    QCOMPARE(format, QStringList{QString::fromUtf8("1290 × 2796 · iPhone, großes Display (6,9\")")});
    const QStringList lines = grid->drawnLines(0);
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join(u'|'))); // the name and the format line take two each
    QCOMPARE(lines.join(QString()).remove(u' '), QString(longName + format.first()).remove(u' '));
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= ThumbnailGrid::imageSize.width(), qPrintable(line));
    // Every cell of the group is as tall as the longest text needs: the short name's too.
    const int textHeight = int(lines.size()) * metrics.lineSpacing();
    for (int row = 0; row < grid->count(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QVERIFY(cell.bottom() >= grid->imageRect(row).bottom() + textHeight);
    }
}

// Regression: a grid pushed out of sight while its pictures were coming in was never
// painted again, and so went on waiting (and turning its spinners) for good.
void ThumbnailsTest::spinnerStopsOnceTheGridIsOutOfView()
{
    auto view = openTab(numberedImages(3, iphone));
    ThumbnailGrid *grid = library(*view)->grid(thumbnailSlot);
    QVERIFY(grid);
    ThumbnailCache &cache = view->thumbnails();
    cache.pool().setMaxThreadCount(1);
    QSemaphore gate;
    const QFuture<void> busy = QtConcurrent::run(&cache.pool(), [&gate] { gate.acquire(); });
    view->scroll()->ensureWidgetVisible(grid, 0, 0);
    grid->viewport()->repaint();
    QTRY_VERIFY(grid->isWaitingForImages());

    view->resize(view->width(), 200); // the grid now lies below the fold
    view->scroll()->verticalScrollBar()->setValue(0);
    gate.release();
    QTRY_VERIFY(!grid->isWaitingForImages());
}

// Regression: every language switch built the library anew, and the pictures were painted
// only after every cell had been made again. The grid of a set stays and takes the other
// language's images; back in the first language nothing is decoded again.
void ThumbnailsTest::languageSwitchKeepsTheGrid()
{
    auto view = openTab(numberedImages(3, iphone));
    const QString english = *m_project.fastlaneDirectory + QStringLiteral("/screenshots/en-US/");
    QVERIFY(QDir(english).removeRecursively());
    for (const QString name : {"e1.png", "e2.png", "e3.png"})
        QVERIFY(writeImage(english + name, iphone, Pixels::Opaque, QColor(200, 90, 60)));
    QPointer<ThumbnailGrid> grid = library(*view)->grid(thumbnailSlot);
    QVERIFY(grid);
    QPointer<QWidget> shown = view->libraryContent();
    const auto allPainted = [&] {
        grid->viewport()->repaint();
        return !grid->isWaitingForImages();
    };
    view->scroll()->ensureWidgetVisible(grid, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(allPainted() && view->thumbnails().decodeCount() >= 3, 20000);

    MediaBrowserModel &browser = view->browser();
    browser.setSelectedLocale("en-US");
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && grid && grid->group().urls.constFirst().contains("/en-US/"), 20000);
    QCOMPARE(view->libraryContent(), shown.data());
    QTRY_VERIFY_WITH_TIMEOUT(allPainted(), 20000);
    const int decoded = view->thumbnails().decodeCount();
    browser.setSelectedLocale("de-DE");
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && grid && grid->group().urls.constFirst().contains("/de-DE/"), 20000);
    QCOMPARE(view->libraryContent(), shown.data());
    grid->viewport()->repaint();
    QCOMPARE(view->thumbnails().decodeCount(), decoded);
    QVERIFY(!grid->isWaitingForImages());
}

void ThumbnailsTest::rewrittenFileReloads()
{
    const QString path = m_dir->filePath("shot.png");
    QVERIFY(writeImage(path, QSize(400, 800), Pixels::Opaque, Qt::red) && age(path, 60));
    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    const QSize pixels(180, 320);
    QVERIFY(cache.request(path, pixels).image.isNull());
    QVERIFY(cache.request(path, pixels).image.isNull()); // asked twice, decoded once
    QTRY_COMPARE(ready.size(), 1);
    const QImage first = cache.request(path, pixels).image;
    QCOMPARE(first.size(), QSize(160, 320)); // decoded at the size shown
    QCOMPARE(cache.decodeCount(), 1);

    QVERIFY(writeImage(path, QSize(400, 800), Pixels::Opaque, Qt::blue));
    QVERIFY(cache.request(path, pixels).image.isNull());
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(cache.request(path, pixels).image.pixelColor(80, 160), QColor(Qt::blue));
    QCOMPARE(cache.decodeCount(), 2);

    // A file that does not decode stays without an image and is not tried again.
    const QString broken = m_dir->filePath("defekt.png");
    QVERIFY(writeText(broken, "kein Bild"));
    cache.request(broken, pixels);
    QTRY_COMPARE(ready.size(), 3);
    QVERIFY(cache.request(broken, pixels).failed);
    QCOMPARE(cache.decodeCount(), 3);
}

// Regression: thumbnails asked for just before the project folder was renamed away were
// decoded while it was gone and stayed "nicht lesbar" after it came back.
void ThumbnailsTest::fileGoneWhileDecodingIsTriedAgain()
{
    const QString folder = m_dir->filePath("projekt");
    const QString path = folder + "/shot.png";
    QVERIFY(writeImage(path, QSize(400, 800), Pixels::Opaque, Qt::red));
    ThumbnailCache cache;
    cache.pool().setMaxThreadCount(1);
    QSemaphore gate;
    const QFuture<void> busy = QtConcurrent::run(&cache.pool(), [&gate] { gate.acquire(); });
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    const QSize pixels(180, 320);
    const QString key = cache.request(path, pixels).key;
    QVERIFY(cache.isPending(key));
    QVERIFY(QDir().rename(folder, m_dir->filePath("weg")));
    gate.release();
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(!cache.hasFailed(key));
    QVERIFY(cache.request(path, pixels).failed); // missing now, and not decoded over and over

    QVERIFY(QDir().rename(m_dir->filePath("weg"), folder));
    const ThumbnailCache::Lookup back = cache.request(path, pixels);
    QCOMPARE(back.key, key);
    QVERIFY(!back.failed);
    QTRY_VERIFY(!cache.request(path, pixels).image.isNull());
}

// Regression: zero-byte pictures kept a grey spinner for good, in the grid and in the
// preview, as if they were still loading.
void ThumbnailsTest::unreadableImageIsMarked()
{
    auto view = openTab({{"01.png", iphone}});
    QVERIFY(writeText(german() + "02.png", QByteArray()));
    view->browser().reload();
    QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isBusy(), 20000);
    // Looked up anew on every try: the library may still be laid out again (and its grids
    // replaced) after the reload, and a grid pushed out of view lets its requests go.
    ThumbnailGrid *grid = nullptr;
    int row = -1;
    const auto find = [&] {
        grid = nullptr;
        row = -1;
        for (ThumbnailGrid *candidate : view->findChildren<ThumbnailGrid *>()) {
            for (int i = 0; i < candidate->count(); ++i) {
                if (candidate->model()->index(i, 0).data(Qt::UserRole).toString().endsWith("/02.png")) {
                    grid = candidate;
                    row = i;
                    return true;
                }
            }
        }
        return false;
    };
    const auto markShown = [&] {
        if (!find())
            return false;
        if (grid->isUnreadable(row))
            return true;
        view->scroll()->ensureWidgetVisible(grid, 0, 0);
        grid->viewport()->repaint(); // a cell painted in view asks for its picture
        return false;
    };
    const auto state = [&] {
        if (!find())
            return QByteArray("no grid shows 02.png");
        const QModelIndex index = grid->model()->index(row, 0);
        const QString key = ThumbnailCache::key(index.data(Qt::UserRole).toString(),
                                                ThumbnailGrid::imageSize * grid->devicePixelRatio());
        return QStringLiteral("row %1, cell %2 in the visible %3, pending %4, decodes %5")
            .arg(row)
            .arg(QDebug::toString(grid->visualRect(index)),
                 QDebug::toString(grid->viewport()->visibleRegion().boundingRect()))
            .arg(view->thumbnails().isPending(key))
            .arg(view->thumbnails().decodeCount())
            .toUtf8();
    };
    // The decode runs on the thread pool: slow under the sanitizers on a busy machine.
    QTRY_VERIFY2_WITH_TIMEOUT(markShown(), state().constData(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!grid->isWaitingForImages(), 20000);
    shoot(view.get(), "media-unreadable-image");

    // The preview as the user opens it, from the cell and with the tab's image cache: the
    // same mark, at the sheet's size, and no spinner.
    QVERIFY(find());
    const QPointF over = grid->imageRect(row).center();
    QHoverEvent hover(QEvent::HoverMove, over, grid->viewport()->mapToGlobal(over), QPointF(-1, -1));
    QApplication::sendEvent(grid->viewport(), &hover);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->previewButtonRect(row).center());
    QTRY_VERIFY(view->previewSheet() && view->previewSheet()->isVisible());
    ScreenshotPreviewSheet &sheet = *view->previewSheet();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isPageUnreadable(), 20000);
    QVERIFY(!sheet.isPageLoaded());
    const QList<ActivitySpinner *> spinners = sheet.findChildren<ActivitySpinner *>();
    QVERIFY(std::none_of(spinners.cbegin(), spinners.cend(), [](ActivitySpinner *s) { return s->isVisible(); }));
    QTest::qWait(500); // the page has slid in
    shoot(&sheet, "media-preview-unreadable");
    TSN_VERIFY_LAYOUT(&sheet);
}

void ThumbnailsTest::palettePngIsNotNoise_data() { addPaletteRows(); }

// Regression: a flat screenshot saved as a palette PNG came out of the scaled decode as
// black-and-white noise.
void ThumbnailsTest::palettePngIsNotNoise()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, colours);
    const QString path = m_dir->filePath("flach.png");
    QVERIFY(writePaletteImage(path, iphone, format, colours));

    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    cache.request(path, ThumbnailGrid::imageSize);
    QTRY_COMPARE(ready.size(), 1);
    const QImage shown = cache.request(path, ThumbnailGrid::imageSize).image;
    QCOMPARE(shown.size(), iphone.scaled(ThumbnailGrid::imageSize, Qt::KeepAspectRatio));
    const QString noise = paletteNoise(shown, colours);
    QVERIFY2(noise.isEmpty(), qPrintable(noise));
}

// Regression: the preview of an empty file spun for good now and then. Its decode ended
// before request() returned, the news came inside it, before the page had taken the key as
// the one it waits for, and the page never heard of it again.
void ThumbnailsTest::readyNeverComesInsideTheRequest()
{
    const QString path = m_dir->filePath("leer.png");
    QVERIFY(writeText(path, QByteArray()));
    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    // An empty file decodes at once: many sizes, so that some decode ends that early.
    for (int edge = 1; edge <= 60; ++edge) {
        const qsizetype before = ready.size();
        const ThumbnailCache::Lookup lookup = cache.request(path, QSize(edge, edge));
        QCOMPARE(ready.size(), before);
        QVERIFY(!lookup.failed);
        QThread::usleep(200);
    }
    QTRY_COMPARE(ready.size(), 60);
    QVERIFY(cache.request(path, QSize(60, 60)).failed);
}

void ThumbnailsTest::droppedRequestIsNotDecoded()
{
    const QString path = m_dir->filePath("shot.png");
    QVERIFY(writeImage(path, QSize(400, 800)));
    ThumbnailCache cache;
    cache.pool().setMaxThreadCount(1);
    QSemaphore gate;
    const QFuture<void> busy = QtConcurrent::run(&cache.pool(), [&gate] { gate.acquire(); });
    QSignalSpy ready(&cache, &ThumbnailCache::imageReady);
    const int owner = 0;
    const QString wanted = cache.request(path, QSize(100, 100), &owner).key;
    const QString leaving = cache.request(path, QSize(90, 90), &owner).key;
    cache.keepOnly(&owner, {wanted});
    QVERIFY(!cache.isPending(leaving));
    gate.release();
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.first().first().toString(), wanted);
    cache.pool().waitForDone();
    QCOMPARE(cache.decodeCount(), 1);
}

void ThumbnailsTest::budgetKeepsTheNewest()
{
    const QString path = m_dir->filePath("shot.png");
    QVERIFY(writeImage(path, QSize(100, 100)));
    ThumbnailCache cache(2 * 100 * 100 * 4); // two images
    for (int side : {100, 99, 98}) {
        cache.request(path, QSize(side, side));
        QTRY_VERIFY(!cache.request(path, QSize(side, side)).image.isNull());
    }
    QCOMPARE(cache.cachedCount(), 2);
    QVERIFY(cache.cachedBytes() <= cache.budget());
    QVERIFY(cache.request(path, QSize(100, 100)).image.isNull()); // the oldest went
}

void ThumbnailsTest::previewSheetPaging()
{
    QStringList urls;
    for (int i = 1; i <= 3; ++i) {
        urls.append(m_dir->filePath(QStringLiteral("0%1.png").arg(i)));
        QVERIFY(writeImage(urls.last(), iphone, Pixels::Opaque, QColor(60 * i, 120, 200)));
    }
    ThumbnailCache cache;
    ScreenshotPreviewSheet sheet(urls, 0, cache, &m_desktop);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QCOMPARE(sheet.nameLabel()->text(), "01.png");
    QCOMPARE(sheet.counterLabel()->text(), "1 / 3");
    QVERIFY(sheet.previousButton()->isVisible() && !sheet.previousButton()->isEnabled());
    QVERIFY(sheet.nextButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Left); // nothing before the first
    QCOMPARE(sheet.index(), 0);
    QTest::keyClick(&sheet, Qt::Key_Right);
    QCOMPARE(sheet.index(), 1);
    QVERIFY(sheet.isForward());
    QCOMPARE(sheet.counterLabel()->text(), "2 / 3");
    sheet.nextButton()->click();
    QCOMPARE(sheet.index(), 2);
    QVERIFY(!sheet.nextButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Right); // no wrapping around
    QCOMPARE(sheet.index(), 2);
    sheet.previousButton()->click();
    QVERIFY(!sheet.isForward());
    QCOMPARE(sheet.nameLabel()->text(), "02.png");
    sheet.finderButton()->click();
    QCOMPARE(m_desktop.revealed, QStringList{urls.at(1)});
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isPageLoaded(), 20000);
    shoot(&sheet, "media-preview-sheet");
    TSN_VERIFY_LAYOUT(&sheet);
    // Nothing could show the file: told at the button, inside the sheet.
    m_desktop.reveals = false;
    sheet.finderButton()->click();
    ClickNotice *notice = nullptr;
    QTRY_VERIFY((notice = sheet.findChild<ClickNotice *>()));
    QCOMPARE(notice->text(), QStringLiteral("Kein Dateimanager gefunden, der „02.png“ zeigen kann."));
    QCOMPARE(notice->anchor(), sheet.finderButton());
    QVERIFY(sheet.rect().contains(notice->geometry()));
    shoot(&sheet, "media-preview-sheet-no-file-manager");
    m_desktop.reveals = true;

    ScreenshotPreviewSheet single({urls.first()}, 0, cache, &m_desktop);
    single.show();
    QVERIFY(single.counterLabel()->isHidden());
    QVERIFY(single.previousButton()->isHidden() && single.nextButton()->isHidden());
    QVERIFY(single.minimumSize().width() >= 520 && single.minimumSize().height() >= 640);
}

// Regression: a rewritten or deleted image stayed in the open preview as it was, with its
// "1 / 5", while the grid behind it had changed.
void ThumbnailsTest::previewFollowsTheDisk()
{
    QStringList urls;
    for (int i = 1; i <= 5; ++i) {
        urls.append(m_dir->filePath(QStringLiteral("0%1.png").arg(i)));
        QVERIFY(writeImage(urls.last(), iphone, Pixels::Opaque, QColor(70, 110, 200)));
    }
    ThumbnailCache cache;
    ScreenshotPreviewSheet sheet(urls, 0, cache, &m_desktop);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isPageLoaded(), 20000);
    QTest::qWait(400); // the page has slid in
    const auto shownColour = [&sheet] {
        const QImage picture = sheet.grab().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    QCOMPARE(shownColour(), QColor(70, 110, 200));
    QCOMPARE(sheet.counterLabel()->text(), "1 / 5");

    // Rewritten in place: the new picture.
    QVERIFY(writeImage(urls.at(0), iphone, Pixels::Opaque, QColor(230, 40, 40)) && age(urls.at(0), -30));
    QTRY_COMPARE_WITH_TIMEOUT(shownColour(), QColor(230, 40, 40), 20000);
    QVERIFY(!sheet.isPageGone());

    // Another image deleted: the counter follows.
    QVERIFY(QFile::remove(urls.at(2)));
    QTRY_COMPARE_WITH_TIMEOUT(sheet.counterLabel()->text(), QStringLiteral("1 / 4"), 20000);

    // The image on show deleted: the page says so, in place of the picture, and the Finder
    // has nothing to show; paging on leaves it behind.
    QVERIFY(QFile::remove(urls.at(0)));
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isPageGone(), 20000);
    QVERIFY(!sheet.isPageLoaded());
    QVERIFY(!sheet.finderButton()->isEnabled());
    QCOMPARE(sheet.counterLabel()->text(), QStringLiteral("1 / 4"));
    QTest::qWait(300);
    shoot(&sheet, "media-preview-gone");
    TSN_VERIFY_LAYOUT(&sheet);
    QTest::keyClick(&sheet, Qt::Key_Right);
    QCOMPARE(sheet.nameLabel()->text(), "02.png");
    QCOMPARE(sheet.counterLabel()->text(), QStringLiteral("1 / 3"));
    QVERIFY(!sheet.previousButton()->isEnabled());
    QVERIFY(sheet.finderButton()->isEnabled());

    // A deleted image that comes back is a page again.
    QVERIFY(writeImage(urls.at(2), iphone));
    QTRY_COMPARE_WITH_TIMEOUT(sheet.counterLabel()->text(), QStringLiteral("1 / 4"), 20000);
}

// Regression: a long file name was cut in the sheet's title mid-letter, without "…".
void ThumbnailsTest::longFileNameIsElidedInTheTitle()
{
    const QString name = QStringLiteral("01_startbildschirm_mit_allen_tankstellen_in_der_naehe_und_preisvergleich_"
                                        "iphone_69_dunkel_final.png");
    const QString path = m_dir->filePath(name);
    QVERIFY(writeImage(path, iphone));
    ThumbnailCache cache;
    ScreenshotPreviewSheet sheet({path, path}, 0, cache, &m_desktop);
    sheet.resize(sheet.minimumSize());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    settleLayouts();
    ElidedLabel *title = sheet.nameLabel();
    QCOMPARE(title->fullText(), name);
    QVERIFY2(title->isElided(), qPrintable(title->text()));
    QVERIFY(title->text().contains(u'…'));
    QVERIFY(title->text().startsWith(QStringLiteral("01_")));
    QVERIFY(title->text().endsWith(QStringLiteral(".png")));
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
    QVERIFY(title->mapTo(&sheet, QPoint(title->width(), 0)).x() <= sheet.finderButton()->mapTo(&sheet, QPoint()).x());
    QTRY_VERIFY_WITH_TIMEOUT(sheet.isPageLoaded(), 20000);
    shoot(&sheet, "media-preview-sheet-long-name");
    TSN_VERIFY_LAYOUT(&sheet);

    // Wide enough, the whole name shows.
    sheet.resize(1400, sheet.height());
    settleLayouts();
    QCOMPARE(title->text(), name);
}

void ThumbnailsTest::returnClosesTheSheet()
{
    const QString path = m_dir->filePath("01.png");
    QVERIFY(writeImage(path, watch));
    ThumbnailCache cache;
    ScreenshotPreviewSheet sheet({path}, 0, cache, nullptr);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QVERIFY(sheet.closeButton()->isDefault());
    QTest::keyClick(&sheet, Qt::Key_Return);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
}

QTEST_MAIN(ThumbnailsTest)
#include "tst_thumbnails.moc"
