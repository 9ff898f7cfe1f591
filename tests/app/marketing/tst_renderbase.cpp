// The base image of one marketing image: the commands of each layout as recorded, the
// checks that refuse a screenshot before or after the canvas, the work folder that
// never survives, and a few real renders through ImageMagick.
#include "app/marketing/MarketingShotRenderer.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QtConcurrentMap>


using namespace tsn;
using Renderer = MarketingShotRenderer;

// Most checks run without ImageMagick: a RenderRig in RecordOnly mode notes the command lists, and
// the tests compare them with expected ones in which {w}, {f} and {s} stand for the work folder,
// the frames folder and the screenshot. Since no files come out of that, such a rendering is
// expected to end in an error, which recordRendering() absorbs. The real renders use a default rig
// and probe single pixels of the result. Functions ending in _data feed rows to the test of the
// same name, and each test builds its own rig, so no recorded commands or folders carry over.
class RenderBaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phoneCommands();
    void layouts_data();
    void layouts();
    void watchCommands();
    void refusedBeforeAnyCommand_data();
    void refusedBeforeAnyCommand();
    void refusedAfterTheCanvas_data();
    void refusedAfterTheCanvas();
    void unreadableFrameSizeAssumed();
    void failedCommandEndsRenderingAndFolder();
    void rendersOnWorkersAtOnce();
    void realPhone_data();
    void realPhone();
    void realWatch();
    void headlineBelowNeverTouchesThePhone();
};

namespace {

// Order matters: the first colour is the top of the gradient, the second the bottom.
// canvasCommand() holds the same two values as text, so both places change together.
const QList<QColor> baseColours{QColor(0xff, 0x80, 0x00), QColor(0x22, 0x44, 0xaa)};
// The frame that a 1320 × 2868 screenshot selects. Two tests delete or spoil exactly this file, so
// the name must match the one the renderer looks up.
const QString baseFramePhone = QStringLiteral("Apple iPhone 16 Pro Max Black Titanium.png");

// Renders with the recording runner alone: the commands make no files, so the
// rendering ends at reading "base.png".
QList<QStringList> recordRendering(test::RenderRig &rig, const QString &screenshot, bool above)
{
    try {
        Renderer::renderBase(screenshot, baseColours, above, rig.tools());
        qWarning("rendering without ImageMagick did not fail");
        return {};
    } catch (const MarketingRenderError &error) {
        // A different error only warns here; the commands recorded up to that point are still
        // returned, so the caller's comparison shows how far the rendering came.
        if (error.message() != QStringLiteral("Rendern fehlgeschlagen: Basisbild nicht lesbar"))
            qWarning("unexpected error: %s", qPrintable(error.message()));
    }
    // The screenshot's path differs from rig to rig, so it is swapped for {s} to make the lists
    // comparable with fixed text.
    return rig.recordedArguments({{screenshot, QStringLiteral("{s}")}});
}

QString screenshotOf(test::RenderRig &rig, QSize size, const QString &name = QStringLiteral("shot.png"))
{
    const QString path = rig.file(name);
    test::writeFlatScreenshot(path, size);
    return path;
}

QStringList canvasCommand(const QString &size)
{
    return {"-size", size, "gradient:#FF8000-#2244AA", "-depth", "8", "{w}/canvas.png"};
}

// With gravity North the offset counts from the top centre: x = 0 centres the device and y is the
// row of its top edge. A resize such as "1118x" gives the width alone, and the height follows from
// the frame's proportions.
QStringList placementCommand(const QString &resize, const QString &geometry)
{
    return {"{w}/canvas.png", "(",       "{w}/framed.png", "-resize",    resize,         ")", "-gravity",
            "North",          "-geometry", geometry,       "-compose", "over", "-composite", "{w}/base.png"};
}

// Compares channel by channel and ignores alpha. The small default tolerance absorbs rounding from
// scaling and blending; negated calls pass 30, so that a pixel counts as different only when at
// least one channel is clearly off.
bool nearBase(QRgb pixel, QColor colour, int tolerance = 6)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

const QColor screenColour(0x2f, 0x6f, 0xd0);

// The finished image as the run queue makes it, saved into the build folder for a look.
void saveFinished(const QImage &base, const QString &name, bool above)
{
    MarketingConfig config;
    config.textColor = Qt::white;
    config.fontWeightValue = 800;
    config.fontSizeRatio = 0.072;
    config.textAbove = above;
    config.aiLabel = QStringLiteral("Bild mit KI erstellt");
    const QImage image = Renderer::drawHeadline(base, QStringLiteral("Plane deine Reisen in Sekunden"), config);
    QVERIFY(!image.hasAlphaChannel());
    Renderer::writePNG(image, test::buildDir() + QStringLiteral("/marketing-") + name + QStringLiteral(".png"),
                       test::buildDir());
}
const QColor bodyColour(0x1c, 0x1c, 0x1e);

} // namespace

