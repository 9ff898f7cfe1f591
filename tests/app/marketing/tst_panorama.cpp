// Panoramas: the commands of the wide image as recorded, the checks that refuse one, the
// claims and seam markers drawn on plain images, the strips placed all together or not
// at all, and real renders and cuts through ImageMagick.
#include "app/marketing/MarketingShotRenderer.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

using namespace tsn;
using Renderer = MarketingShotRenderer;

// Checks how the wide image is rendered, marked and cut, on two levels. With a runner that only
// records ImageMagick commands, the tests compare exact arguments, refusals and cleanup; with the
// real tool they probe pixels and PNG headers. Claims and seam markers are drawn straight onto
// plain images, with no commands involved. Tests that need files or tools build their own
// RenderRig, so they share only the constants and helpers below. The expected numbers follow from
// the slot size and the layout ratios, so a changed ratio in the renderer has to be carried
// through several tests here.
class PanoramaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoStripCommands();
    // Qt Test pairs the slots by name: a slot ending in _data fills a table, then its partner runs
    // once per row. Each QFETCH must use the name and type of a column declared there.
    void devices_data();
    void devices();
    void refusedBeforeAnyCommand_data();
    void refusedBeforeAnyCommand();
    void failedCommandEndsRenderAndFolder();
    void claims_data();
    void claims();
    void emptyClaimsReturnTheImage();
    void seamMarkers_data();
    void seamMarkers();
    void placement_data();
    void placement();
    void sliceRefusals_data();
    void sliceRefusals();
    void sliceReal_data();
    void sliceReal();
    void realRender_data();
    void realRender();
    void claimsBelowNeverTouchTheDevices();
};

namespace {

// Gradient from top to bottom. The recorded canvas command spells the same two values as
// "#FF8000-#2244AA", so both places change together.
const QList<QColor> colours{QColor(0xff, 0x80, 0x00), QColor(0x22, 0x44, 0xaa)};
// The fill that changed() compares against. seamMarkers() repeats the three channel values when it
// works out its blended colours, so they have to change together.
const QColor background(0x20, 0x40, 0x80);
// Enough for tests that never decode the screenshots: 12 / 26 is about the proportion of a 1320 ×
// 2868 slot, and writing such files costs next to nothing.
const QSize small(12, 26);
// The frame file the commands for APP_IPHONE_67 are expected to name. Tests also overwrite or
// delete it by this name in the rig's frames directory.
const QString framePhone = QStringLiteral("Apple iPhone 16 Pro Max Black Titanium.png");
// Screenshot i is filled with entry i modulo 3. realRender() looks up entry i directly, so
// rendering more than three strips there needs more colours first.
const QList<QColor> screenColours{QColor(0x2f, 0x6f, 0xd0), QColor(0xd0, 0x3f, 0x5f), QColor(0x3f, 0xb0, 0x5f)};

// The one configuration used by all tests; only the side on which the claims stand varies. With
// false the claims go to the band at the bottom, and the devices have to make room for them.
MarketingConfig claimConfig(bool above = true)
{
    MarketingConfig config;
    config.gradientColors = colours;
    config.textColor = Qt::white;
    config.fontWeightValue = 800;
    config.fontSizeRatio = 0.072;
    config.textAbove = above;
    return config;
}

QImage plain(QSize size)
{
    // Format_RGB32 has no alpha channel, so a result with one would show that the drawing code
    // changed the format.
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

// Vertical blocks of the given colours, equally wide.
QImage blocks(QSize size, const QList<QColor> &colours)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const qsizetype count = colours.size();
    // Integer division places the blocks, and one extra column each closes rounding gaps; the next
    // block paints over the surplus and the image edge clips the last. At 250 wide with three
    // colours, blocks start at 0, 83 and 166 and are 84 wide. At 300 they start at 0, 100 and 200,
    // exactly on the cuts placement() expects.
    for (qsizetype i = 0; i < count; ++i)
        painter.fillRect(QRect(int(size.width() * i / count), 0, int(size.width() / count) + 1, size.height()),
                         colours[i]);
    return image;
}

// Screenshots of the slot size; only real renders need them that large, the recording
// runner never reads them.
QStringList screenshots(test::RenderRig &rig, int count, QSize size = {1320, 2868})
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << rig.file(QStringLiteral("shot-%1.png").arg(i));
        test::writeFlatScreenshot(paths.last(), size, screenColours[i % screenColours.size()]);
    }
    return paths;
}

// The placeholders of screenshot i: "{s0}", "{s1}" …
QHash<QString, QString> shotNames(const QStringList &paths)
{
    // Keyed by the full path, because the rig replaces paths found in the recorded arguments. The
    // temporary paths differ between runs, the placeholders do not.
    QHash<QString, QString> names;
    for (qsizetype i = 0; i < paths.size(); ++i)
        names.insert(paths[i], QStringLiteral("{s%1}").arg(i));
    return names;
}

