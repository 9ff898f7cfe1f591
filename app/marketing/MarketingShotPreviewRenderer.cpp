/*
 * Forwards the composer's drawing calls to the static functions of MarketingShotRenderer. It adds
 * the stored tools to those that run ImageMagick or look up frames; the plain image operations go
 * through without them. It keeps no state between calls, and exceptions of the renderer reach the
 * caller unchanged.
 */
#include "app/marketing/MarketingShotPreviewRenderer.h"

namespace tsn {

using R = MarketingShotRenderer;

// Tells only whether a path was found when the tools were put together; the program is not started
// to check.
bool MarketingShotPreviewRenderer::magickAvailable() const { return m_tools.magickPath.has_value(); }

// Reduces the frame to its device name for display. An empty result also comes for display types
// that have no frame at all, such as watches, so it does not prove that a frame exists.
std::optional<QString> MarketingShotPreviewRenderer::missingFrame(const QString &displayType) const
{
    if (const std::optional<R::DeviceFrame> frame = R::missingFrame(displayType, m_tools))
        return frame->device;
    return std::nullopt;
}

QImage MarketingShotPreviewRenderer::renderBase(const QString &screenshot, const QList<QColor> &gradientColors,
                                                bool textAbove) const
{
    return R::renderBase(screenshot, gradientColors, textAbove, m_tools);
}

QImage MarketingShotPreviewRenderer::opaqueCopy(const QImage &image) const { return R::opaqueCopy(image); }

QImage MarketingShotPreviewRenderer::drawHeadline(const QImage &base, const QString &headline,
                                                  const MarketingConfig &config) const
{
    return R::drawHeadline(base, headline, config);
}

void MarketingShotPreviewRenderer::writePNG(const QImage &image, const QString &path, const QString &folder) const
{
    R::writePNG(image, path, folder);
}

// Throws when ImageMagick or the frame is missing, so callers can ask magickAvailable() and
// missingFrame() first.
QImage MarketingShotPreviewRenderer::renderPanorama(const QStringList &screenshots, const QString &displayType,
                                                    int slotWidth, int slotHeight, int stripCount, double tilt,
                                                    const QList<QColor> &gradientColors, const QStringList &claims,
                                                    const MarketingConfig &config) const
{
    return R::renderPanorama(screenshots, displayType, slotWidth, slotHeight, stripCount, tilt, gradientColors,
                             claims, config, m_tools);
}

QImage MarketingShotPreviewRenderer::drawSeamMarkers(const QImage &image, int stripWidth, int count) const
{
    return R::drawSeamMarkers(image, stripWidth, count);
}

} // namespace tsn