void RenderBaseTest::phoneCommands()
{
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QString shot = screenshotOf(rig, {1320, 2868});
    const QList<QStringList> commands = recordRendering(rig, shot, true);
    const QString frame = QStringLiteral("{f}/") + baseFramePhone;
    // The mask ends up white in the screen opening and black elsewhere. Extracted alpha is black
    // both outside the frame and in the opening; the flood from the corner turns just the outside
    // grey, the threshold lifts grey to white, and negating swaps the two. The one-pixel border
    // joins all outside areas even where the frame touches the image edge, and the shave restores
    // the size. Masking comes before the frame is laid on top, so the screenshot's square corners
    // cannot show outside the device.
    QCOMPARE(commands, (QList<QStringList>{
                           canvasCommand("1320x2868"),
                           {frame, "-alpha", "extract", "-bordercolor", "black", "-border", "1", "-fill", "gray",
                            "-floodfill", "+0+0", "black", "-shave", "1x1", "-threshold", "1%", "-negate",
                            "{w}/mask.png"},
                           {"-size", "1470x3000", "xc:none", "(", "{s}", "-resize", "1320x", ")", "-gravity", "center",
                            "-composite", "{w}/shot.png"},
                           {"{w}/shot.png", "{w}/mask.png", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
                            "{w}/masked.png"},
                           {"{w}/masked.png", frame, "-compose", "over", "-composite", "{w}/framed.png"},
                           placementCommand("1118x", "+0+530"),
                       }));
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::layouts_data()
{
    // Synthetic frames: 6.1-inch iPhone 1350×2760, 13-inch iPad 2308×3000, 11-inch iPad
    // 1908×2620, MacBook 3910×2300.
    QTest::addColumn<QSize>("screenshot");
    QTest::addColumn<bool>("above");
    QTest::addColumn<QString>("frameSize");
    QTest::addColumn<QString>("screenWidth");
    QTest::addColumn<QString>("resize");
    QTest::addColumn<QString>("geometry");

    // Made smaller to end 1.5 % of the height above the band: (0.805 × 2868 − 129) / (3000 / 1470).
    QTest::newRow("6.9-inch iPhone, text below") << QSize(1320, 2868) << false << "1470x3000" << "1320x" << "1068x"
                                                 << "+0+129";
    // Same rule as the row above with this frame: 0.805 × 2622 = 2110.71, less 117 leaves 1993.71
    // rows, and times 1350 / 2760 that is 975.2, cut to 975.
    QTest::newRow("6.1-inch iPhone, text below") << QSize(1206, 2622) << false << "1350x2760" << "1206x" << "975x"
                                                 << "+0+117";
    QTest::newRow("6.1-inch iPhone, text above") << QSize(1206, 2622) << true << "1350x2760" << "1206x" << "1021x"
                                                 << "+0+485";
    // Large band: the device area runs from 26 % to 95 % of the height.
    QTest::newRow("13-inch iPad, text above") << QSize(2048, 2732) << true << "2308x3000" << "2048x" << "1450x"
                                              << "+0+710";
    // With the text below, the numbers fit a device area from 4.5 % to 74 % of the height: 0.045 ×
    // 2732 = 122.9, rounded to 123, and 0.695 × 2732 × 2308 / 3000 = 1460.8, cut to 1460.
    QTest::newRow("13-inch iPad, text below") << QSize(2048, 2732) << false << "2308x3000" << "2048x" << "1460x"
                                              << "+0+123";
    QTest::newRow("11-inch iPad, text above") << QSize(1668, 2388) << true << "1908x2620" << "1668x" << "1199x"
                                              << "+0+621";
    QTest::newRow("Mac, text above") << QSize(2880, 1800) << true << "3910x2300" << "3072x" << "2111x" << "+0+468";
    // A small screenshot is enlarged to the same 3072 columns as a large one, because the opening
    // of the frame has a fixed size. Only the placement follows the canvas: 0.045 × 800 = 36, and
    // 556 × 3910 / 2300 = 945.2.
    QTest::newRow("small Mac, text below") << QSize(1280, 800) << false << "3910x2300" << "3072x" << "945x" << "+0+36";
}

void RenderBaseTest::layouts()
{
    QFETCH(QSize, screenshot);
    QFETCH(bool, above);
    QFETCH(QString, frameSize);
    QFETCH(QString, screenWidth);
    QFETCH(QString, resize);
    QFETCH(QString, geometry);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QList<QStringList> commands = recordRendering(rig, screenshotOf(rig, screenshot), above);
    QVERIFY(rig.leftovers().isEmpty());
    // The canvas takes the screenshot's own size, so the finished image has the dimensions of the
    // slot the screenshot was made for.
    QCOMPARE(commands.first(),
             canvasCommand(QString::number(screenshot.width()) + u'x' + QString::number(screenshot.height())));
    QCOMPARE(commands.last(), placementCommand(resize, geometry));

    if (screenshot.width() > screenshot.height()) {
        // The Mac: one framing command, screenshot at the frame's offset, no mask.
        QCOMPARE(commands.size(), 3);
        // The offset is counted from the top left because the opening is not centred vertically.
        // Across, 419 = (3910 − 3072) / 2; down, a 16:10 screenshot becomes 1920 rows high, and 98
        // is less than half of the 380 rows left over.
        QCOMPARE(commands[1], (QStringList{"-size", frameSize, "xc:none", "(", "{s}", "-resize", screenWidth, ")",
                                           "-gravity", "NorthWest", "-geometry", "+419+98", "-composite",
                                           "{f}/Apple MacBook Pro 16 Space Gray.png", "-compose", "over",
                                           "-composite", "{w}/framed.png"}));
    } else {
        // Phones and tablets: mask, centring, opacity, frame, placement.
        QCOMPARE(commands.size(), 6);
        // The mask command has 18 arguments; its full text is compared in phoneCommands(), so the
        // count suffices here.
        QCOMPARE(commands[1].size(), 18);
        QCOMPARE(commands[2].mid(0, 7), (QStringList{"-size", frameSize, "xc:none", "(", "{s}", "-resize", screenWidth}));
    }
}

void RenderBaseTest::watchCommands()
{
    // avail = 384.03, the 72 % width limit (295) wins over 313, height 361, y 111,
    // corners 16 % of the width.
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QList<QStringList> above = recordRendering(rig, screenshotOf(rig, {410, 502}), true);
    // No frame takes part: the screenshot itself is scaled, given round corners and laid on the
    // canvas. 0.72 × 410 = 295.2 gives the width, 295 × 502 / 410 = 361.2 the height and 0.16 ×
    // 295 = 47.2 the radius. The rectangle ends at 294,360 because its corners are pixel positions
    // counted from 0.
    const QList<QStringList> expected{
        canvasCommand("410x502"),
        {"{s}", "-resize", "295x", "{w}/shot-resized.png"},
        {"-size", "295x361", "xc:black", "-fill", "white", "-draw", "roundrectangle 0,0,294,360,47,47",
         "{w}/round-mask.png"},
        {"{w}/shot-resized.png", "{w}/round-mask.png", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
         "{w}/shot-rounded.png"},
        {"{w}/canvas.png", "(", "{w}/shot-rounded.png", ")", "-gravity", "North", "-geometry", "+0+111", "-compose",
         "over", "-composite", "{w}/base.png"},
    };
    QCOMPARE(above, expected);

    // The recorder keeps adding to its list across renderings, so without this the second one
    // would be counted together with the five commands of the first.
    rig.recorder().clear();
    const QList<QStringList> below = recordRendering(rig, screenshotOf(rig, {410, 502}), false);
    QCOMPARE(below.size(), 5);
    // Index 7 is the value after "-geometry" in the placement command. With the text below, the
    // screenshot moves up from row 111 to row 31.
    QCOMPARE(below.last()[7], QStringLiteral("+0+31"));
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::refusedBeforeAnyCommand_data()
{
    QTest::addColumn<QSize>("size"); // empty: not an image
    QTest::addColumn<bool>("magick");
    QTest::addColumn<QString>("message");

    const QString unsupported = MarketingRenderError::unsupportedSize().message();
    QTest::newRow("1000 × 1000 fits no slot") << QSize(1000, 1000) << true << unsupported;
    QTest::newRow("no ImageMagick") << QSize(1320, 2868) << false << MarketingRenderError::toolMissing().message();
    // A default QSize is invalid, which tells the test to write a text file under the screenshot's
    // name instead of a picture.
    QTest::newRow("screenshot unreadable") << QSize() << true << "Rendern fehlgeschlagen: Screenshot nicht lesbar";
}

void RenderBaseTest::refusedBeforeAnyCommand()
{
    QFETCH(QSize, size);
    QFETCH(bool, magick);
    QFETCH(QString, message);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    if (!magick)
        rig.tools().magickPath.reset();
    QString shot = rig.file(QStringLiteral("shot.png"));
    if (size.isValid()) {
        shot = screenshotOf(rig, size);
    } else {
        QFile file(shot);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no picture") > 0);
    }
    try {
        Renderer::renderBase(shot, baseColours, true, rig.tools());
        QFAIL("not refused");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), message);
    }
    // An empty list shows that the refusal came before the canvas was drawn; the cases of
    // refusedAfterTheCanvas() leave one command behind.
    QVERIFY(rig.recorder().commands().isEmpty());
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::refusedAfterTheCanvas_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("removeFrame");
    QTest::addColumn<int>("kind");
    // This size passes the first size check, unlike 1000 × 1000, and is refused only when a layout
    // is chosen for it. The error kind is compared as an int, which needs no registered type for
    // the data column.
    QTest::newRow("iPhone Duo has no frame and is no watch")
        << QSize(1398, 2034) << false << int(MarketingRenderError::Kind::UnsupportedSize);
    QTest::newRow("frame file missing") << QSize(1320, 2868) << true << int(MarketingRenderError::Kind::FramesMissing);
}