// Renders with the recording runner alone: the commands make no files, so the render
// ends at reading the last canvas.
QList<QStringList> recordPanorama(test::RenderRig &rig, const QStringList &shots, int strips, double tilt = 12)
{
    try {
        // The tilt and strip count come from the caller, the claims are left empty. Every
        // recording test goes through the 1320 × 2868 slot, which the expected offsets depend on.
        Renderer::renderPanorama(shots, QStringLiteral("APP_IPHONE_67"), 1320, 2868, strips, tilt, colours, {},
                                 claimConfig(), rig.tools());
        // QFAIL and QVERIFY contain a plain return and cannot be used in a function with a result,
        // so an unexpected course is reported as a warning here.
        qWarning("rendering without ImageMagick did not fail");
    } catch (const MarketingRenderError &error) {
        // This error comes after all commands have been issued, when the finished canvas is to be
        // loaded. An earlier error would mean that the recorded list is cut short, hence the
        // comparison of the exact text.
        if (error.message() != QStringLiteral("Rendern fehlgeschlagen: Panorama-Basis nicht lesbar"))
            qWarning("unexpected error: %s", qPrintable(error.message()));
    }
    return rig.recordedArguments(shotNames(shots));
}

// The commands of the panorama devices: per device the angle after "-rotate" and the
// offset after "-geometry".
std::pair<QStringList, QStringList> anglesAndOffsets(const QList<QStringList> &commands)
{
    // The two lists stay in step because each device contributes one "-rotate" and one "-geometry"
    // command, while the canvas and mask commands contain neither. Entry i of both lists therefore
    // belongs to device i.
    QStringList angles;
    QStringList offsets;
    for (const QStringList &arguments : commands) {
        if (const qsizetype at = arguments.indexOf(QStringLiteral("-rotate")); at >= 0)
            angles << arguments[at + 1];
        if (const qsizetype at = arguments.indexOf(QStringLiteral("-geometry")); at >= 0)
            offsets << arguments[at + 1];
    }
    return {angles, offsets};
}

// Compares channel by channel, with the tolerance included and alpha ignored; a tolerance of 0
// asks for the exact colour. Scaling and blending shift values slightly, which is what the default
// of 6 allows for.
bool near(QRgb pixel, QColor colour, int tolerance = 6)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// The rectangle of pixels in `area` that differ from the plain background.
QRect changed(const QImage &image, QRect area)
{
    return test::changedArea(image, background, area);
}

// Creates missing parent folders and replaces what was there. It returns nothing because QVERIFY
// needs a void function.
void plantFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
}

// A file that is missing or cannot be opened gives an empty array, just like an empty file.
// Comparing with the planted "old 1" therefore fails in all these cases.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void PanoramaTest::twoStripCommands()
{
    // Slot 1320 × 2868: devices 844 wide (1722 high from the 1470 × 3000 frame), centred
    // at height 1634, stagger 86; device 0 lower, device 1 higher.
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QList<QStringList> commands = recordPanorama(rig, screenshots(rig, 2, small), 2);
    const QString frame = QStringLiteral("{f}/") + framePhone;
    // The five steps of a device: fit the screenshot into a canvas of the frame's size, cut it to
    // the screen with the mask, lay the frame over it, shrink and tilt, put it on the panorama.
    // The last step reads canvas c0 for device 0 and writes c1, which device 1 reads in turn, so
    // the devices have to come in order.
    auto device = [&](int i, const QString &angle, const QString &offset) {
        const QString n = QString::number(i);
        return QList<QStringList>{
            {"-size", "1470x3000", "xc:none", "(", "{s" + n + "}", "-resize", "1320x", ")", "-gravity", "center",
             "-composite", "{w}/s" + n + ".png"},
            {"{w}/s" + n + ".png", "{w}/mask.png", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
             "{w}/m" + n + ".png"},
            {"{w}/m" + n + ".png", frame, "-compose", "over", "-composite", "{w}/f" + n + ".png"},
            {"{w}/f" + n + ".png", "-resize", "844x", "-background", "none", "-rotate", angle, "{w}/r" + n + ".png"},
            {"{w}/c" + n + ".png", "{w}/r" + n + ".png", "-geometry", offset, "-compose", "over", "-composite",
             "{w}/c" + QString::number(i + 1) + ".png"},
        };
    };
    // The mask is found from the frame's transparency. A black border joins the transparent
    // outside into one area, the flood fill from the corner turns it gray, and the threshold makes
    // gray white. Only the enclosed screen opening is still black, and negating leaves it as the
    // one white area. Without the border, an outside split up by the frame touching the image edge
    // would be filled only in part.
    QList<QStringList> expected{
        {"-size", "2640x2868", "gradient:#FF8000-#2244AA", "-depth", "8", "{w}/c0.png"},
        {frame, "-alpha", "extract", "-bordercolor", "black", "-border", "1", "-fill", "gray", "-floodfill", "+0+0",
         "black", "-shave", "1x1", "-threshold", "1%", "-negate", "{w}/mask.png"},
    };
    // y = 1634 ± 86 − 1722 / 2; x = i × 1320 + 660 − 422.
    expected << device(0, "-12.0", "+238+859") << device(1, "12.0", "+1558+687");
    QCOMPARE(commands, expected);
    // The last argument is the output file. These two checks use the unreplaced arguments, since
    // the comparison above only sees the folder as "{w}".
    QCOMPARE(QFileInfo(rig.recorder().argumentLists().first().last()).fileName(), QStringLiteral("c0.png"));
    QVERIFY(QFileInfo(rig.recorder().argumentLists().first().last()).path().contains(QStringLiteral("/tsn-pano-")));
    QVERIFY(rig.leftovers().isEmpty());
}

