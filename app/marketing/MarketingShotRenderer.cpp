/*
 * Builds marketing images by running ImageMagick commands over files in a work folder and loading
 * the last file as a QImage. A single screenshot gets a gradient canvas, is set into its device
 * frame or given rounded corners, and is placed beside the headline band. A panorama places
 * several tilted devices on one wide canvas, one command after the other. Each command reads what
 * earlier ones wrote, so their order matters. Cutting a wide image into strips is shared by the
 * rendered and the imported panorama. Failures leave as exceptions, and the helpers expect
 * magickPath to have been checked.
 */
#include "app/marketing/MarketingShotRenderer.h"
#include "app/marketing/FrameMaskCache.h"
#include "app/marketing/MagickFiles.h"
#include "app/marketing/MagickRunner.h"
#include "app/marketing/MarketingDesign.h"
#include "app/platform/ToolLocator.h"
#include "core/AppleScreenshotSpec.h"
#include "core/support/Files.h"
#include "core/support/NumberText.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tsn {

namespace {

using Renderer = MarketingShotRenderer;

// Read when a frame image's size cannot be.
constexpr QSize fallbackFrameSize{1470, 3000};

// Read when a panorama's frame image's size cannot be.
constexpr QSize panoramaFallbackFrameSize{1300, 2600};

// "1320x2868": a canvas size.
QString sizeArgument(qint64 width, qint64 height) { return QString::number(width) + u'x' + QString::number(height); }
// "1118x": scales to that width and keeps the proportions.
QString resizeArgument(int width) { return QString::number(width) + u'x'; }
// "+419+98": an offset; a negative value keeps its minus after the plus.
QString geometryArgument(qint64 x, qint64 y) { return u'+' + QString::number(x) + u'+' + QString::number(y); }

// The work file `kind` + `index` + ".png" ("c3.png").
QString numberedFile(const MagickWorkFolder &work, char kind, qsizetype index)
{
    // Adding a char to a QByteArray puts the letter in front: 'c' and 3 give "c3.png". The view
    // handed on below points into `name`, which lives until the call is over.
    const QByteArray name = kind + QByteArray::number(index) + ".png";
    return work.file(QLatin1StringView(name));
}

// The first colour is the upper one: ImageMagick runs such a gradient from top to bottom.
QString gradient(const QString &top, const QString &bottom)
{
    return QStringLiteral("gradient:") + top + u'-' + bottom;
}

// Places the framed device on the canvas and writes "base.png", fitted into the area
// beside the headline band, which it never reaches into. Phones are 84.7 % of the image
// wide and start at a fixed offset: under a headline they run off the canvas's bottom
// edge; over one they are made smaller until they end 1.5 % of the height before it.
// Tablets and the Mac are fitted into their area, centred when its width limits them.
QStringList placementArguments(const QString &type, int width, int height, QSize frame, bool textAbove,
                               const MagickWorkFolder &work)
{
    // Height over width of the frame image. Dividing an available height by it gives the widest
    // device that still fits.
    const double ratio = double(frame.height()) / frame.width();
    // The band's values are fractions of the image height, like the other shares used here, and
    // become pixels only when multiplied by `height`.
    const Renderer::Band band = Renderer::headlineBand(width, height, textAbove);
    int deviceWidth = 0;
    int y = 0;
    if (type.contains(QLatin1StringView("IPAD")) || type == QLatin1StringView("APP_DESKTOP")) {
        const double top = textAbove ? band.height + band.margin + 0.015 : 0.045;
        const double bottom = textAbove ? 0.95 : 1 - band.margin - band.height - 0.015;
        const double available = (bottom - top) * height;
        // The smaller limit wins. With 1800 pixels of height available, a ratio of 1.5 and an
        // image 1000 wide, the height would allow 1200 but the width only 940. The device is then
        // 1410 high and moves down by (1800 − 1410) / 2 = 195.
        deviceWidth = std::min(int(available / ratio), int(width * 0.94));
        const int deviceHeight = int(ratio * deviceWidth);
        // Centred in its area when the width limit makes it shorter than the area.
        y = int(top * height + std::max(0.0, (available - deviceHeight) * 0.5));
    } else {
        // For a 1320x2868 image this gives a width of 1118 and a start at y = 530 under a
        // headline, or 129 with the headline below.
        deviceWidth = int(width * 0.847);
        y = int(height * (textAbove ? 0.185 : 0.045));
        if (!textAbove) {
            const double available = (band.top - 0.015) * height - y;
            // The lower bound of 1 keeps the resize argument valid when the area left above the
            // band is tiny or negative.
            deviceWidth = std::max(1, std::min(deviceWidth, int(available / ratio)));
        }
    }
    // The parentheses confine the resize to the device, leaving the canvas at its full size. With
    // gravity North the offset counts from the middle of the top edge, so x = 0 centres the
    // device.
    return {work.file(QLatin1StringView("canvas.png")),
            QStringLiteral("("),
            work.file(QLatin1StringView("framed.png")),
            QStringLiteral("-resize"),
            resizeArgument(deviceWidth),
            QStringLiteral(")"),
            QStringLiteral("-gravity"),
            QStringLiteral("North"),
            QStringLiteral("-geometry"),
            geometryArgument(0, y),
            QStringLiteral("-compose"),
            QStringLiteral("over"),
            QStringLiteral("-composite"),
            work.file(QLatin1StringView("base.png"))};
}

// The height of the devices' centre line in a panorama: 57 % of the strip's height, moved
// away from the claims' band as far as the most tilted device, zigzag included, needs to
// stay 1.5 % of the height clear of it.
int panoramaCentreHeight(QSize device, double tilt, int stripWidth, int stripHeight, int stagger, bool textAbove)
{
    const double radians = std::abs(tilt) * M_PI / 180;
    // The height of the upright box around a tilted rectangle. A device of 800x1600 at 10 degrees
    // needs about 139 + 1576 = 1715 pixels; at 0 degrees it is just its own height.
    const double tiltedHeight = device.width() * std::abs(std::sin(radians)) + device.height() * std::abs(std::cos(radians));
    const Renderer::Band band = Renderer::headlineBand(stripWidth, stripHeight, textAbove);
    const double gap = 0.015 * stripHeight;
    const double centre = 0.57 * stripHeight;
    // The farthest a device extends from the centre line: half its tilted height plus the shift of
    // the zigzag.
    const double reach = stagger + tiltedHeight / 2;
    if (textAbove)
        return int(std::max(centre, (band.top + band.height) * stripHeight + gap + reach));
    return int(std::min(centre, band.top * stripHeight - gap - reach));
}

// Where one framing writes: the screenshot centred on the frame-sized canvas, the same
// cut to the screen opening, and the frame over it.
struct FramingFiles {
    // Callers fill this by position, in the order the commands write: the first two files are
    // intermediate steps, the last is the result.
    QString shot;
    QString masked;
    QString framed;
};

// The three commands that set `screenshot` into a frame whose screen is centred and cut
// out by `mask`.
void frameCentred(const QString &screenshot, QSize frameSize, int screenWidth, const QString &frame,
                  const QString &mask, const FramingFiles &files, const Renderer::Tools &tools)
{
    // Dereferenced without a check: the public functions throw before they get here if no
    // ImageMagick was found.
    const QString &magick = *tools.magickPath;
    // The transparent canvas has exactly the frame's size, so screenshot, mask and frame lie over
    // each other without any offset in the next two commands.
    tools.runner->run(magick, {QStringLiteral("-size"), sizeArgument(frameSize.width(), frameSize.height()),
                               QStringLiteral("xc:none"), QStringLiteral("("), screenshot, QStringLiteral("-resize"),
                               resizeArgument(screenWidth), QStringLiteral(")"), QStringLiteral("-gravity"),
                               QStringLiteral("center"), QStringLiteral("-composite"), files.shot});
    // Only the screen opening keeps the screenshot.
    tools.runner->run(magick, {files.shot, mask, QStringLiteral("-alpha"), QStringLiteral("off"),
                               QStringLiteral("-compose"), QStringLiteral("CopyOpacity"), QStringLiteral("-composite"),
                               files.masked});
    // The frame comes last so that its bezel covers the edge of the screenshot.
    tools.runner->run(magick, {files.masked, frame, QStringLiteral("-compose"), QStringLiteral("over"),
                               QStringLiteral("-composite"), files.framed});
}

// The screenshot set into its device frame: "framed.png" of the frame image's size.
// Returns that size.
QSize frameScreenshot(const QString &screenshot, const Renderer::DeviceFrame &frame, const MagickWorkFolder &work,
                      const Renderer::Tools &tools)
{
    const QString framePath = QDir(tools.framesDirectory).filePath(frame.frameFile);
    if (!QFileInfo::exists(framePath))
        throw MarketingRenderError::framesMissing();
    // The fallback matters only if the file exists but its size cannot be read. The returned size
    // goes into placementArguments(), which takes the device's proportions from it.
    const QSize size = Renderer::imageSize(framePath).value_or(fallbackFrameSize);
    const QString &magick = *tools.magickPath;
    const QString frameInput = work.input(framePath, QLatin1StringView("frame.png"));
    const QString framed = work.file(QLatin1StringView("framed.png"));

    // Frames with a centred screen need a mask to cut the screenshot to the opening. The other
    // kind is placed by a fixed offset from the top left corner and needs none.
    if (!frame.centeredWithMask) {
        // The Mac: the screenshot at the frame's offset, the frame over it.
        tools.runner->run(magick, {QStringLiteral("-size"), sizeArgument(size.width(), size.height()),
                                   QStringLiteral("xc:none"), QStringLiteral("("), screenshot,
                                   QStringLiteral("-resize"), resizeArgument(frame.screenWidth), QStringLiteral(")"),
                                   QStringLiteral("-gravity"), QStringLiteral("NorthWest"), QStringLiteral("-geometry"),
                                   geometryArgument(frame.offsetX, frame.offsetY), QStringLiteral("-composite"),
                                   frameInput, QStringLiteral("-compose"), QStringLiteral("over"),
                                   QStringLiteral("-composite"), framed});
        return size;
    }

    // The mask is derived from the frame image, not from the screenshot, so it can come from the
    // cache for any screenshot with the same frame.
    const QString mask = work.input(Renderer::frameMask(framePath, work, tools), QLatin1StringView("frame-mask.png"));
    frameCentred(screenshot, size, frame.screenWidth, frameInput, mask,
                 {work.file(QLatin1StringView("shot.png")), work.file(QLatin1StringView("masked.png")), framed}, tools);
    return size;
}

// A watch screenshot, which has no frame: scaled, its corners rounded, placed on the
// canvas into "base.png".
void placeWatch(const QString &screenshot, int width, int height, bool textAbove, const MagickWorkFolder &work,
                const Renderer::Tools &tools)
{
    // 0.7649999999999999 is 1 − 0.035 − 0.2 as computed in doubles.
    const double available = (textAbove ? 0.7649999999999999 : 0.755) * height;
    const double ratio = double(height) / width;
    // Limited by the free height and by 72 % of the width. For 410x502 with the text above, the
    // height would allow 313 and the width 295, so the shot becomes 295x361.
    const int shotWidth = std::max(1, std::min(int(available / ratio), int(width * 0.72)));
    const int shotHeight = int(ratio * shotWidth);
    // With the text above, the top 20 % stay free for it and 3.5 % remain below. Otherwise 4.5 %
    // stay free above and 20 % below, which leaves the factor 0.755 used for the available height.
    const double top = textAbove ? 0.2 : 0.045;
    // Half of the unused height goes above the shot. In the 410x502 example that is 100.4 + 11.5,
    // cut to y = 111.
    const int y = int(top * height + std::max(0.0, (available - shotHeight) * 0.5));

    const QString &magick = *tools.magickPath;
    const QString resized = work.file(QLatin1StringView("shot-resized.png"));
    const QString roundMask = work.file(QLatin1StringView("round-mask.png"));
    const QString rounded = work.file(QLatin1StringView("shot-rounded.png"));
    tools.runner->run(magick, {screenshot, QStringLiteral("-resize"), resizeArgument(shotWidth), resized});

    // Measured again because ImageMagick does its own rounding of the height. The corner mask has
    // to match the scaled file to the pixel.
    const QSize scaled = Renderer::imageSize(resized).value_or(QSize(shotWidth, shotHeight));
    const int radius = int(scaled.width() * 0.16);
    // The coordinates name the last pixel, hence the − 1. The radius is used twice, for the
    // horizontal and the vertical curve; a width of 295 gives 47.
    const QString corners = QStringLiteral("roundrectangle 0,0,%1,%2,%3,%3")
                                .arg(scaled.width() - 1)
                                .arg(scaled.height() - 1)
                                .arg(radius);
    // White inside the rounded rectangle, black outside. The next command takes this brightness as
    // opacity, so the corners become transparent.
    tools.runner->run(magick, {QStringLiteral("-size"), sizeArgument(scaled.width(), scaled.height()),
                               QStringLiteral("xc:black"), QStringLiteral("-fill"), QStringLiteral("white"),
                               QStringLiteral("-draw"), corners, roundMask});
    tools.runner->run(magick, {resized, roundMask, QStringLiteral("-alpha"), QStringLiteral("off"),
                               QStringLiteral("-compose"), QStringLiteral("CopyOpacity"),
                               QStringLiteral("-composite"), rounded});
    tools.runner->run(magick, {work.file(QLatin1StringView("canvas.png")), QStringLiteral("("), rounded,
                               QStringLiteral(")"), QStringLiteral("-gravity"), QStringLiteral("North"),
                               QStringLiteral("-geometry"), geometryArgument(0, y), QStringLiteral("-compose"),
                               QStringLiteral("over"), QStringLiteral("-composite"),
                               work.file(QLatin1StringView("base.png"))});
}

// One file of a panorama: its image until encoded into the work folder (or why that
// failed), its target, and the temporary file beside the target that takes its bytes
// before the rename.
struct StagedFile {
    // A file moves through the fields in order: image, staged, beside, target. A non-empty
    // `beside` means that a temporary file still lies next to the target and must be removed if
    // something fails.
    QImage image;
    QString staged;
    QString target;
    QString beside;
    std::optional<MarketingRenderError> failure;
};

// Cuts and encodes every file into `work`, then, unless cancelled, puts them all beside
// their targets before the first one replaces its target.
bool placePanoramaFiles(const QImage &wide, int stripWidth, int stripHeight, const QStringList &stripPaths,
                        const std::optional<QString> &markedPath, const QString &insideFolder,
                        const MagickWorkFolder &work, const CancelToken &cancel)
{
    // Works in stages: cut, encode, check the targets, write the temporary files, rename. Anything
    // that fails before the renames leaves the existing targets as they were. Returns false only
    // when cancelled.
    QList<StagedFile> files;
    if (markedPath) {
        files.append({Renderer::drawSeamMarkers(wide, stripWidth, int(stripPaths.size())),
                      work.file(QLatin1StringView("wide-marked.png")), *markedPath, {}, {}});
    }
    for (qsizetype n = 0; n < stripPaths.size(); ++n) {
        // Strips lie side by side without a gap: at a width of 1320 the third one, n = 2, starts
        // at x = 2640.
        const QRect rect(QPoint(int(n * stripWidth), 0), QSize(stripWidth, stripHeight));
        // Never a strip padded out beyond the image: each must be exactly the slot.
        const QImage strip = wide.rect().contains(rect) ? wide.copy(rect) : QImage();
        if (strip.isNull())
            throw MarketingRenderError::failed(QStringLiteral("Streifen ") + QString::number(n + 1)
                                               + QStringLiteral(" fehlgeschlagen"));
        const QByteArray name = "strip-" + QByteArray::number(n + 1) + ".png";
        files.append({strip, work.file(QLatin1StringView(name)), stripPaths[n], {}, {}});
    }
    // Encoding takes longer than everything else here; the files are independent.
    QtConcurrent::blockingMap(files, [folder = work.path()](StagedFile &file) {
        // The error is stored rather than allowed out of the worker, because Qt would not pass on
        // a foreign exception type as it is. It is thrown again below in the calling thread.
        try {
            Renderer::writePNG(file.image, file.staged, folder);
        } catch (const MarketingRenderError &error) {
            file.failure = error;
        }
        // Releases the pixels as soon as the file is encoded, so that a long panorama does not
        // keep every strip in memory.
        file.image = QImage();
    });
    for (const StagedFile &file : std::as_const(files)) {
        if (file.failure)
            throw *file.failure;
    }
    // The last point at which cancelling has an effect. Up to here only the work folder was
    // written to; from here on the set is carried through, so a cancellation cannot leave old and
    // new strips mixed.
    if (cancel.isCancelled())
        return false;

    // The temporary files lie beside the targets, so that each rename is atomic even when
    // the work folder is on another file system.
    const auto removeBeside = [&files] {
        for (const StagedFile &file : std::as_const(files)) {
            if (!file.beside.isEmpty())
                QFile::remove(file.beside);
        }
    };
    // All targets are checked before the first byte is written outside the work folder, so one bad
    // path stops the whole set.
    for (const StagedFile &file : std::as_const(files)) {
        if (!isInsideFolder(file.target, insideFolder))
            throw MarketingRenderError::failed(QStringLiteral("PNG-Ziel (%1)").arg(outsideFolderReason(insideFolder)));
    }
    if (markedPath)
        createFolder(QFileInfo(*markedPath).absolutePath(), nullptr, insideFolder);
    // Every file must be complete beside its target before any rename starts. If reading or
    // writing one fails, those already written are removed again.
    for (StagedFile &file : files) {
        const std::optional<QByteArray> bytes = readFile(file.staged, FileKind::Image);
        std::optional<QString> beside = bytes ? writeTemporaryFile(file.target, *bytes) : std::nullopt;
        if (!beside) {
            removeBeside();
            throw MarketingRenderError::failed(QStringLiteral("PNG-Ziel"));
        }
        file.beside = *beside;
    }
    for (StagedFile &file : files) {
        // std::rename replaces an existing target in one step on POSIX systems, whereas
        // QFile::rename refuses if the target exists. When one fails, the files not yet renamed
        // are removed; those renamed before stay in place.
        if (std::rename(QFile::encodeName(file.beside).constData(), QFile::encodeName(file.target).constData()) != 0) {
            removeBeside();
            throw MarketingRenderError::failed(QStringLiteral("PNG-Export"));
        }
        // Emptied so that removeBeside() does not look for a file that has already become its
        // target.
        file.beside.clear();
    }
    return true;
}

} // namespace