void RenderBaseTest::refusedAfterTheCanvas()
{
    QFETCH(QSize, size);
    QFETCH(bool, removeFrame);
    QFETCH(int, kind);
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    if (removeFrame)
        QVERIFY(QFile::remove(rig.framesDirectory() + u'/' + baseFramePhone));
    try {
        Renderer::renderBase(screenshotOf(rig, size), baseColours, true, rig.tools());
        QFAIL("not refused");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(int(error.kind()), kind);
    }
    // The single command is the canvas. The work folder already exists by then, so the empty
    // leftovers show that it is cleared away on this path too.
    QCOMPARE(rig.recorder().commands().size(), 1);
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::unreadableFrameSizeAssumed()
{
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    QFile frame(rig.framesDirectory() + u'/' + baseFramePhone);
    QVERIFY(frame.open(QIODevice::WriteOnly | QIODevice::Truncate) && frame.write("not a PNG") > 0);
    // Closing flushes the text to disk before the renderer opens the file.
    frame.close();
    const QList<QStringList> commands = recordRendering(rig, screenshotOf(rig, {1320, 2868}), true);
    QCOMPARE(commands.size(), 6);
    // The frame file exists but gives no size, so 1470 × 3000 is assumed and the rendering goes
    // through all six commands instead of being refused.
    QCOMPARE(commands[2].mid(0, 2), (QStringList{"-size", "1470x3000"}));
}

void RenderBaseTest::failedCommandEndsRenderingAndFolder()
{
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    int seen = 0;
    rig.recorder().beforeEach = [&](const QStringList &arguments) {
        // The work folder is ours alone while the commands run.
        const QString folder = QFileInfo(arguments.last()).path();
        QCOMPARE(test::fileMode(folder), 0700);
        QCOMPARE(QFileInfo(folder).path(), rig.temporaryFolder());
        // The third command is the one that centres the screenshot. It counts as recorded although
        // it throws, hence 3 below; the remaining three never start.
        if (++seen == 3)
            throw MarketingRenderError::failed(QStringLiteral("convert: kaputt"));
    };
    try {
        Renderer::renderBase(screenshotOf(rig, {1320, 2868}), baseColours, true, rig.tools());
        QFAIL("no failure");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), QStringLiteral("Rendern fehlgeschlagen: convert: kaputt"));
    }
    QCOMPARE(rig.recorder().commands().size(), 3);
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::rendersOnWorkersAtOnce()
{
    // Eight renderings on pool threads at once, each with its own work folder, sharing
    // the mask cache; the text stage on the same threads.
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly);
    const QString shot = screenshotOf(rig, {1320, 2868});
    MarketingConfig config;
    config.textColor = Qt::white;
    config.aiLabel = QStringLiteral("KI");
    const QList<int> jobs{0, 1, 2, 3, 4, 5, 6, 7};
    // Problems come back as strings and are compared on the main thread, in the order of the jobs.
    // The image for the text stage is left unfilled, since only its size and format are looked at.
    const QList<QString> outcomes = QtConcurrent::blockingMapped(jobs, [&](int job) {
        const QImage text = Renderer::drawHeadline(QImage(QSize(1320, 2868), QImage::Format_RGB32),
                                                   QStringLiteral("Job %1").arg(job), config);
        if (text.hasAlphaChannel() || text.size() != QSize(1320, 2868))
            return QStringLiteral("text stage");
        try {
            // Odd jobs place the text above and even ones below, so both layouts run side by side.
            Renderer::renderBase(shot, baseColours, job % 2, rig.tools());
        } catch (const MarketingRenderError &error) {
            return error.detail();
        }
        return QString();
    });
    // detail() is the reason without the "Rendern fehlgeschlagen: " prefix that message() puts
    // before it.
    QCOMPARE(outcomes, QList<QString>(8, QStringLiteral("Basisbild nicht lesbar")));
    // Six commands for each of eight jobs: every rendering still issues its own mask command here,
    // despite the shared cache.
    QCOMPARE(rig.recorder().commands().size(), 8 * 6);
    QSet<QString> folders;
    for (const QStringList &arguments : rig.recorder().argumentLists())
        folders.insert(QFileInfo(arguments.last()).path());
    // Eight different folders mean that no job could overwrite another's canvas.png or base.png,
    // whose names are the same in each rendering.
    QCOMPARE(folders.size(), 8);
    QVERIFY(rig.leftovers().isEmpty());
}