// The number of devices is the smaller of screenshots and strips, while the canvas is always
// strips × 1320 wide. Angles run evenly from −tilt to +tilt over the devices drawn, not over the
// strips.
void PanoramaTest::devices_data()
{
    QTest::addColumn<int>("shots");
    QTest::addColumn<int>("strips");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<bool>("frameUnreadable");
    QTest::addColumn<QString>("canvas");
    QTest::addColumn<QStringList>("angles");
    QTest::addColumn<QStringList>("offsets");

    // Device 1 has the offset +1558+687 here while upright, and the same one in the two-strip rows
    // while tilted by 12°: the offset is reckoned from the untilted device.
    QTest::newRow("three: the middle one upright and raised")
        << 3 << 3 << 12.0 << false << "3960x2868" << QStringList{"-12.0", "0.0", "12.0"}
        << QStringList{"+238+859", "+1558+687", "+2878+859"};
    QTest::newRow("four strips, two screenshots: the last two background only")
        << 2 << 4 << 12.0 << false << "5280x2868" << QStringList{"-12.0", "12.0"}
        << QStringList{"+238+859", "+1558+687"};
    QTest::newRow("two strips, three screenshots: the third left out")
        << 3 << 2 << 12.0 << false << "2640x2868" << QStringList{"-12.0", "12.0"}
        << QStringList{"+238+859", "+1558+687"};
    // Five devices make four steps of 15 / 4 = 3.75 degrees from −7.5 to 7.5. Even devices stand
    // at 859 and odd ones at 687; each x is 1320 more than the last.
    QTest::newRow("five with a fractional tilt")
        << 5 << 5 << 7.5 << false << "6600x2868" << QStringList{"-7.5", "-3.75", "0.0", "3.75", "7.5"}
        << QStringList{"+238+859", "+1558+687", "+2878+859", "+4198+687", "+5518+859"};
    // With a single device there is no span to divide, so the angle is 0 whatever the tilt.
    QTest::newRow("one device stands upright") << 1 << 1 << 12.0 << false << "1320x2868" << QStringList{"0.0"}
                                               << QStringList{"+238+859"};
    QTest::newRow("no screenshots: the gradient alone") << 0 << 2 << 12.0 << false << "2640x2868" << QStringList{}
                                                        << QStringList{};
    // 1300 × 2600 assumed: devices 1688 high.
    QTest::newRow("frame size unreadable") << 2 << 2 << 12.0 << true << "2640x2868" << QStringList{"-12.0", "12.0"}
                                           << QStringList{"+238+876", "+1558+704"};
}

void PanoramaTest::devices()
{
    QFETCH(int, shots);
    QFETCH(int, strips);
    QFETCH(double, tilt);
    QFETCH(bool, frameUnreadable);
    QFETCH(QString, canvas);
    QFETCH(QStringList, angles);
    QFETCH(QStringList, offsets);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    // The file still exists but holds no image, so the render goes on with an assumed size. A
    // missing file is refused instead, as refusedBeforeAnyCommand() checks.
    if (frameUnreadable)
        plantFile(rig.framesDirectory() + u'/' + framePhone, "not a PNG");
    const QList<QStringList> commands = recordPanorama(rig, screenshots(rig, shots, small), strips, tilt);
    QCOMPARE(commands.first()[1], canvas);
    const auto [gotAngles, gotOffsets] = anglesAndOffsets(commands);
    QCOMPARE(gotAngles, angles);
    QCOMPARE(gotOffsets, offsets);
    // Two commands prepare canvas and mask, then five follow per device. Without screenshots the
    // mask command is still issued, so the count is 2.
    QCOMPARE(commands.size(), 2 + 5 * angles.size());
    // The third command is the first one of device 0; its canvas shows which frame size was taken.
    if (frameUnreadable)
        QCOMPARE(commands[2].mid(0, 2), (QStringList{"-size", "1300x2600"}));
    QVERIFY(rig.leftovers().isEmpty());
}

void PanoramaTest::refusedBeforeAnyCommand_data()
{
    QTest::addColumn<int>("strips");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("magick");
    QTest::addColumn<bool>("removeFrame");
    QTest::addColumn<QString>("message");

    // Texts of the named errors come from the error class itself, so rewording them does not break
    // the rows. The text about the strip count is spelled out instead.
    const QString unsupported = MarketingRenderError::unsupportedSize().message();
    QTest::newRow("no strips") << 0 << "APP_IPHONE_67" << true << false
                               << "Rendern fehlgeschlagen: Slice-Anzahl passt nicht";
    // Both faults at once pin the order of the checks: the strip count is looked at before the
    // tool.
    QTest::newRow("no strips comes before no ImageMagick")
        << -1 << "APP_IPHONE_67" << false << false << "Rendern fehlgeschlagen: Slice-Anzahl passt nicht";
    QTest::newRow("no ImageMagick") << 2 << "APP_IPHONE_67" << false << false
                                    << MarketingRenderError::toolMissing().message();
    QTest::newRow("the Mac: its screen is not centred") << 2 << "APP_DESKTOP" << true << false << unsupported;
    QTest::newRow("a watch has no frame") << 2 << "APP_WATCH_ULTRA" << true << false << unsupported;
    QTest::newRow("unknown type") << 2 << "" << true << false << unsupported;
    QTest::newRow("frame file missing") << 2 << "APP_IPHONE_67" << true << true
                                        << MarketingRenderError::framesMissing().message();
}

