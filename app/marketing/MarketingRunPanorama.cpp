// The panoramas of the marketing run: the manifest "panoramas.json", rendering a panorama
// from screenshots, importing a finished wide image, and what both record when they end.
#include "app/marketing/MarketingRunModel.h"

#include "core/support/Files.h"
#include "core/support/Outcome.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>
#include <QtConcurrent>

namespace tsn {

namespace {

Q_LOGGING_CATEGORY(panoramaLog, "panorama")

const QString manifestFileName = QStringLiteral("panoramas.json");
const QString renderFailure = QStringLiteral("Panorama-Fehler: ");
const QString importFailure = QStringLiteral("Panorama-Import-Fehler: ");
// The screenshots one language may hold per device: more strips cannot be uploaded.
constexpr int maxPanoramaStrips = 10;

// The manifest entry holds bare file names, so the folder part of each path is dropped and the
// order is kept.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

// Where the files of panorama `id` with `count` strips go: the strips into the language's
// folder of `subfolder`, the wide image into "tessarinstudio/panoramas".
PanoramaJob panoramaFiles(const QString &fastlane, const QString &subfolder, const QString &locale, const QString &id,
                          qsizetype count)
{
    // Only names are computed here, nothing is created on disk. Strips count from 1: id "3f2504e0"
    // with count 2 gives "panorama-3f2504e0-1-store.png" and "panorama-3f2504e0-2-store.png". The
    // same id always yields the same paths, so rendering again under a reused id targets the
    // earlier files.
    PanoramaJob job;
    job.projectFolder = fastlane;
    job.stripFolder = fastlane + QLatin1Char('/') + subfolder + QLatin1Char('/') + locale;
    for (qsizetype n = 1; n <= count; ++n)
        job.stripPaths.append(job.stripFolder + QStringLiteral("/panorama-%1-%2-store.png").arg(id).arg(n));
    job.widePath = fastlane + QStringLiteral("/tessarinstudio/panoramas/panorama-%1.png").arg(id);
    return job;
}

// The folder names that become paths, when one of them is unfit for it.
std::optional<QString> unsafeFolderName(const QString &locale, const QString &subfolder)
{
    for (const QString &name : {locale, subfolder}) {
        if (!isSafeFileName(name))
            return QStringLiteral("„%1“ ist kein gültiger Ordnername.").arg(name);
    }
    return std::nullopt;
}

} // namespace

MarketingFileSave MarketingRunModel::writePanoramaManifest(const PanoramaManifest &manifest,
                                                           const QString &fastlaneDirectory)
{
    // The lambda tells writeObject whether a JSON object can be read as a panorama manifest.
    return ComposerFiles::writeObject(fastlaneDirectory, manifestFileName, toJson(manifest), [](const QJsonObject &file) {
        return panoramaManifestFromJson(file).has_value();
    });
}

MarketingFileSave MarketingRunModel::upsertPanorama(const PanoramaItem &item, const QString &locale,
                                                    const QString &fastlaneDirectory)
{
    // Changes go through the whole manifest: read, edit, write back. The subscript creates an
    // empty list for a language that has no panoramas yet, and the reference makes the edit land
    // in the manifest itself.
    PanoramaManifest manifest = readPanoramaManifest(fastlaneDirectory);
    QList<PanoramaItem> &items = manifest[locale];
    const auto same = std::find_if(items.begin(), items.end(), [&](const PanoramaItem &it) { return it.id == item.id; });
    // A known id is replaced in place, so a panorama rendered again keeps its position in the
    // list; a new id goes to the end.
    if (same != items.end())
        *same = item;
    else
        items.append(item);
    return writePanoramaManifest(manifest, fastlaneDirectory);
}

MarketingFileSave MarketingRunModel::deletePanorama(const QString &id, const QString &locale,
                                                    const QString &fastlaneDirectory)
{
    PanoramaManifest manifest = readPanoramaManifest(fastlaneDirectory);
    // The check keeps the subscript from adding an empty list for an unknown language. A language
    // whose last panorama goes is removed as well. Only the manifest entry is dropped here, not
    // the PNG files it names.
    if (manifest.contains(locale)) {
        QList<PanoramaItem> &items = manifest[locale];
        items.removeIf([&](const PanoramaItem &item) { return item.id == id; });
        if (items.isEmpty())
            manifest.remove(locale);
    }
    return writePanoramaManifest(manifest, fastlaneDirectory);
}

QString MarketingRunModel::newPanoramaID()
{
    // Without braces and hyphens a UUID is 32 hex digits, of which the first 8 stay:
    // "3f2504e0-4f89-…" becomes "3f2504e0". The result must keep the form isPanoramaID accepts, or
    // a later render could not reuse it.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).left(8).toLower();
}

bool MarketingRunModel::isPanoramaID(const QString &id)
{
    // Lower case only, so "3F2504E0" is refused. With nothing but hex digits, an accepted id
    // cannot bring a separator or a dot into the file names built from it.
    return id.size() == 8 && std::all_of(id.begin(), id.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

void MarketingRunModel::setPanoramaWorkFunction(PanoramaWorkFunction function)
{
    // runPanoramaWork copies the function into each task it starts, so a new one affects later
    // runs only. It is called on a worker thread and must not touch the model's state.
    m_panoramaWork = std::move(function);
}

void MarketingRunModel::startPanorama(const MarketingPanoramaSpec &spec)
{
    qCInfo(panoramaLog).noquote() << QStringLiteral("startPanorama: screenshots=%1 ascType=%2 slot=%3x%4 locale=%5 "
                                                    "editID=%6")
                                         .arg(spec.screenshots.size())
                                         .arg(spec.ascType)
                                         .arg(spec.slotWidth)
                                         .arg(spec.slotHeight)
                                         .arg(spec.locale, spec.id.value_or(QStringLiteral("-")));
    // Tested before beginWork, so a refused start adds its warning but does not begin new work
    // over the running operation.
    if (m_phase.kind != Phase::Kind::Idle) {
        qCCritical(panoramaLog).noquote() << QStringLiteral(
            "startPanorama: BLOCKIERT, es läuft bereits ein Vorgang (phase != idle)");
        prependWarning(QStringLiteral("Panorama konnte nicht starten: es läuft noch ein anderer Vorgang. Bitte "
                                      "warten oder abbrechen."));
        return;
    }
    beginWork(spec.fastlaneDirectory, spec.replaceUploadSelection);
    if (spec.screenshots.size() < 2) {
        appendWarning(QStringLiteral("Panorama braucht mindestens 2 markierte Screenshots."));
        return;
    }
    // Both names become parts of the strip folder's path, so they are checked before panoramaFiles
    // joins them.
    if (const std::optional<QString> unsafe = unsafeFolderName(spec.locale, spec.subfolder)) {
        appendWarning(renderFailure + *unsafe);
        return;
    }
    // An id from an edited manifest entry names files: only a well-formed one is reused.
    const QString id = spec.id && isPanoramaID(*spec.id) ? *spec.id : newPanoramaID();
    // One strip per screenshot: three screenshots give three strip paths. runPanoramaJob refuses a
    // job where the two numbers differ.
    PanoramaJob job = panoramaFiles(spec.fastlaneDirectory, spec.subfolder, spec.locale, id, spec.screenshots.size());
    // The presence of a spec makes runPanoramaJob render; an import leaves it empty and sets the
    // source image instead.
    job.spec = spec;
    job.slotWidth = spec.slotWidth;
    job.slotHeight = spec.slotHeight;
    // The values follow the order of PanoramaItem's fields, so a change there must be repeated
    // here. The entry is prepared now but reaches the manifest only after the work has succeeded.
    const PanoramaItem entry{id,          fileNames(job.stripPaths), QFileInfo(job.widePath).fileName(),
                             fileNames(spec.screenshots), spec.claims, spec.ascType, spec.slotWidth,
                             spec.slotHeight, spec.tilt, spec.bg, spec.text};
    // From here until runPanoramaWork sets the phase back to idle, further starts and imports are
    // turned away.
    setPhase(Phase::rendering(0, 1));
    // The callback runs after this method has returned, hence the copies of entry, language and
    // folder.
    runPanoramaWork(job, [this, entry, locale = spec.locale,
                          fastlane = spec.fastlaneDirectory](const std::optional<QString> &failure) {
        finishPanorama(failure, entry, locale, fastlane);
    });
}

void MarketingRunModel::importPanorama(const QString &imagePath, const QString &fastlaneDirectory,
                                       const QString &locale, const QString &subfolder)
{
    if (m_phase.kind != Phase::Kind::Idle)
        return;
    beginWork(fastlaneDirectory, false);
    const std::optional<QSize> size = imagePixelSize(imagePath);
    if (!size) {
        appendWarning(QStringLiteral("Panorama-Bild nicht lesbar."));
        return;
    }
    // The strip count and the slot size both follow from the pixel size of the image.
    const std::optional<PanoramaLayout> layout = panoramaLayout(size->width(), size->height());
    if (!layout)
        return;
    // The limit is inclusive: a layout of 10 strips goes on, one of 11 ends here before any file
    // is written.
    if (layout->count > maxPanoramaStrips) {
        // Such proportions are no panorama; ImageMagick would fail on them in English.
        appendWarning(importFailure
                      + QStringLiteral("%1 × %2 Pixel ergäben %3 Streifen, ein Screenshot-Satz fasst höchstens %4.")
                            .arg(size->width())
                            .arg(size->height())
                            .arg(layout->count)
                            .arg(maxPanoramaStrips));
        return;
    }
    if (const std::optional<QString> unsafe = unsafeFolderName(locale, subfolder)) {
        appendWarning(importFailure + *unsafe);
        return;
    }
    const QString id = newPanoramaID();
    PanoramaJob job = panoramaFiles(fastlaneDirectory, subfolder, locale, id, layout->count);
    job.source = imagePath;
    job.slotWidth = layout->slotWidth;
    job.slotHeight = layout->slotHeight;
    // An imported image has no screenshots, claims or style behind it, so those fields keep their
    // defaults.
    PanoramaItem entry;
    entry.id = id;
    entry.slices = fileNames(job.stripPaths);
    entry.wide = QFileInfo(job.widePath).fileName();
    setPhase(Phase::rendering(0, 1));
    // Unlike finishPanorama, a successful import only records its entry and registers no upload
    // selection.
    runPanoramaWork(job, [this, entry, locale, fastlaneDirectory](const std::optional<QString> &failure) {
        if (failure)
            prependWarning(importFailure + *failure);
        else
            recordPanorama(entry, locale, fastlaneDirectory);
    });
}

void MarketingRunModel::runPanoramaWork(const PanoramaJob &job,
                                        std::function<void(const std::optional<QString> &failure)> finish)
{
    // The model, the worker and the continuation each hold this token, so a cancel made through
    // the model is seen by the other two.
    const CancelToken token;
    setRenderTask(token);
    // The work runs in the m_workers pool; passing this to then brings the continuation back to
    // the model's thread, where members may be changed.
    QtConcurrent::run(&m_workers,
                      [work = m_panoramaWork, job, token]() -> std::optional<QString> {
                          // Failures come in two ways and leave as one: a returned text is passed
                          // on, a thrown error becomes the outcome's error text. An empty optional
                          // means success.
                          const Outcome<std::optional<QString>> outcome = outcomeOf([&] { return work(job, token); });
                          return outcome.succeeded() ? *outcome.value : std::optional(outcome.error);
                      })
        .then(this, [this, token, finish = std::move(finish)](const std::optional<QString> &failure) {
            if (m_renderTask)
                setRenderTask(std::nullopt);
            // A cancelled run skips finish even if the work got through, so it leaves no manifest
            // entry, no warning and no finished count.
            if (token.isCancelled()) {
                setPhase(Phase::idle());
                return;
            }
            // The phase turns idle last, so the manifest is written before another run can start.
            // The count also rises for a failed run.
            finish(failure);
            setFinishedCount(m_finishedCount + 1);
            setPhase(Phase::idle());
        });
}

void MarketingRunModel::finishPanorama(const std::optional<QString> &failure, const PanoramaItem &entry,
                                       const QString &locale, const QString &fastlaneDirectory)
{
    if (failure) {
        qCCritical(panoramaLog).noquote() << QStringLiteral("startPanorama: Render-Fehler: ") + *failure;
        prependWarning(renderFailure + *failure);
        return;
    }
    recordPanorama(entry, locale, fastlaneDirectory);
    // Runs after recordPanorama whether or not the manifest could be saved, since that method
    // reports trouble only as a warning.
    registerUploadSelection({{locale, entry.slices}});
    qCInfo(panoramaLog).noquote() << QStringLiteral("startPanorama: fertig, Manifest %1 hat jetzt %2 Panorama(s), "
                                                    "wide=%3")
                                         .arg(locale)
                                         .arg(readPanoramaManifest(fastlaneDirectory).value(locale).size())
                                         .arg(entry.wide);
}

void MarketingRunModel::recordPanorama(const PanoramaItem &entry, const QString &locale,
                                       const QString &fastlaneDirectory)
{
    const MarketingFileSave save = upsertPanorama(entry, locale, fastlaneDirectory);
    // The two reports are independent: one save can have moved a file aside and still have failed
    // to write.
    if (!save.movedAside.isEmpty())
        appendWarning(movedAsideNotice(save));
    if (!save.written)
        prependWarning(renderFailure + QStringLiteral("panoramas.json nicht gespeichert: ") + save.error);
}

// Runs on a worker, so it takes all it needs as arguments and uses no model members. An empty
// result is success, otherwise the text is the reason shown to the user.
std::optional<QString> MarketingRunModel::runPanoramaJob(const PanoramaJob &job, const CancelToken &cancel,
                                                         const MarketingShotRenderer::Tools &tools)
{
    using Renderer = MarketingShotRenderer;
    QString reason;
    if (!createFolder(job.stripFolder, &reason, job.projectFolder))
        return QStringLiteral("Ordner konnte nicht angelegt werden: %1 (%2)").arg(job.stripFolder, reason);
    const Outcome<bool> done = outcomeOf([&] {
        if (!job.spec) {
            return Renderer::sliceWideImage(job.source, job.slotWidth, job.slotHeight, int(job.stripPaths.size()),
                                            job.stripPaths, job.widePath, job.projectFolder, cancel, tools);
        }
        const MarketingPanoramaSpec &spec = *job.spec;
        const int count = int(spec.screenshots.size());
        // Each screenshot needs its own strip path: 3 screenshots with 2 paths stop here.
        // outcomeOf catches the throw, and its text becomes the returned failure.
        if (count < 1 || job.stripPaths.size() != count)
            throw Renderer::RenderError::failed(QStringLiteral("Slice-Anzahl passt nicht"));
        // The wide image is drawn whole and then cut into strips. Drawing takes no cancel token,
        // so a cancel can take effect only in the writing step that follows.
        const QImage wide = Renderer::renderPanorama(spec.screenshots, spec.ascType, spec.slotWidth, spec.slotHeight,
                                                     count, spec.tilt, spec.gradient, spec.claims, spec.config, tools);
        return Renderer::writePanoramaFiles(wide, spec.slotWidth, spec.slotHeight, job.stripPaths, job.widePath,
                                            job.projectFolder, cancel, tools);
    });
    if (done.succeeded())
        return std::nullopt;
    return done.error;
}

} // namespace tsn