// Built on the first call and shared by the whole process. The path to ImageMagick is looked up
// only then, so a later installation is noticed after a restart. `tools` points to the two other
// statics, which is why they are declared before it.
const MarketingShotRenderer::Tools &MarketingShotRenderer::Tools::standard()
{
    static ProcessMagickRunner runner;
    static FrameMaskCache masks(FrameMaskCache::standardFolder());
    static const Tools tools{findMagick(ToolLocator()), standardFramesDirectory(), QDir::tempPath(), &runner,
                             &masks};
    return tools;
}

// Prefers `magick`, the command of ImageMagick 7, and falls back to `convert`, its name in version
// 6. Without either the result is empty and the rendering functions throw.
std::optional<QString> MarketingShotRenderer::findMagick(const ToolLocator &locator)
{
    if (auto magick = locator.find(QStringLiteral("magick"),
                                   {QStringLiteral("/opt/homebrew/bin/magick"), QStringLiteral("/usr/local/bin/magick"),
                                    QStringLiteral("/opt/local/bin/magick")}))
        return magick;
    return locator.find(QStringLiteral("convert"), {QStringLiteral("/usr/bin/convert")});
}

QString MarketingShotRenderer::standardFramesDirectory()
{
    return QDir::home().filePath(QStringLiteral(".fastlane/frameit/latest"));
}