void PanoramaTest::refusedBeforeAnyCommand()
{
    QFETCH(int, strips);
    QFETCH(QString, type);
    QFETCH(bool, magick);
    QFETCH(bool, removeFrame);
    QFETCH(QString, message);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    if (!magick)
        rig.tools().magickPath.reset();
    // The rig provides the frame file, so it has to be removed before the call. QVERIFY also makes
    // sure that it was there under this name.
    if (removeFrame)
        QVERIFY(QFile::remove(rig.framesDirectory() + u'/' + framePhone));
    try {
        Renderer::renderPanorama(screenshots(rig, 2, small), type, 1320, 2868, strips, 12, colours, {}, claimConfig(),
                                 rig.tools());
        QFAIL("not refused");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), message);
    }
    // The recorder stays empty only if the refusal comes before the first command, and the
    // leftovers show that no work folder stays behind.
    QVERIFY(rig.recorder().commands().isEmpty());
    QVERIFY(rig.leftovers().isEmpty());
}

void PanoramaTest::failedCommandEndsRenderAndFolder()
{
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    int seen = 0;
    // Runs before each command. Every command writes into the render's folder as its last
    // argument, so the folder's mode can be checked while it exists: open to its owner alone.
    rig.recorder().beforeEach = [&](const QStringList &arguments) {
        const QString folder = QFileInfo(arguments.last()).path();
        QCOMPARE(test::fileMode(folder), 0700);
        // A full render of three devices takes 2 + 5 × 3 = 17 commands. The sixth is the shrinking
        // and tilting of device 0, so the folder already belongs to a render well under way when
        // the error is thrown.
        if (++seen == 6)
            throw MarketingRenderError::failed(QStringLiteral("convert: kaputt"));
    };
    try {
        Renderer::renderPanorama(screenshots(rig, 3, small), QStringLiteral("APP_IPHONE_67"), 1320, 2868, 3, 12, colours, {},
                                 claimConfig(), rig.tools());
        QFAIL("no failure");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), QStringLiteral("Rendern fehlgeschlagen: convert: kaputt"));
    }
    // The failing command is counted too. A seventh would mean that the render went on after the
    // error.
    QCOMPARE(rig.recorder().commands().size(), 6);
    QVERIFY(rig.leftovers().isEmpty());
}

void PanoramaTest::claims_data()
{
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<bool>("above");
    QTest::addColumn<double>("bandTop"); // fractions of the height
    QTest::addColumn<double>("bandHeight");

    // In rows: 0.045 × 2868 = 129 down to 0.18 × 2868 = 516. Below, the band runs from 0.82 × 2868
    // = 2352 to 2739. The nearly square slot gets 150 to 669 of its 2732 rows.
    QTest::newRow("1320 × 2868, above: 0.045 and 0.135") << QSize(1320, 2868) << true << 0.045 << 0.135;
    QTest::newRow("1320 × 2868, below") << QSize(1320, 2868) << false << 0.82 << 0.135;
    QTest::newRow("2048 × 2732, nearly square and large: 0.055 and 0.19") << QSize(2048, 2732) << true << 0.055
                                                                           << 0.19;
}

void PanoramaTest::claims()
{
    // Three strips, the middle claim empty: each claim in its own strip's band, centred
    // between side margins of 8 %, the middle strip untouched.
    QFETCH(QSize, strip);
    QFETCH(bool, above);
    QFETCH(double, bandTop);
    QFETCH(double, bandHeight);
    const int w = strip.width();
    const int h = strip.height();
    const QImage image = Renderer::drawClaims(plain({3 * w, h}), {QStringLiteral("Plane Reisen"), QString(),
                                              QStringLiteral("Teile sie")}, w, claimConfig(above));
    QCOMPARE(image.size(), QSize(3 * w, h));
    QVERIFY(!image.hasAlphaChannel());
    // Checked over the full height, so a neighbouring claim that runs over its own strip would be
    // noticed as well.
    QVERIFY(changed(image, QRect(w, 0, w, h)).isNull());
    for (const int j : {0, 2}) {
        const QRect ink = changed(image, QRect(j * w, 0, w, h));
        QVERIFY(!ink.isNull());
        const double top = bandTop * h;
        const double bottom = top + bandHeight * h;
        QVERIFY2(ink.top() >= top && ink.bottom() <= bottom,
                 qPrintable(QStringLiteral("strip %1: rows %2–%3").arg(j).arg(ink.top()).arg(ink.bottom())));
        // Measured is the ink, not the line box. Neither text has letters reaching below the
        // baseline, so the ink need not sit at the exact middle; 30 rows allow for that.
        QVERIFY2(std::abs((ink.top() + ink.bottom()) / 2.0 - (top + bottom) / 2) < 30, "not centred in the band");
        // For strip 0 at 1320 wide the margin is 105.6, so ink may lie from column 105 to 1215.
        // One pixel of slack covers antialiasing and rounding.
        QVERIFY(ink.left() >= j * w + 0.08 * w - 1 && ink.right() <= (j + 1) * w - 0.08 * w + 1);
        // Compares the free space left of the ink with that on its right; the 1 is there because
        // right() is the last column inside the rectangle.
        QVERIFY(std::abs((ink.left() - j * w) - ((j + 1) * w - 1 - ink.right())) <= 8);
    }
}

