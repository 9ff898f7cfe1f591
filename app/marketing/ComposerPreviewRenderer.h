#pragma once
#include "app/marketing/MarketingConfig.h"
#include "core/support/CancelToken.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What draws the composer's previews. The composer model decides when a preview is due
// and cancels the one before it; the renderer waits, draws off the GUI thread and hands
// the outcome back. Tests put a fake here that counts its renders.
namespace tsn {

// One image's preview: the screenshot with its design and headline.
struct ComposerPreviewRequest {
    bool needsBase = true;             // no base image is cached under `key`
    std::optional<QString> cachedBase; // the cached base image's file, when there is one
    QString source;                    // the screenshot's path
    MarketingConfig config;
    QString headline;
    QString key; // the base image's cache key

    bool operator==(const ComposerPreviewRequest &) const = default;
};

struct ComposerPreviewResult {
    QImage image;                   // the finished preview; null on failure
    std::optional<QString> error;   // the German message of a failed render
    std::optional<QString> newBase; // a base image made by this render, to cache under the key
};

// A panorama's preview: the wide image of the marked screenshots with its seams.
struct ComposerPanoramaPreviewRequest {
    QStringList screenshots; // paths, left to right
    QString ascType;
    int slotWidth = 0;
    int slotHeight = 0;
    double tilt = 0;
    QList<QColor> gradient;
    QStringList claims; // one per screenshot
    MarketingConfig config;

    bool operator==(const ComposerPanoramaPreviewRequest &) const = default;
};

struct ComposerPanoramaPreviewResult {
    QImage image;                 // null on failure
    std::optional<QString> error; // the German message of a failed render
};

class ComposerPreviewRenderer {
public:
    using PreviewDone = std::function<void(const ComposerPreviewResult &)>;
    using PanoramaDone = std::function<void(const ComposerPanoramaPreviewResult &)>;

    virtual ~ComposerPreviewRenderer() = default;

    // ImageMagick and the device frames are there; without them there is no preview.
    virtual bool framesAvailable() const = 0;
    // Start a render and return at once. `done` is called on the GUI thread at most once;
    // a render whose token was cancelled should not call it (the model drops such a call).
    virtual void renderPreview(const ComposerPreviewRequest &request, const CancelToken &cancel,
                               PreviewDone done) = 0;
    virtual void renderPanoramaPreview(const ComposerPanoramaPreviewRequest &request, const CancelToken &cancel,
                                       PanoramaDone done) = 0;
};

} // namespace tsn