// Returns the frame whose image file is absent. Nothing comes back both when the file is there and
// when the display type has no frame in the table.
std::optional<MarketingShotRenderer::DeviceFrame> MarketingShotRenderer::missingFrame(const QString &displayType,
                                                                                     const Tools &tools)
{
    const std::optional<DeviceFrame> frame = deviceFrame(displayType);
    if (!frame || QFileInfo::exists(QDir(tools.framesDirectory).filePath(frame->frameFile)))
        return std::nullopt;
    return frame;
}

// Looks the type up by exact name; types not listed, such as watches, give nothing. A row holds
// the file name, the width of the screen inside the frame image, the offset, whether the screen is
// centred and masked, and the device name. The offset counts only for unmasked frames: the Mac's
// screen is 3072 wide and starts at 419, 98.
std::optional<MarketingShotRenderer::DeviceFrame> MarketingShotRenderer::deviceFrame(const QString &displayType)
{
    static const QList<std::pair<QString, DeviceFrame>> table{
        {QStringLiteral("APP_IPHONE_67"),
         {QStringLiteral("Apple iPhone 16 Pro Max Black Titanium.png"), 1320, 0, 0, true,
          QStringLiteral("iPhone 16 Pro Max")}},
        {QStringLiteral("APP_IPHONE_61"),
         {QStringLiteral("Apple iPhone 16 Pro Black Titanium.png"), 1206, 0, 0, true, QStringLiteral("iPhone 16 Pro")}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_129"),
         {QStringLiteral("Apple iPad Pro (12.9-inch) (4th generation) Space Gray.png"), 2048, 0, 0, true,
          QStringLiteral("iPad Pro (12.9-inch)")}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_11"),
         {QStringLiteral("Apple iPad Pro (11-inch) Space Gray.png"), 1668, 0, 0, true,
          QStringLiteral("iPad Pro (11-inch)")}},
        {QStringLiteral("APP_DESKTOP"),
         {QStringLiteral("Apple MacBook Pro 16 Space Gray.png"), 3072, 419, 98, false, QStringLiteral("MacBook Pro 16")}},
    };
    for (const auto &[type, frame] : table) {
        if (type == displayType)
            return frame;
    }
    return std::nullopt;
}