void PanoramaTest::emptyClaimsReturnTheImage()
{
    const QImage image = plain({2640, 2868});
    // Copies of a QImage keep the same cacheKey until one is modified. Equal keys therefore prove
    // that the very same bitmap came back, which comparing pixels could not.
    QCOMPARE(Renderer::drawClaims(image, {}, 1320, claimConfig()).cacheKey(), image.cacheKey());
    QCOMPARE(Renderer::drawClaims(image, {QString(), QString()}, 1320, claimConfig()).cacheKey(), image.cacheKey());
    // A claim of spaces is drawn: a new bitmap without visible ink.
    const QImage spaces = Renderer::drawClaims(image, {QStringLiteral("  "), QString()}, 1320, claimConfig());
    QVERIFY(spaces.cacheKey() != image.cacheKey());
    QVERIFY(changed(spaces, spaces.rect()).isNull());
}

// Probed columns lie fully inside their zone. Columns that an edge of the band crosses, such as
// 1307 or 1339, are blended and left out.
void PanoramaTest::seamMarkers_data()
{
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("dark");  // columns inside the band
    QTest::addColumn<QList<int>>("light"); // columns inside the edge lines
    QTest::addColumn<QList<int>>("untouched"); // columns left as they were

    // Band 39.6 from 1300.2 to 1339.8; edges 7.128: 1300.2–1307.328 and 1332.672–1339.8.
    QTest::newRow("1320: band 39.6, edges 7.128")
        << 1320 << 2 << QList<int>{1308, 1320, 1331} << QList<int>{1301, 1306, 1333, 1338}
        << QList<int>{660, 1299, 1340, 1980};
    // max(12, 24) = 24 from 388 to 412, edges max(4.32, 3) = 4.32; a second cut at 800.
    QTest::newRow("400: band at least 24, three strips")
        << 400 << 3 << QList<int>{393, 400, 406, 800} << QList<int>{388, 391, 408, 411, 788, 811}
        << QList<int>{200, 386, 413, 600, 786, 813, 1000};
    // The list of untouched columns is not read for this row, since the test ends after comparing
    // the cache keys.
    QTest::newRow("one strip: no seam") << 1320 << 1 << QList<int>{} << QList<int>{} << QList<int>{1320};
}

void PanoramaTest::seamMarkers()
{
    QFETCH(int, stripWidth);
    QFETCH(int, count);
    QFETCH(QList<int>, dark);
    QFETCH(QList<int>, light);
    QFETCH(QList<int>, untouched);
    // At least two strips wide even for a count of 1, so column stripWidth lies inside the image
    // and a marker drawn by mistake would have a place to appear.
    const QImage image = plain({stripWidth * std::max(count, 2), 200});
    const QImage marked = Renderer::drawSeamMarkers(image, stripWidth, count);
    if (count < 2) {
        QCOMPARE(marked.cacheKey(), image.cacheKey());
        return;
    }
    QVERIFY(!marked.hasAlphaChannel());
    QCOMPARE(marked.size(), image.size());
    // Black at 0.55 over the background; white at 0.95 over that.
    const QColor shaded(qRound(0x20 * 0.45), qRound(0x40 * 0.45), qRound(0x80 * 0.45));
    const QColor edge(qRound(255 * 0.95 + shaded.red() * 0.05), qRound(255 * 0.95 + shaded.green() * 0.05),
                      qRound(255 * 0.95 + shaded.blue() * 0.05));
    // First, middle and last row: the markers run over the full height.
    for (const int y : {0, 100, 199}) {
        for (const int x : dark)
            QVERIFY2(near(marked.pixel(x, y), shaded, 2), qPrintable(describe(marked.pixel(x, y))));
        for (const int x : light)
            QVERIFY2(near(marked.pixel(x, y), edge, 2), qPrintable(describe(marked.pixel(x, y))));
        for (const int x : untouched)
            QCOMPARE(marked.pixel(x, y), image.pixel(x, y));
    }
    // The image given stays as it was.
    QCOMPARE(image.pixel(stripWidth, 0), background.rgb());
}

void PanoramaTest::placement_data()
{
    QTest::addColumn<int>("wideWidth");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("thirdFolderMissing");
    QTest::addColumn<QString>("error"); // empty: none

    QTest::newRow("three strips and the marked copy placed") << 300 << false << false << "";
    QTest::newRow("cancelled: nothing placed") << 300 << true << false << "";
    // Strip 3 covers columns 200 to 299, but the image ends at column 249. The first two cuts
    // would succeed, so files placed one by one would already be replaced.
    QTest::newRow("third strip outside the image: nothing placed")
        << 250 << false << false << "Rendern fehlgeschlagen: Streifen 3 fehlgeschlagen";
    // Unlike the folder of a strip, the folder of the marked copy is created when needed: the
    // successful row never makes "panoramas/new" beforehand.
    QTest::newRow("third strip's folder missing: the first two keep their old files")
        << 300 << false << true << "Rendern fehlgeschlagen: PNG-Ziel";
}

