#pragma once
#include "app/marketing/MarketingConfig.h"
#include "app/marketing/MarketingRenderError.h"
#include "core/support/CancelToken.h"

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
// the headline and the AI label are typeset here and drawn into the result. Panoramas
// are made the same way: several framed devices on one wide gradient, cut into strips
// of one store slot each. All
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
        QString device;        // the device as its maker names it ("iPhone 16 Pro Max")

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
    // The device frame that images of `displayType` need and that is not in the frames
    // folder; nothing when it is there or the type needs none (watches are drawn without a
    // frame; a type without any frame is refused elsewhere). Looks at the file system on
    // every call.
    static std::optional<DeviceFrame> missingFrame(const QString &displayType, const Tools &tools = Tools::standard());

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
    // A headline laid out for an image `imageWidth` pixels wide (in a box of 84 % of it),
    // starting at the config's size ratio and shrunk by 7 % while it is taller than
    // `bandHeight`, at most 14 times and never once it is 8 pixels or less; `fits` is
    // false when the size gave out before the text fitted.
    struct FittedHeadline {
        TypesetText text;
        double fontSize = 0;
        bool fits = true;
    };
    static FittedHeadline fitHeadline(const QString &headline, const MarketingConfig &config, double imageWidth,
                                      double bandHeight);
    // The headline shrunk into its band (fitHeadline) and the AI label centred at the
    // bottom. Returns `base` itself when both are empty.
    static QImage drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config);
    // The image without alpha (drawn over black); `image` itself when it has none.
    static QImage opaqueCopy(const QImage &image);
    // Writes one PNG of 8-bit RGB without alpha (what the store takes), encoded in memory
    // and put in place atomically, only inside `insideFolder`: a link at `path` that leads
    // out of it is not followed, and on any failure (a full disk …) the old file stays
    // whole. Its folder must exist. Throws MarketingRenderError::failed "PNG-Ziel" (no
    // folder, or the path leads outside, with the reason) or "PNG-Export" (encoding or
    // writing failed, with the reason).
    static void writePNG(const QImage &image, const QString &path, const QString &insideFolder);

    // The wide image of a panorama, slotWidth × stripCount by slotHeight pixels, without
    // alpha: the gradient across all strips, and for each of the first min(stripCount,
    // screenshots) strips its screenshot in the display type's device frame, tilted from
    // −tilt at the left to +tilt at the right (degrees) and set alternately lower and
    // higher; claim j over strip j. Throws MarketingRenderError (failed "Slice-Anzahl
    // passt nicht" for a count below 1, toolMissing, unsupportedSize for a type without a
    // centred, masked frame (the Mac, watches), framesMissing, a command's error,
    // "Panorama-Basis nicht lesbar") or tsn::Error when ImageMagick cannot be started.
    static QImage renderPanorama(const QStringList &screenshots, const QString &displayType, int slotWidth,
                                 int slotHeight, int stripCount, double tilt, const QList<QColor> &gradientColors,
                                 const QStringList &claims, const MarketingConfig &config,
                                 const Tools &tools = Tools::standard());
    // Claim j in the headline's style and band rule over strip j (`stripWidth` pixels wide
    // from j × stripWidth); empty claims are skipped. Returns an image without alpha, or
    // `image` itself when every claim is empty or no bitmap can be made.
    static QImage drawClaims(const QImage &image, const QStringList &claims, int stripWidth,
                             const MarketingConfig &config);
    // A preview copy with a dark band and two light edge lines on each of the count − 1
    // cuts between strips. Returns `image` itself when count is below 2 or no bitmap can
    // be made.
    static QImage drawSeamMarkers(const QImage &image, int stripWidth, int count);

    // Cuts `wide` from the left into one stripWidth × stripHeight strip per path and
    // writes them as writePNG() does, with the seam-marked copy of `wide` at `markedPath`
    // when given (its folder made as needed; the strips' folders must exist). Every file is
    // encoded into a private work folder first; only when all are there, and `cancel` is
    // not set, do they replace their targets, each atomically, so that a failure leaves the
    // earlier files of a panorama as they were. No target is written that lies outside
    // `insideFolder` once its links are resolved. Returns false, placing nothing, when
    // cancelled. Throws MarketingRenderError::failed ("Streifen <n> fehlgeschlagen" when
    // strip n does not lie inside `wide`, "PNG-Ziel", "PNG-Export").
    static bool writePanoramaFiles(const QImage &wide, int stripWidth, int stripHeight, const QStringList &stripPaths,
                                   const std::optional<QString> &markedPath, const QString &insideFolder,
                                   const CancelToken &cancel = {}, const Tools &tools = Tools::standard());
    // A finished wide image from elsewhere, stretched by ImageMagick to exactly
    // stripWidth × count by stripHeight whatever its proportions, then cut and written as
    // writePanoramaFiles does. Throws MarketingRenderError (failed "Slice-Anzahl passt
    // nicht" before any command when count is below 1 or differs from the paths,
    // toolMissing, a command's error, "Panorama nicht lesbar", and those of
    // writePanoramaFiles) or tsn::Error when ImageMagick cannot be started.
    static bool sliceWideImage(const QString &sourcePath, int stripWidth, int stripHeight, int count,
                               const QStringList &stripPaths, const std::optional<QString> &markedPath,
                               const QString &insideFolder, const CancelToken &cancel = {},
                               const Tools &tools = Tools::standard());
};

} // namespace tsn