// Returns only the arguments that draw the background; the caller appends the output path. Fewer
// than two colours give the built-in blue gradient, and colours after the third are ignored.
QStringList MarketingShotRenderer::gradientArguments(int width, int height, const QList<QColor> &colors)
{
    QStringList arguments;
    if (colors.size() < 2) {
        arguments = {QStringLiteral("-size"), sizeArgument(width, height), QStringLiteral("gradient:#8fc7f2-#2b6fb0")};
    } else if (colors.size() == 2) {
        arguments = {QStringLiteral("-size"), sizeArgument(width, height),
                     gradient(hexString(colors[0]), hexString(colors[1]))};
    } else {
        // The lower half takes the remainder, so odd heights add up: 2869 becomes 1434 and 1435.
        // Both halves meet in the middle colour, which hides the joint.
        const int upper = height / 2;
        const QString middle = hexString(colors[1]);
        arguments = {QStringLiteral("("), QStringLiteral("-size"), sizeArgument(width, upper),
                     gradient(hexString(colors[0]), middle), QStringLiteral(")"), QStringLiteral("("),
                     QStringLiteral("-size"), sizeArgument(width, height - upper), gradient(middle, hexString(colors[2])),
                     QStringLiteral(")"), QStringLiteral("-append")};
    }
    // ImageMagick makes gradients with 16 bits per channel, which every later command
    // would carry along; the image ends in 8 bits anyway.
    arguments << QStringLiteral("-depth") << QStringLiteral("8");
    return arguments;
}