void PanoramaTest::placement()
{
    // A panorama rendered again over an earlier one: its strips and marked copy are
    // replaced all together or not at all.
    QFETCH(int, wideWidth);
    QFETCH(bool, cancelled);
    QFETCH(bool, thirdFolderMissing);
    QFETCH(QString, error);
    // The runner only records, and the list of commands is expected to stay empty: cutting,
    // marking and writing work without ImageMagick.
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QString out = rig.file(QStringLiteral("out"));
    const QStringList strips{out + "/screens/p-1-store.png", out + "/screens/p-2-store.png",
                             out + "/screens/more/p-3-store.png"};
    const QString marked = out + QStringLiteral("/panoramas/new/p.png");
    plantFile(strips[0], "old 1");
    plantFile(strips[1], "old 2");
    if (!thirdFolderMissing)
        QVERIFY(QDir().mkpath(out + "/screens/more"));

    const QList<QColor> stripColours{Qt::red, Qt::green, Qt::blue};
    const QImage wide = blocks({wideWidth, 50}, stripColours);
    CancelToken cancel;
    if (cancelled)
        cancel.cancel();
    // Stays false when the call throws, so cancelled and failed rows share the same checks below.
    // A cancelled call returns false and throws nothing.
    bool placed = false;
    try {
        placed = Renderer::writePanoramaFiles(wide, 100, 50, strips, marked, rig.home(), cancel, rig.tools());
        QVERIFY(error.isEmpty());
    } catch (const MarketingRenderError &thrown) {
        QCOMPARE(thrown.message(), error);
    }
    QVERIFY(rig.leftovers().isEmpty());
    QVERIFY(rig.recorder().commands().isEmpty());

    if (!placed) {
        QCOMPARE(bytesOf(strips[0]), QByteArray("old 1"));
        QCOMPARE(bytesOf(strips[1]), QByteArray("old 2"));
        // The whole tree is listed, so a new third strip, a marked copy or a temporary file left
        // next to the targets would all show up.
        QCOMPARE(test::filesBelow(out), (QStringList{"screens/p-1-store.png", "screens/p-2-store.png"}));
        return;
    }
    QVERIFY(error.isEmpty() && !cancelled);
    QCOMPARE(test::filesBelow(out), (QStringList{"panoramas/new/p.png", "screens/more/p-3-store.png",
                                                 "screens/p-1-store.png", "screens/p-2-store.png"}));
    for (int n = 0; n < 3; ++n) {
        QImageReader reader(strips[n]);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage strip = reader.read();
        QCOMPARE(strip.size(), QSize(100, 50));
        QVERIFY(!strip.hasAlphaChannel());
        // First and last pixel with tolerance 0: a cut shifted by one column would pick up the
        // neighbouring colour. At 100 wide the marker would cover columns 88 to 112, so these
        // probes also show that the strips are cut without markers.
        QVERIFY(near(strip.pixel(0, 0), stripColours[n], 0) && near(strip.pixel(99, 49), stripColours[n], 0));
    }
    const QImage markedCopy(marked);
    QCOMPARE(markedCopy.size(), QSize(300, 50));
    // At the first cut, green under 0.55 black drops from 255 to about 115, well beyond the
    // tolerance of 60. Column 50 lies outside every marker and keeps its exact red.
    QVERIFY(!near(markedCopy.pixel(100, 25), Qt::green, 60));
    QVERIFY(near(markedCopy.pixel(50, 25), Qt::red, 0));
}

void PanoramaTest::sliceRefusals_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("paths");
    QTest::addColumn<bool>("magick");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("commands");

    // Shared by the rows where the number of paths differs from the count and where the count is
    // 0, even though no paths are given then either.
    const QString mismatch = QStringLiteral("Rendern fehlgeschlagen: Slice-Anzahl passt nicht");
    QTest::newRow("three strips, four paths") << 3 << 4 << true << mismatch << 0;
    QTest::newRow("no strips") << 0 << 0 << true << mismatch << 0;
    QTest::newRow("no ImageMagick") << 3 << 3 << false << MarketingRenderError::toolMissing().message() << 0;
    // The recording runner issues the stretching but writes no file, so reading the result fails.
    // This is the one row in which a command is expected.
    QTest::newRow("stretched image unreadable") << 3 << 3 << true
                                                << "Rendern fehlgeschlagen: Panorama nicht lesbar" << 1;
}

