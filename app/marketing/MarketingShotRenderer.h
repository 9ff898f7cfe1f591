#pragma once
#include "app/marketing/MarketingConfig.h"
#include "app/marketing/MarketingRenderError.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QColor;
class QPainter;
class QTextLayout;

namespace tsn {

class FrameMaskCache;
class MagickRunner;
class MagickWorkFolder;
class ToolLocator;

// Turns screenshots into marketing images: ImageMagick composes the gradient, the device
// frame and the screenshot, one command per step on PNG files in a private work folder;
// the headline and the AI label are typeset here and drawn into the result. All
// operations are synchronous and may run on any thread at the same time; those that run
// ImageMagick block their thread and belong on workers, never the GUI thread.
class MarketingShotRenderer {
public:
    using RenderError = MarketingRenderError;

    // What the renderings work with: where ImageMagick and the device frames are, who
    // runs the commands and who keeps the frame masks. The application uses standard();
    // tests and benchmarks give their own folders and a recording runner.
    struct Tools {
        std::optional<QString> magickPath; // none: ImageMagick is missing
        QString framesDirectory;
        QString temporaryFolder; // parent of the work folders
        MagickRunner *runner = nullptr;
        FrameMaskCache *masks = nullptr;

        // ImageMagick found once (findMagick), the frames under the home folder, the
        // system's temporary folder, the process runner with its deadline and one mask
        // cache for the whole run. Made at first use, then fixed.
        static const Tools &standard();
    };

    // One entry of the device-frame table.
    struct DeviceFrame {
        QString frameFile;  // file name inside the frames folder
        int screenWidth;    // width the screenshot is scaled to before framing
        int offsetX;        // screenshot position under the frame when not centred
        int offsetY;
        bool centeredWithMask; // centred and clipped by the frame's screen mask

        bool operator==(const DeviceFrame &) const = default;
    };

    // Fractions of the image height: where the headline band starts, how tall it is,
    // and the margin between it and the nearer edge.
    struct Band {
        double top;
        double height;
        double margin;
    };

    // A text laid out for drawing: its lines, centred in the box width, and its height.
    struct TypesetText {
        std::shared_ptr<QTextLayout> layout;
        double height = 0;

        // Draws the lines with their tops from `top`, inside the box starting at `left`.
        void draw(QPainter &painter, double left, double top) const;
    };

    // ImageMagick 7's "magick" on the search path or where its installers put it, else
    // ImageMagick 6's "convert" (the one Debian ships). No version is tested.
    static std::optional<QString> findMagick(const ToolLocator &locator);

    // ".fastlane/frameit/latest" in the home folder.
    static QString standardFramesDirectory();
    // ImageMagick is there and so is the frame of the 6.1-inch iPhone (the only one
    // looked at). Looks at the file system on every call.
    static bool framesAvailable(const Tools &tools = Tools::standard());

    // The frame of an App Store display type ("APP_IPHONE_67"), matched exactly.
    static std::optional<DeviceFrame> deviceFrame(const QString &displayType);

    // The ImageMagick arguments of the gradient canvas, without the output: two colours
    // top to bottom, three as two halves stacked (h / 2 and the rest), a built-in blue
    // for fewer than two; colours past the third are ignored. 8 bits per channel.
    static QStringList gradientArguments(int width, int height, const QList<QColor> &colors);
    // The pixel size from the file's header; none when unreadable.
    static std::optional<QSize> imageSize(const QString &path);
    // Removes the file or folder with all it holds; ignores every failure.
    static void removeTemporaryFolder(const QString &path);
    // The frame's screen mask, through the tools' mask cache (see FrameMaskCache).
    static QString frameMask(const QString &framePath, const MagickWorkFolder &work, const Tools &tools);

    // The base of one marketing image: a canvas of the screenshot's pixel size with the
    // gradient, the screenshot set into its device frame (phones, tablets, the Mac) or
    // given round corners (watches), placed to leave the headline band free. Without
    // alpha. Throws MarketingRenderError (toolMissing, "Screenshot nicht lesbar",
    // unsupportedSize, framesMissing, a command's error, "Basisbild nicht lesbar") or
    // tsn::Error when ImageMagick cannot be started.
    static QImage renderBase(const QString &screenshotPath, const QList<QColor> &gradientColors, bool textAbove,
                             const Tools &tools = Tools::standard());

    // The headline band of an image: 0.19 tall after a margin of 0.055 for images that
    // are nearly square (shorter / longer side above 0.6) and longer than 1200 pixels,
    // else 0.135 after 0.045; from the top when the text is above, else from the bottom.
    static Band headlineBand(int width, int height, bool textAbove);
    // Lays `text` out in the headline's style (the config's weight and colour, letter
    // spacing −0.02 × size, line height 102 %, centred lines, breaks at word boundaries)
    // for `fontSize` pixels in a box `width` pixels wide.
    static TypesetText typesetText(const QString &text, const MarketingConfig &config, double fontSize,
                                   double width);
    // The headline shrunk into its band (at most 14 steps of 7 %, never below 8) and the
    // AI label centred at the bottom. Returns `base` itself when both are empty.
    static QImage drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config);
    // The image without alpha (drawn over black); `image` itself when it has none.
    static QImage opaqueCopy(const QImage &image);
    // Writes one PNG, replacing the file atomically; its folder must exist. Throws
    // MarketingRenderError::failed "PNG-Ziel" (cannot be created) or "PNG-Export".
    static void writePNG(const QImage &image, const QString &path);
};

} // namespace tsn