// Asks the reader for the size without decoding the pixels, which keeps it cheap for large
// screenshots. An unreadable file and an empty size both give nothing, so callers can divide by
// the result.
std::optional<QSize> MarketingShotRenderer::imageSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

// A symbolic link is removed itself and not followed; otherwise the contents of the folder it
// points to would be deleted.
void MarketingShotRenderer::removeTemporaryFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

QString MarketingShotRenderer::frameMask(const QString &framePath, const MagickWorkFolder &work, const Tools &tools)
{
    return tools.masks->mask(framePath, work, *tools.magickPath, *tools.runner);
}

// Runs the stages in a fixed order: canvas.png, then the framed device or rounded watch, then
// base.png, which is loaded and returned without transparency. The headline is not drawn here;
// `textAbove` only decides which side stays free for it.
QImage MarketingShotRenderer::renderBase(const QString &screenshotPath, const QList<QColor> &gradientColors,
                                         bool textAbove, const Tools &tools)
{
    if (!tools.magickPath)
        throw RenderError::toolMissing();
    const std::optional<QSize> size = imageSize(screenshotPath);
    if (!size)
        throw RenderError::failed(QStringLiteral("Screenshot nicht lesbar"));
    // The pixel size alone determines the device type, so a screenshot of any size the
    // specification does not know is rejected before a command runs.
    const std::optional<AppleScreenshotSpec::Slot> slot = AppleScreenshotSpec::slot(size->width(), size->height());
    if (!slot)
        throw RenderError::unsupportedSize();
    const QString &type = slot->ascType;
    const int width = size->width();
    const int height = size->height();

    const MagickWorkFolder work(tools.temporaryFolder, QStringLiteral("tsn-mkt-"));
    const QString screenshot = work.input(screenshotPath, QLatin1StringView("screenshot.png"));
    tools.runner->run(*tools.magickPath,
                      gradientArguments(width, height, gradientColors) << work.file(QLatin1StringView("canvas.png")));

    if (const std::optional<DeviceFrame> frame = deviceFrame(type)) {
        const QSize frameSize = frameScreenshot(screenshot, *frame, work, tools);
        tools.runner->run(*tools.magickPath, placementArguments(type, width, height, frameSize, textAbove, work));
    } else if (type.contains(QLatin1StringView("WATCH"))) {
        placeWatch(screenshot, width, height, textAbove, work, tools);
    } else {
        // Reached by sizes that are known as a slot but have neither a frame in the table nor a
        // watch type.
        throw RenderError::unsupportedSize();
    }

    const QImage base(work.file(QLatin1StringView("base.png")));
    if (base.isNull())
        throw RenderError::failed(QStringLiteral("Basisbild nicht lesbar"));
    return opaqueCopy(base);
}