void PanoramaTest::sliceRefusals()
{
    QFETCH(int, count);
    QFETCH(int, paths);
    QFETCH(bool, magick);
    QFETCH(QString, message);
    QFETCH(int, commands);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    if (!magick)
        rig.tools().magickPath.reset();
    const QString source = rig.file(QStringLiteral("wide [edited].png"));
    QVERIFY(blocks(small, colours).save(source));
    QStringList strips;
    for (int n = 1; n <= paths; ++n)
        strips << rig.file(QStringLiteral("strip-%1.png").arg(n));
    try {
        // No marked copy is asked for, hence std::nullopt. The target size is 3 × 1320 = 3960
        // wide, and the "!" in the command stretches to exactly that without keeping the
        // proportions.
        Renderer::sliceWideImage(source, 1320, 2868, count, strips, std::nullopt, rig.home(), {}, rig.tools());
        QFAIL("not refused");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(rig.recorder().commands().size(), commands);
    if (commands > 0) {
        // The name ImageMagick would read as a pattern goes in as a link.
        QCOMPARE(rig.recordedArguments(), (QList<QStringList>{{"{w}/source.png", "-resize", "3960x2868!",
                                                               "{w}/wide.png"}}));
        QVERIFY(rig.recorder().argumentLists().first().last().contains(QStringLiteral("/tsn-pano-import-")));
    }
    for (const QString &strip : std::as_const(strips))
        QVERIFY(!QFileInfo::exists(strip));
    QVERIFY(rig.leftovers().isEmpty());
}

void PanoramaTest::sliceReal_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<QList<QColor>>("stripColours");
    QTest::addColumn<QImage::Format>("format"); // as the source is stored

    QTest::newRow("3960 × 2868 into three strips") << QSize(3960, 2868) << QSize(1320, 2868)
                                                   << QList<QColor>{Qt::red, Qt::green, Qt::blue} << QImage::Format_RGB32;
    // Stretched from 2000 × 1000 to 2412 × 2622, so the border between the colours moves from
    // column 1000 to 1206, right onto the cut.
    QTest::newRow("2000 × 1000 stretched to two 1206 × 2622 strips")
        << QSize(2000, 1000) << QSize(1206, 2622) << QList<QColor>{Qt::red, Qt::blue} << QImage::Format_RGB32;
    // Edited elsewhere and saved with 16 bits, or with an alpha channel that is opaque
    // everywhere: the strips are still what the store takes.
    QTest::newRow("16 bits with opaque alpha") << QSize(2412, 2622) << QSize(1206, 2622)
                                               << QList<QColor>{Qt::red, Qt::blue} << QImage::Format_RGBA64;
    QTest::newRow("8 bits with opaque alpha") << QSize(2412, 2622) << QSize(1206, 2622)
                                              << QList<QColor>{Qt::green, Qt::blue} << QImage::Format_ARGB32;
    QTest::newRow("16 bits without alpha") << QSize(2412, 2622) << QSize(1206, 2622)
                                           << QList<QColor>{Qt::red, Qt::green} << QImage::Format_RGBX64;
}

void PanoramaTest::sliceReal()
{
    QFETCH(QSize, source);
    QFETCH(QSize, strip);
    QFETCH(QList<QColor>, stripColours);
    QFETCH(QImage::Format, format);
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    const QString sourcePath = rig.file(QStringLiteral("edited.png"));
    QVERIFY(blocks(source, stripColours).convertToFormat(format).save(sourcePath));
    // The source is stored as the row says, so that the strips' depth is not Qt's doing.
    const bool sixteen = format == QImage::Format_RGBA64 || format == QImage::Format_RGBX64;
    // Reads the header of the file itself rather than the loaded image. If Qt had already saved 8
    // bits, the check of the strips' depth below would prove nothing for the 16-bit rows.
    QCOMPARE(test::pngHeader(sourcePath)->bitDepth, sixteen ? 16 : 8);
    QStringList strips;
    for (qsizetype n = 1; n <= stripColours.size(); ++n) {
        strips << rig.file(QStringLiteral("screens/panorama-ab-%1-store.png").arg(n));
        // The strips exist already, so the call also has to replace files. The folder for the
        // marked copy is left out on purpose, as only that one is created.
        plantFile(strips.last(), "old");
    }
    const QString marked = rig.file(QStringLiteral("tessarinstudio/panoramas/panorama-ab.png"));
    try {
        QVERIFY(Renderer::sliceWideImage(sourcePath, strip.width(), strip.height(), int(stripColours.size()), strips,
                                         marked, rig.home(), {}, rig.tools()));
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
    QVERIFY(rig.leftovers().isEmpty());
    for (qsizetype n = 0; n < strips.size(); ++n) {
        const std::optional<test::PngHeader> header = test::pngHeader(strips[n]);
        QVERIFY(header);
        QCOMPARE(header->size, strip);
        QCOMPARE(header->bitDepth, 8);
        // PNG stores an alpha channel as part of its colour type, so type 2 rules out even a fully
        // opaque one.
        QCOMPARE(header->colourType, 2); // RGB without alpha
        const QImage image(strips[n]);
        // Edges a few pixels in, away from the blur of the stretching at the block borders.
        for (const QPoint probe : {QPoint(4, 4), QPoint(strip.width() / 2, strip.height() / 2),
                                   QPoint(strip.width() - 5, strip.height() - 5)})
            QVERIFY2(near(image.pixel(probe), stripColours[n], 8), qPrintable(describe(image.pixel(probe))));
    }
    const QImage markedCopy(marked);
    QCOMPARE(markedCopy.size(), QSize(strip.width() * int(stripColours.size()), strip.height()));
    QCOMPARE(test::pngHeader(marked)->colourType, 2);
    QVERIFY(qRed(markedCopy.pixel(strip.width() + 10, 100)) < 150);
}

void PanoramaTest::realRender_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("claims");
    QTest::addColumn<QSize>("slot");
    // The layout goes by the slot's proportions: one render at the store's size, the
    // other at half of it, where ImageMagick takes a quarter of the time.
    QTest::newRow("two strips") << 2 << QStringList{} << QSize(1320, 2868);
    QTest::newRow("three strips with claims, half size")
        << 3 << QStringList{"Plane deine Reisen", "Alles an einem Ort", "Teile sie mit Freunden"} << QSize(660, 1434);
}

