/*
 * Declares an implementation of the composer's preview interface that is backed by the marketing
 * renderer. The tools are fixed at construction and reused by every call.
 */
#pragma once
#include "app/marketing/ComposerPreviewRenderer.h"
#include "app/marketing/MarketingShotRenderer.h"

namespace tsn {

// The composer's previews drawn by the marketing renderer with ImageMagick and the
// device frames; the application's renderer of the composer.
class MarketingShotPreviewRenderer : public ComposerPreviewRenderer {
public:
    // `tools` is taken by value, so the shared standard set is copied and the move touches only
    // that copy. Passing another set replaces the program, the folders or the runner.
    explicit MarketingShotPreviewRenderer(MarketingShotRenderer::Tools tools = MarketingShotRenderer::Tools::standard())
        : m_tools(std::move(tools))
    {
    }

    bool magickAvailable() const override;
    std::optional<QString> missingFrame(const QString &displayType) const override;
    QImage renderBase(const QString &screenshot, const QList<QColor> &gradientColors, bool textAbove) const override;
    QImage opaqueCopy(const QImage &image) const override;
    QImage drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config) const override;
    void writePNG(const QImage &image, const QString &path, const QString &folder) const override;
    QImage renderPanorama(const QStringList &screenshots, const QString &displayType, int slotWidth, int slotHeight,
                          int stripCount, double tilt, const QList<QColor> &gradientColors, const QStringList &claims,
                          const MarketingConfig &config) const override;
    QImage drawSeamMarkers(const QImage &image, int stripWidth, int count) const override;

private:
    // The runner and the mask cache inside are plain pointers, so they must outlive this object.
    // Those of Tools::standard() are static and do.
    MarketingShotRenderer::Tools m_tools;
};

} // namespace tsn