// Draws the background once, then adds the devices from left to right and finally the claims. Each
// strip slot holds at most one device, at its middle.
QImage MarketingShotRenderer::renderPanorama(const QStringList &screenshots, const QString &displayType, int slotWidth,
                                             int slotHeight, int stripCount, double tilt,
                                             const QList<QColor> &gradientColors, const QStringList &claims,
                                             const MarketingConfig &config, const Tools &tools)
{
    if (stripCount < 1)
        throw RenderError::failed(QStringLiteral("Slice-Anzahl passt nicht"));
    if (!tools.magickPath)
        throw RenderError::toolMissing();
    // The devices are placed by their centre, which only frames with a centred screen give.
    const std::optional<DeviceFrame> frame = deviceFrame(displayType);
    if (!frame || !frame->centeredWithMask)
        throw RenderError::unsupportedSize();
    const QString framePath = QDir(tools.framesDirectory).filePath(frame->frameFile);
    if (!QFileInfo::exists(framePath))
        throw RenderError::framesMissing();

    const QString &magick = *tools.magickPath;
    const MagickWorkFolder work(tools.temporaryFolder, QStringLiteral("tsn-pano-"));
    // The canvas advances through numbered files: c0.png is the plain gradient, c1.png has the
    // first device, and so on. `canvas` always names the latest one, which with no screenshots is
    // the gradient itself.
    QString canvas = numberedFile(work, 'c', 0);
    tools.runner->run(magick, gradientArguments(int(qint64(slotWidth) * stripCount), slotHeight, gradientColors)
                                  << canvas);
    const QString mask = work.input(frameMask(framePath, work, tools), QLatin1StringView("frame-mask.png"));
    const QString frameInput = work.input(framePath, QLatin1StringView("frame.png"));

    const QSize frameSize = imageSize(framePath).value_or(panoramaFallbackFrameSize);
    // With slots of 1320x2868 and a frame of 1300x2600, the device becomes 844x1688 and the zigzag
    // shift 86.
    const int deviceWidth = int(0.64 * slotWidth);
    const int deviceHeight = int(qint64(deviceWidth) * frameSize.height() / frameSize.width());
    const int stagger = int(0.03 * slotHeight);
    // Screenshots beyond the number of strips are left out; strips beyond the number of
    // screenshots show only the background.
    const qsizetype devices = std::min<qsizetype>(stripCount, screenshots.size());
    const int centreHeight = panoramaCentreHeight(QSize(deviceWidth, deviceHeight), devices >= 2 ? tilt : 0.0,
                                                  slotWidth, slotHeight, stagger, config.textAbove);
    // The middle index, from which the angles are measured. Three devices give 1, so a tilt of 8
    // turns them by −8, 0 and 8 degrees. With two it is 0.5, and the division below is done only
    // from two devices on, so it never divides by zero.
    const double centre = (devices - 1) * 0.5;

    for (qsizetype i = 0; i < devices; ++i) {
        const QByteArray inputName = "input-" + QByteArray::number(i) + ".png";
        const QString screenshot = work.input(screenshots[i], QLatin1StringView(inputName));
        const QString framed = numberedFile(work, 'f', i);
        frameCentred(screenshot, frameSize, frame->screenWidth, frameInput, mask,
                     {numberedFile(work, 's', i), numberedFile(work, 'm', i), framed}, tools);

        // From −tilt at the left to +tilt at the right; a single device stands upright.
        const double angle = devices >= 2 ? (double(i) - centre) / centre * tilt : 0.0;
        const QString rotated = numberedFile(work, 'r', i);
        // Rotating enlarges the image to the box around the tilted device. The background set to
        // none keeps the new corners transparent, so they do not cover the neighbours.
        tools.runner->run(magick, {framed, QStringLiteral("-resize"), resizeArgument(deviceWidth),
                                   QStringLiteral("-background"), QStringLiteral("none"), QStringLiteral("-rotate"),
                                   swiftDoubleText(angle), rotated});

        // The rotated size is needed, not the device's own, because the position below is worked
        // out from the middle of the enlarged image.
        const QSize size = imageSize(rotated).value_or(QSize(deviceWidth, deviceHeight));
        // Centres the device in its slot: for i = 1, slots of 1320 and a rotated width of 1000, x
        // is 1320 + 660 − 500 = 1480. A device wider than its slot reaches into the neighbouring
        // ones, and x may be negative for the first.
        const qint64 x = i * slotWidth + slotWidth / 2 - size.width() / 2;
        // Devices with an even index sit lower by the shift, those with an odd one higher.
        // panoramaCentreHeight() has already allowed for this shift.
        const qint64 y = centreHeight + (i % 2 == 0 ? stagger : -stagger) - size.height() / 2;
        const QString next = numberedFile(work, 'c', i + 1);
        tools.runner->run(magick, {canvas, rotated, QStringLiteral("-geometry"), geometryArgument(x, y),
                                   QStringLiteral("-compose"), QStringLiteral("over"), QStringLiteral("-composite"),
                                   next});
        canvas = next;
    }

    const QImage wide(canvas);
    if (wide.isNull())
        throw RenderError::failed(QStringLiteral("Panorama-Basis nicht lesbar"));
    return opaqueCopy(drawClaims(wide, claims, slotWidth, config));
}

