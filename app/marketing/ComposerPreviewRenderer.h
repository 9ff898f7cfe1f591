#pragma once
#include "app/marketing/MarketingConfig.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What draws the composer's previews: the renderer's steps, one by one. The composer
// model decides when a preview is due, waits, cancels the one before and runs these steps
// on a worker; tests put a fake here that counts its calls, fails or is slow.
namespace tsn {

// The calls may come from several workers at once and never from the GUI thread, except
// magickAvailable() and missingFrame(). Those that fail throw MarketingRenderError, or tsn::Error when a tool
// cannot be started.
class ComposerPreviewRenderer {
public:
    virtual ~ComposerPreviewRenderer() = default;

    // ImageMagick is there; without it nothing is drawn.
    virtual bool magickAvailable() const = 0;
    // The device (as its maker names it) whose frame images of `displayType` need and
    // that is missing; nothing when the frame is there or the type needs none.
    virtual std::optional<QString> missingFrame(const QString &displayType) const = 0;
    // The gradient canvas with the framed screenshot, the headline band left free.
    virtual QImage renderBase(const QString &screenshot, const QList<QColor> &gradientColors,
                              bool textAbove) const = 0;
    // Without alpha; the image itself when no bitmap can be made. Does not fail.
    virtual QImage opaqueCopy(const QImage &image) const = 0;
    // The headline shrunk into its band and the config's AI label. Does not fail.
    virtual QImage drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config) const = 0;
    // Replaces `path`, which lies inside `folder`, with the image as PNG; the folder must exist.
    virtual void writePNG(const QImage &image, const QString &path, const QString &folder) const = 0;
    // The wide image of `stripCount` strips of slotWidth × slotHeight, claim j over strip j.
    virtual QImage renderPanorama(const QStringList &screenshots, const QString &displayType, int slotWidth,
                                  int slotHeight, int stripCount, double tilt, const QList<QColor> &gradientColors,
                                  const QStringList &claims, const MarketingConfig &config) const = 0;
    // A copy with a marker on each cut between strips; the image itself for a count below 2.
    virtual QImage drawSeamMarkers(const QImage &image, int stripWidth, int count) const = 0;
};

} // namespace tsn