void RenderBaseTest::realPhone_data()
{
    QTest::addColumn<bool>("above");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::newRow("text above: device at row 530") << true << "shot.png" << 530 << 1118;
    // ImageMagick gives %d (a scene number), [1] (a choice of frame) and a leading - or @ a
    // meaning of their own; here they have to be taken as plain characters of a file name.
    QTest::newRow("text below: device at row 129, a name ImageMagick would misread")
        << false << "-@a%d[1].png" << 129 << 1068;
}

void RenderBaseTest::realPhone()
{
    QFETCH(bool, above);
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(int, width);
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    QImage base;
    try {
        base = Renderer::renderBase(screenshotOf(rig, {1320, 2868}, name), baseColours, above, rig.tools());
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(base.size(), QSize(1320, 2868));
    QVERIFY(!base.hasAlphaChannel());
    QVERIFY(rig.leftovers().isEmpty());

    // The frame's top edge at `top` in the middle column, the gradient above it, the
    // screenshot inside the opening (scale width / 1470).
    QVERIFY(nearBase(base.pixel(660, top + 2), bodyColour));
    QVERIFY(!nearBase(base.pixel(660, top - 2), bodyColour, 30));
    // The middle of the screen in frame pixels: 66 = (3000 − 2868) / 2 rows above the screenshot
    // plus half its height, 1434. For the width 1118 that is 1500 × 1118 / 1470 = 1140 rows below
    // the top edge, so row 1670.
    QVERIFY(nearBase(base.pixel(660, top + int((66 + 1434) * width / 1470.0)), screenColour));
    // The corners of the canvas keep the gradient: orange on top, blue at the bottom.
    QVERIFY(nearBase(base.pixel(5, 0), baseColours[0], 3));
    QVERIFY(nearBase(base.pixel(5, 2867), baseColours[1], 3));
    saveFinished(base, above ? QStringLiteral("phone") : QStringLiteral("phone-below"), above);
}

void RenderBaseTest::realWatch()
{
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    const QImage base = Renderer::renderBase(screenshotOf(rig, {410, 502}), baseColours, true, rig.tools());
    QCOMPARE(base.size(), QSize(410, 502));
    QVERIFY(!base.hasAlphaChannel());
    // 295 × 361 at (57, 111); its corners rounded with radius 47.
    QVERIFY(nearBase(base.pixel(205, 112), screenColour));
    QVERIFY(!nearBase(base.pixel(205, 109), screenColour, 30));
    // Six rows above the lower edge the test screenshot has a light strip, so this pixel shows
    // that its bottom is neither cut off nor upside down.
    QVERIFY(nearBase(base.pixel(205, 111 + 355), QColor(0xf2, 0xf2, 0xf7)));
    // Two pixels in from the corner is still outside the rounding: the arc's centre is at (104,
    // 158), about 64 pixels away, and the radius is 47. Column 104 on the next line is where the
    // straight top edge begins.
    QVERIFY(!nearBase(base.pixel(59, 113), screenColour, 30));
    QVERIFY(nearBase(base.pixel(57 + 47, 113), screenColour));
    QVERIFY(!nearBase(base.pixel(40, 300), screenColour, 30));
    QVERIFY(rig.leftovers().isEmpty());
    saveFinished(base, QStringLiteral("watch"), true);
}

void RenderBaseTest::headlineBelowNeverTouchesThePhone()
{
    // The worst case: under the phone, a headline of four lines at the largest size,
    // shrunk into its band; between the phone's lowest row and the text's first one the
    // gradient shows.
    test::RenderRig rig;
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    const QImage base = Renderer::renderBase(screenshotOf(rig, {1320, 2868}), baseColours, false, rig.tools());
    MarketingConfig config;
    config.textColor = Qt::white;
    config.fontWeightValue = 900;
    config.fontSizeRatio = 0.1;
    config.textAbove = false;
    const QString headline = QStringLiteral("Plane\nReisen\nin\nSekunden");
    // The band is 0.135 × 2868 = 387 rows high, which leaves less than 97 rows for each of the
    // four lines.
    QVERIFY(Renderer::fitHeadline(headline, config, 1320, 0.135 * 2868).fits);
    const QImage finished = Renderer::drawHeadline(base, headline, config);

    const int phoneBottom = test::lowestRowOffGradient(base);
    const int textTop = test::firstChangedRow(base, finished);
    // Checks the measurements first: a phone or text that was not found could otherwise satisfy
    // the comparison below by accident. The phone should end near row 129 + 1068 × 3000 / 1470 =
    // 2308.
    QVERIFY2(phoneBottom > 2000 && textTop > 0, qPrintable(QStringLiteral("%1 %2").arg(phoneBottom).arg(textTop)));
    QVERIFY2(phoneBottom < textTop, qPrintable(QStringLiteral("phone to row %1, text from row %2").arg(phoneBottom).arg(textTop)));
    // 0.82 × 2868 gives row 2351, about 43 rows under the phone's lower edge.
    QVERIFY(textTop >= int(0.82 * 2868)); // in its band
    Renderer::writePNG(finished, test::buildDir() + QStringLiteral("/marketing-phone-below-four-lines.png"),
                       test::buildDir());
}

// Supplies the application object that drawing text with fonts needs. The moc output is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(RenderBaseTest)
#include "tst_renderbase.moc"