// Writes an image that is already rendered, so it starts no ImageMagick command itself and takes
// only the temporary folder from `tools`. The result is false when cancelled.
bool MarketingShotRenderer::writePanoramaFiles(const QImage &wide, int stripWidth, int stripHeight,
                                               const QStringList &stripPaths, const std::optional<QString> &markedPath,
                                               const QString &insideFolder, const CancelToken &cancel,
                                               const Tools &tools)
{
    const MagickWorkFolder work(tools.temporaryFolder, QStringLiteral("tsn-pano-"));
    return placePanoramaFiles(wide, stripWidth, stripHeight, stripPaths, markedPath, insideFolder, work, cancel);
}

// Imports a finished wide image: scales it to the exact size of all strips together, then cuts and
// writes it like a rendered panorama.
bool MarketingShotRenderer::sliceWideImage(const QString &sourcePath, int stripWidth, int stripHeight, int count,
                                           const QStringList &stripPaths, const std::optional<QString> &markedPath,
                                           const QString &insideFolder, const CancelToken &cancel, const Tools &tools)
{
    // The cutting step counts the paths, while the width is computed from `count`. The two must
    // agree or the strips would not cover the image exactly.
    if (count < 1 || count != stripPaths.size())
        throw RenderError::failed(QStringLiteral("Slice-Anzahl passt nicht"));
    if (!tools.magickPath)
        throw RenderError::toolMissing();

    const MagickWorkFolder work(tools.temporaryFolder, QStringLiteral("tsn-pano-import-"));
    const QString widePath = work.file(QLatin1StringView("wide.png"));
    // "!" takes the size as given, whatever the source's proportions.
    tools.runner->run(*tools.magickPath,
                      {work.input(sourcePath, QLatin1StringView("source.png")), QStringLiteral("-resize"),
                       sizeArgument(qint64(stripWidth) * count, stripHeight) + u'!', widePath});
    // Whatever the source was (16 bits, an alpha channel even where opaque), the strips
    // are cut from 8-bit RGB.
    const QImage wide = opaqueCopy(QImage(widePath));
    // Catches an unreadable result here, so that it is reported as such and not as a failed first
    // strip.
    if (wide.isNull())
        throw RenderError::failed(QStringLiteral("Panorama nicht lesbar"));
    return placePanoramaFiles(wide, stripWidth, stripHeight, stripPaths, markedPath, insideFolder, work, cancel);
}

} // namespace tsn