void PanoramaTest::realRender()
{
    QFETCH(int, count);
    QFETCH(QStringList, claims);
    QFETCH(QSize, slot);
    const int w = slot.width();
    const int h = slot.height();
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    QImage wide;
    try {
        wide = Renderer::renderPanorama(screenshots(rig, count, slot), QStringLiteral("APP_IPHONE_67"), w, h, count, 12,
                                        colours, claims, claimConfig(), rig.tools());
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(wide.size(), QSize(w * count, h));
    QVERIFY(!wide.hasAlphaChannel());
    QVERIFY(rig.leftovers().isEmpty());

    // Each device's screen at its centre: 0.57 of the height + 0.03 for even, − 0.03 for
    // odd ones (1634 ± 86 at the store's size); the gradient at the top corners, between
    // the devices and in the claim band.
    const int centreHeight = int(0.57 * h);
    const int stagger = int(0.03 * h);
    for (int i = 0; i < count; ++i) {
        const QPoint centre(i * w + w / 2, centreHeight + (i % 2 ? -stagger : stagger));
        QVERIFY2(near(wide.pixel(centre), screenColours[i], 8), qPrintable(describe(wide.pixel(centre))));
    }
    QVERIFY(near(wide.pixel(2, 0), colours[0], 3));
    QVERIFY(near(wide.pixel(w * count - 3, h - 1), colours[1], 3));
    // The first seam lies between devices 0 and 1, so the dark grey (28, 28, 30) must not show up
    // there; the gradient is expected to.
    QVERIFY(!near(wide.pixel(w, centreHeight), QColor(0x1c, 0x1c, 0x1e), 30));

    const QString name = QStringLiteral("panorama-%1").arg(count);
    QStringList strips;
    for (int n = 1; n <= count; ++n)
        strips << rig.file(QStringLiteral("%1-%2-store.png").arg(name).arg(n));
    const QString marked = rig.file(name + QStringLiteral(".png"));
    QVERIFY(Renderer::writePanoramaFiles(wide, w, h, strips, marked, rig.home(), {}, rig.tools()));
    // For a look.
    QFile::remove(test::buildDir() + u'/' + name + QStringLiteral(".png"));
    // QFile::copy does not overwrite, so without the removal before it the build folder would keep
    // the picture of an earlier run.
    QFile::copy(marked, test::buildDir() + u'/' + name + QStringLiteral(".png"));
    for (int n = 0; n < count; ++n) {
        const QImage strip(strips[n]);
        QCOMPARE(strip.size(), slot);
        QVERIFY(!strip.hasAlphaChannel());
        // The point (700, 1600) of the large slot, scaled: at half size it is (350, 800).
        // Multiplying before dividing keeps the integer result from becoming 0.
        const QPoint inside(w * 700 / 1320, h * 1600 / 2868);
        // Exact equality, since cutting must not alter pixels. Strip n begins at column n × w of
        // the wide image.
        QCOMPARE(strip.pixel(inside), wide.pixel(inside + QPoint(n * w, 0)));
    }
    QCOMPARE(QImage(marked).size(), wide.size());
    QVERIFY(rig.leftovers().isEmpty());
}

void PanoramaTest::claimsBelowNeverTouchTheDevices()
{
    // Tilted devices over claims of four lines: the row of devices rises until its lowest
    // corner ends above the claims' band. Half the store's size, for speed.
    const int w = 660;
    const int h = 1434;
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    const MarketingConfig config = claimConfig(false);
    QImage wide;
    try {
        // Rendered without claims but with the configuration that puts them below, so the devices
        // take their raised position while nothing hides their lower end. The claims are drawn
        // afterwards on the result.
        wide = Renderer::renderPanorama(screenshots(rig, 3, {w, h}), QStringLiteral("APP_IPHONE_67"), w, h, 3, 12,
                                        colours, {}, config, rig.tools());
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
    // The line breaks are part of the texts, so each claim has four lines whatever the font's
    // width, which makes the block about as high as it gets.
    const QStringList claims{"Plane\ndeine\nReisen\nschnell", "Alles\nan\neinem\nOrt", "Teile\nsie\nmit\nFreunden"};
    const QImage withClaims = Renderer::drawClaims(wide, claims, w, config);
    // The first value is measured on the render alone, the second by comparing the image with and
    // without claims. Neither measurement can mistake a device for text.
    const int devicesBottom = test::lowestRowOffGradient(wide);
    const int claimsTop = test::firstChangedRow(wide, withClaims);
    // The lower bound h / 2 = 717 makes sure that devices were found at all; a picture of bare
    // gradient must not pass as "no overlap".
    QVERIFY2(devicesBottom > h / 2 && devicesBottom < claimsTop,
             qPrintable(QStringLiteral("devices to row %1, claims from row %2").arg(devicesBottom).arg(claimsTop)));
    // The band begins at 0.82 × 1434, cut off to row 1175. Text starting higher would have left
    // its band even if it missed the devices.
    QVERIFY(claimsTop >= int(0.82 * h));
    Renderer::writePNG(withClaims, test::buildDir() + QStringLiteral("/panorama-claims-below.png"), test::buildDir());
}

// Provides main() with the Qt application object that drawing text needs. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PanoramaTest)
#include "tst_panorama.moc"
