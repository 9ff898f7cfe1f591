#include "app/marketing/MarketingShotRenderer.h"
#include "app/marketing/FrameMaskCache.h"
#include "app/marketing/MagickFiles.h"
#include "app/marketing/MagickRunner.h"
#include "app/marketing/MarketingDesign.h"
#include "app/platform/ToolLocator.h"
#include "core/AppleScreenshotSpec.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

using Renderer = MarketingShotRenderer;

// Read when a frame image's size cannot be.
constexpr QSize fallbackFrameSize{1470, 3000};

// "1320x2868": a canvas size.
QString sizeArgument(int width, int height) { return QString::number(width) + u'x' + QString::number(height); }
// "1118x": scales to that width and keeps the proportions.
QString resizeArgument(int width) { return QString::number(width) + u'x'; }
// "+419+98": an offset; a negative value keeps its minus after the plus.
QString geometryArgument(int x, int y) { return u'+' + QString::number(x) + u'+' + QString::number(y); }

QString gradient(const QString &top, const QString &bottom)
{
    return QStringLiteral("gradient:") + top + u'-' + bottom;
}

// Places the framed device on the canvas and writes "base.png": phones at a fixed
// width and offset, tablets and the Mac fitted into the area beside the headline band.
QStringList placementArguments(const QString &type, int width, int height, QSize frame, bool textAbove,
                               const MagickWorkFolder &work)
{
    const double ratio = double(frame.height()) / frame.width();
    int deviceWidth = 0;
    int y = 0;
    if (type.contains(QLatin1StringView("IPAD")) || type == QLatin1StringView("APP_DESKTOP")) {
        const Renderer::Band band = Renderer::headlineBand(width, height, textAbove);
        const double top = textAbove ? band.height + band.margin + 0.015 : 0.045;
        const double bottom = textAbove ? 0.95 : 1 - band.margin - band.height - 0.015;
        const double available = (bottom - top) * height;
        deviceWidth = std::min(int(available / ratio), int(width * 0.94));
        const int deviceHeight = int(ratio * deviceWidth);
        // Centred in its area when the width limit makes it shorter than the area.
        y = int(top * height + std::max(0.0, (available - deviceHeight) * 0.5));
    } else {
        // Phones keep their width; what reaches below the canvas is cut off.
        deviceWidth = int(width * 0.847);
        y = int(height * (textAbove ? 0.185 : 0.045));
    }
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

// The screenshot set into its device frame: "framed.png" of the frame image's size.
// Returns that size.
QSize frameScreenshot(const QString &screenshot, const Renderer::DeviceFrame &frame, const MagickWorkFolder &work,
                      const Renderer::Tools &tools)
{
    const QString framePath = QDir(tools.framesDirectory).filePath(frame.frameFile);
    if (!QFileInfo::exists(framePath))
        throw MarketingRenderError::framesMissing();
    const QSize size = Renderer::imageSize(framePath).value_or(fallbackFrameSize);
    const QString &magick = *tools.magickPath;
    const QString frameInput = work.input(framePath, QLatin1StringView("frame.png"));
    const QString framed = work.file(QLatin1StringView("framed.png"));
    const QStringList scaledOnCanvas{QStringLiteral("-size"), sizeArgument(size.width(), size.height()),
                                     QStringLiteral("xc:none"), QStringLiteral("("),
                                     screenshot, QStringLiteral("-resize"),
                                     resizeArgument(frame.screenWidth), QStringLiteral(")")};

    if (!frame.centeredWithMask) {
        // The Mac: the screenshot at the frame's offset, the frame over it.
        tools.runner->run(magick, scaledOnCanvas
                                      + QStringList{QStringLiteral("-gravity"), QStringLiteral("NorthWest"),
                                                    QStringLiteral("-geometry"),
                                                    geometryArgument(frame.offsetX, frame.offsetY),
                                                    QStringLiteral("-composite"), frameInput,
                                                    QStringLiteral("-compose"), QStringLiteral("over"),
                                                    QStringLiteral("-composite"), framed});
        return size;
    }

    const QString mask = Renderer::frameMask(framePath, work, tools);
    const QString shot = work.file(QLatin1StringView("shot.png"));
    const QString masked = work.file(QLatin1StringView("masked.png"));
    tools.runner->run(magick, scaledOnCanvas
                                  + QStringList{QStringLiteral("-gravity"), QStringLiteral("center"),
                                                QStringLiteral("-composite"), shot});
    // Only the screen opening keeps the screenshot.
    tools.runner->run(magick, {shot, work.input(mask, QLatin1StringView("frame-mask.png")), QStringLiteral("-alpha"),
                               QStringLiteral("off"), QStringLiteral("-compose"), QStringLiteral("CopyOpacity"),
                               QStringLiteral("-composite"), masked});
    tools.runner->run(magick, {masked, frameInput, QStringLiteral("-compose"), QStringLiteral("over"),
                               QStringLiteral("-composite"), framed});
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
    const int shotWidth = std::max(1, std::min(int(available / ratio), int(width * 0.72)));
    const int shotHeight = int(ratio * shotWidth);
    const double top = textAbove ? 0.2 : 0.045;
    const int y = int(top * height + std::max(0.0, (available - shotHeight) * 0.5));

    const QString &magick = *tools.magickPath;
    const QString resized = work.file(QLatin1StringView("shot-resized.png"));
    const QString roundMask = work.file(QLatin1StringView("round-mask.png"));
    const QString rounded = work.file(QLatin1StringView("shot-rounded.png"));
    tools.runner->run(magick, {screenshot, QStringLiteral("-resize"), resizeArgument(shotWidth), resized});

    const QSize scaled = Renderer::imageSize(resized).value_or(QSize(shotWidth, shotHeight));
    const int radius = int(scaled.width() * 0.16);
    const QString corners = QStringLiteral("roundrectangle 0,0,%1,%2,%3,%3")
                                .arg(scaled.width() - 1)
                                .arg(scaled.height() - 1)
                                .arg(radius);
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

} // namespace

const MarketingShotRenderer::Tools &MarketingShotRenderer::Tools::standard()
{
    static ProcessMagickRunner runner;
    static FrameMaskCache masks(FrameMaskCache::standardFolder());
    static const Tools tools{findMagick(ToolLocator()), standardFramesDirectory(), QDir::tempPath(), &runner,
                             &masks};
    return tools;
}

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

bool MarketingShotRenderer::framesAvailable(const Tools &tools)
{
    const QString probe = QDir(tools.framesDirectory).filePath(QStringLiteral("Apple iPhone 16 Pro Black Titanium.png"));
    return tools.magickPath && QFileInfo::exists(probe);
}

std::optional<MarketingShotRenderer::DeviceFrame> MarketingShotRenderer::deviceFrame(const QString &displayType)
{
    static const QList<std::pair<QString, DeviceFrame>> table{
        {QStringLiteral("APP_IPHONE_67"),
         {QStringLiteral("Apple iPhone 16 Pro Max Black Titanium.png"), 1320, 0, 0, true}},
        {QStringLiteral("APP_IPHONE_61"), {QStringLiteral("Apple iPhone 16 Pro Black Titanium.png"), 1206, 0, 0, true}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_129"),
         {QStringLiteral("Apple iPad Pro (12.9-inch) (4th generation) Space Gray.png"), 2048, 0, 0, true}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_11"),
         {QStringLiteral("Apple iPad Pro (11-inch) Space Gray.png"), 1668, 0, 0, true}},
        {QStringLiteral("APP_DESKTOP"), {QStringLiteral("Apple MacBook Pro 16 Space Gray.png"), 3072, 419, 98, false}},
    };
    for (const auto &[type, frame] : table) {
        if (type == displayType)
            return frame;
    }
    return std::nullopt;
}

QStringList MarketingShotRenderer::gradientArguments(int width, int height, const QList<QColor> &colors)
{
    QStringList arguments;
    if (colors.size() < 2) {
        arguments = {QStringLiteral("-size"), sizeArgument(width, height), QStringLiteral("gradient:#8fc7f2-#2b6fb0")};
    } else if (colors.size() == 2) {
        arguments = {QStringLiteral("-size"), sizeArgument(width, height),
                     gradient(hexString(colors[0]), hexString(colors[1]))};
    } else {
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

std::optional<QSize> MarketingShotRenderer::imageSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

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

QImage MarketingShotRenderer::renderBase(const QString &screenshotPath, const QList<QColor> &gradientColors,
                                         bool textAbove, const Tools &tools)
{
    if (!tools.magickPath)
        throw RenderError::toolMissing();
    const std::optional<QSize> size = imageSize(screenshotPath);
    if (!size)
        throw RenderError::failed(QStringLiteral("Screenshot nicht lesbar"));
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
        throw RenderError::unsupportedSize();
    }

    const QImage base(work.file(QLatin1StringView("base.png")));
    if (base.isNull())
        throw RenderError::failed(QStringLiteral("Basisbild nicht lesbar"));
    return opaqueCopy(base);
}

} // namespace tsn
