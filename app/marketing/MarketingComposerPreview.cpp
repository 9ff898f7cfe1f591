// The composer's previews: when they are due, what they draw on a worker, and what of
// their outcome reaches the model. The drawing itself is the preview renderer's.
#include "app/marketing/MarketingComposerModel.h"

#include "app/marketing/MarketingRenderError.h"
#include "core/support/FutureResult.h"
#include "core/support/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

namespace tsn {

namespace {

// The message of a failed draw, or nothing when every step went through. Runs on a worker:
// no exception may leave it.
template <typename Steps>
std::optional<QString> failureOf(Steps &&steps)
{
    // Both handlers turn the exception into text, so the worker's future carries a message and the
    // result handlers need only test whether there is one.
    try {
        steps();
        return std::nullopt;
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

// Only makes up a path, no file is created. The fresh UUID keeps apart two draws that overlap in
// the same folder, since a cancelled one may still be writing when the next begins.
QString newFile(const QTemporaryDir &folder, const QString &prefix)
{
    return folder.filePath(prefix + uuidText(QUuid::createUuid()) + QStringLiteral(".png"));
}

// The first image of the file; null when it cannot be read.
QImage readImage(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

} // namespace

// Makes the folder on first use and hands out shared ownership: the directory is removed once the
// model and the last worker holding it have let go.
std::shared_ptr<QTemporaryDir> MarketingComposerModel::ensurePreviewFolder()
{
    if (!m_previewFolder) {
        auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tsn-mkt-XXXXXX"));
        // The member is set only for a folder that really exists, so a failed attempt returns null
        // and the next draw tries again.
        if (!folder->isValid())
            return nullptr;
        m_previewFolder = std::move(folder);
    }
    return m_previewFolder;
}

// Reports the folder without creating it: nothing until a draw has needed one.
std::optional<QString> MarketingComposerModel::previewFolder() const
{
    if (!m_previewFolder)
        return std::nullopt;
    return m_previewFolder->path();
}

bool MarketingComposerModel::magickAvailable() const
{
    return m_renderer && m_renderer->magickAvailable();
}

// The common start of both previews; the member pointers pick whose error and task are set. The
// returned token goes to the timer and the result handler as a copy, while a later cancel comes
// through the member, so copies must share one cancelled state.
CancelToken MarketingComposerModel::startTask(
    const std::optional<CancelToken> &running,
    void (MarketingComposerModel::*setError)(const std::optional<QString> &),
    void (MarketingComposerModel::*setTask)(const std::optional<CancelToken> &))
{
    // Has to come before the new task is stored: the callers pass the task member itself by
    // reference, and afterwards it could name the new token.
    if (running)
        running->cancel();
    (this->*setError)(std::nullopt);
    // One flag serves both previews. That is why whoever ends one of them sets it from the other's
    // task instead of plainly to false.
    setRendering(true);
    const CancelToken task;
    (this->*setTask)(task);
    return task;
}

QString MarketingComposerModel::imageGoneMessage(const QString &name, const QString &locale)
{
    return QStringLiteral("„%1“ ist nicht mehr im Ordner „%2“.").arg(name, locale);
}

void MarketingComposerModel::refreshPreview()
{
    ChangeScope scope(*this);
    const bool drawable = magickAvailable() && m_previewFile;
    // Without its folder the last preview stays; it is drawn again when the folder is back.
    if (drawable && m_folderGone)
        return;
    // The file name is only dereferenced when drawable holds, which includes that there is one.
    if (!drawable || !m_images.contains(imageURL(*m_previewFile))) {
        // A preview still under way would show the screenshot that is no longer there.
        if (m_previewTask) {
            m_previewTask->cancel();
            setPreviewTask(std::nullopt);
            setRendering(m_panoramaTask.has_value());
        }
        setPreviewImage({});
        // Removed (or renamed) outside: the preview says so, and shows it again when it is back.
        if (drawable)
            setPreviewError(imageGoneMessage(*m_previewFile, m_input.locale));
        return;
    }
    const QString name = *m_previewFile;
    ComposerPreviewRequest request;
    request.source = imageURL(name);
    request.headline = m_headlines.value(name);
    request.config = currentConfig();
    // The headline is not handed to the key. Editing only the headline can therefore find the base
    // already drawn and repeat just the second step.
    request.key = previewCacheKey(name, request.config);
    if (const auto cached = m_baseCache.constFind(request.key); cached != m_baseCache.cend())
        request.cachedBase = *cached;
    request.needsBase = !request.cachedBase;

    const CancelToken task =
        startTask(m_previewTask, &MarketingComposerModel::setPreviewError, &MarketingComposerModel::setPreviewTask);
    renderPreview(request, task);
}

void MarketingComposerModel::renderPreview(const ComposerPreviewRequest &request, const CancelToken &task)
{
    // The wait is not stopped by a newer refresh; that one cancels the token instead.
    const int wait = request.needsBase ? newBaseWaitMs : cachedBaseWaitMs;
    // Each refresh starts its own timer. Of three refreshes within one wait, the first two find
    // their tokens cancelled here and draw nothing; only the third goes on. With the model as
    // context, no timer fires after it is gone.
    QTimer::singleShot(wait, this, [this, request, task] {
        if (task.isCancelled() || !m_renderer)
            return;
        const std::shared_ptr<QTemporaryDir> folder = ensurePreviewFolder();
        // A cached base is read where it lies; otherwise the new one gets a path of its own.
        // Without a folder both paths stay empty and the worker fails before using them.
        const QString base = request.cachedBase ? *request.cachedBase
                             : folder           ? newFile(*folder, QStringLiteral("tsn-mkt-base-"))
                                                : QString();
        const QString finished = folder ? newFile(*folder, QStringLiteral("tsn-mkt-final-")) : QString();
        // The worker keeps the folder until it is done, also when the composer closes first.
        QFuture<std::optional<QString>> drawing =
            QtConcurrent::run([renderer = m_renderer, folder, request, base, finished] {
                return failureOf([&] {
                    // Thrown here rather than returned early above, so that a missing folder takes
                    // the same way as any failed draw: the error is shown and the task and the
                    // rendering flag are cleared.
                    if (!folder)
                        throw MarketingRenderError::failed(QStringLiteral("PNG-Ziel"));
                    if (request.needsBase)
                        renderer->writePNG(renderer->renderBase(request.source, request.config.gradientColors,
                                                                request.config.textAbove),
                                           base, folder->path());
                    // Read back from disk in both cases, so a new and a cached base go through the
                    // same steps. This also catches a base file that has disappeared.
                    const QImage image = readImage(base);
                    if (image.isNull())
                        throw MarketingRenderError::failed(QStringLiteral("Basisbild fehlt"));
                    renderer->writePNG(
                        renderer->drawHeadline(renderer->opaqueCopy(image), request.headline, request.config),
                        finished, folder->path());
                });
            });
        onResult(drawing, this, [this, request, task, base, finished](const std::optional<QString> &failure) {
            // An outdated result must leave the model alone: error, image and rendering flag now
            // belong to the newer task, or to whoever cancelled this one.
            if (task.isCancelled() || m_previewTask != task) {
                if (!failure) {
                    QFile::remove(finished);
                    // Only a base made by this draw goes. A cached one is still listed in the
                    // cache, and later draws will open it.
                    if (request.needsBase)
                        QFile::remove(base); // nobody will look it up
                }
                return;
            }
            ChangeScope scope(*this);
            if (failure) {
                setPreviewError(failure);
                setPreviewImage({});
            } else {
                // Entered only after both steps succeeded, so no key leads to the base of a failed
                // draw.
                if (request.needsBase) {
                    Texts cache = m_baseCache;
                    cache.insert(request.key, base);
                    setBaseCache(cache);
                }
                // The image is fully in memory before its file is deleted.
                const QImage image = readImage(finished);
                QFile::remove(finished);
                setPreviewImage(image);
            }
            // The panorama preview may still be drawing.
            setPreviewTask(std::nullopt);
            setRendering(m_panoramaTask.has_value());
        });
    });
}

// Preview and production both take their panorama from here, so they work from the same selection
// and style. Without valid candidates there is no spec: the preview is cleared, and production
// does not start.
std::optional<MarketingPanoramaSpec> MarketingComposerModel::makePanoramaSpec() const
{
    const std::optional<ComposerPanoramaCandidates> selection = panoramaCandidates();
    if (!selection)
        return std::nullopt;
    MarketingPanoramaSpec spec;
    spec.fastlaneDirectory = m_input.fastlaneDirectory;
    spec.locale = m_input.locale;
    spec.subfolder = m_input.subfolder;
    spec.screenshots = selection->images;
    spec.ascType = selection->ascType;
    spec.slotWidth = selection->width;
    spec.slotHeight = selection->height;
    spec.gradient = gradientColors();
    // One claim per screenshot, in the same order. An image without a claim adds an empty string,
    // so that the positions still match: with a claim only for the second of three, the list is
    // empty, text, empty.
    for (const QString &path : selection->images)
        spec.claims.append(m_panoramaClaims.value(QFileInfo(path).fileName()));
    spec.config = currentConfig();
    spec.tilt = m_panoramaTilt;
    spec.replaceUploadSelection = m_replaceUploadSelection;
    spec.id = m_editingPanoramaID;
    spec.bg = MktGradient{gradientHex()};
    spec.text = currentTextStyle();
    return spec;
}

void MarketingComposerModel::refreshPanoramaPreview()
{
    ChangeScope scope(*this);
    const std::optional<MarketingPanoramaSpec> spec =
        m_panoramaMode && m_renderer ? makePanoramaSpec() : std::nullopt;
    // Asked only when there is a spec: leaving panorama mode clears the preview even while the
    // folder is gone.
    if (spec && m_folderGone)
        return; // as the single preview: the last one stays until the folder is back
    if (!spec) {
        // A panorama still under way would bring back what is no longer asked for.
        if (m_panoramaTask) {
            m_panoramaTask->cancel();
            setPanoramaTask(std::nullopt);
            setRendering(m_previewTask.has_value());
        }
        setPanoramaPreview({});
        return;
    }
    const CancelToken task = startTask(m_panoramaTask, &MarketingComposerModel::setPanoramaError,
                                       &MarketingComposerModel::setPanoramaTask);
    renderPanoramaPreview(*spec, task);
}

void MarketingComposerModel::renderPanoramaPreview(const MarketingPanoramaSpec &spec, const CancelToken &task)
{
    // The wait is fixed, as no part of a panorama is cached between draws.
    QTimer::singleShot(panoramaWaitMs, this, [this, spec, task] {
        if (task.isCancelled() || !m_renderer)
            return;
        const std::shared_ptr<QTemporaryDir> folder = ensurePreviewFolder();
        const QString file = folder ? newFile(*folder, QStringLiteral("tsn-pano-preview-")) : QString();
        QFuture<std::optional<QString>> drawing = QtConcurrent::run([renderer = m_renderer, folder, spec, file] {
            return failureOf([&] {
                if (!folder)
                    throw MarketingRenderError::failed(QStringLiteral("PNG-Ziel"));
                // The same count goes to the drawing and to the seam markers, so the markers fit
                // the slots of the wide image.
                const int count = int(spec.screenshots.size());
                const QImage wide =
                    renderer->renderPanorama(spec.screenshots, spec.ascType, spec.slotWidth, spec.slotHeight, count,
                                             spec.tilt, spec.gradient, spec.claims, spec.config);
                renderer->writePNG(renderer->drawSeamMarkers(wide, spec.slotWidth, count), file, folder->path());
            });
        });
        onResult(drawing, this, [this, task, file](const std::optional<QString> &failure) {
            if (task.isCancelled() || m_panoramaTask != task) {
                // Also reached after a failed draw, which may have left no file; removing then
                // merely returns false.
                QFile::remove(file);
                return;
            }
            ChangeScope scope(*this);
            if (failure) {
                setPanoramaError(failure);
                setPanoramaPreview({});
            } else {
                const QImage image = readImage(file);
                QFile::remove(file);
                setPanoramaPreview(image);
                setPanoramaError(std::nullopt);
            }
            // The single preview may still be drawing.
            setPanoramaTask(std::nullopt);
            // If the single preview is still under way, its own result handler switches the flag
            // off later.
            setRendering(m_previewTask.has_value());
        });
    });
}

} // namespace tsn
