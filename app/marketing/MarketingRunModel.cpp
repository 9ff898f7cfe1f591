/*
 * Takes a marketing run from its start through rendering to the upload selection. startRun()
 * resets the shared state and either begins the translation or goes straight to buildRenderJobs(),
 * which sets up a render queue. renderNext() puts one image on the worker pool; the watcher's
 * signal leads back to renderJobFinished(), which records the file and asks for the next one,
 * until finishRenderQueue() closes the run. Run state is touched on the GUI thread, and the worker
 * gets copies. Cancelling marks tokens that the queue checks between images.
 */
#include "app/marketing/MarketingRunModel.h"

#include "app/marketing/MarketingTranslationEngines.h"
#include "core/LocaleDisplayName.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/FileLock.h"
#include "core/support/Files.h"
#include "core/support/Outcome.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTextLayout>
#include <QtConcurrent>

namespace tsn {

namespace {

const QString renderErrorPrefix = QStringLiteral("Render-Fehler: ");
const QString selectionNotSaved = QStringLiteral("Upload-Auswahl nicht gespeichert: ");
const QString selectionUnreadable =
    QStringLiteral("Upload-Auswahl nicht geändert: upload-selection.json ist nicht lesbar.");

// A headline of this many lines gets a warning even when it fits.
constexpr int manyLines = 3;

} // namespace

// The render queue of one run: the jobs in order, the next one to start, what has been
// written so far per locale, and the first error.
struct MarketingRunModel::RenderQueue {
    QList<MarketingRenderJob> jobs;
    // A copy is published as m_renderTask, and through it cancelRun() reaches this queue.
    CancelToken token;
    // Index of the job being rendered. It rises only after a success, so it is also the number of
    // images done.
    qsizetype next = 0;
    Produced produced;
    std::optional<QString> error;
};

// The lambdas let the default `tools` argument of renderJob() and runPanoramaJob() apply, which a
// plain function pointer would not carry.
MarketingRunModel::MarketingRunModel(QObject *parent)
    : QObject(parent),
      m_renderJob([](const MarketingRenderJob &job, const QString &project) { return renderJob(job, project); }),
      m_engines(std::make_unique<MarketingTranslationEngines>()),
      m_panoramaWork([](const PanoramaJob &job, const CancelToken &cancel) { return runPanoramaJob(job, cancel); }),
      m_renderWatcher(new QFutureWatcher<std::optional<QString>>(this))
{
    // One image at a time, in the order of the jobs.
    m_workers.setMaxThreadCount(1);
    watchTranslationEngines();
    // The watcher lives on the model's thread, so the slot runs there and can change the queue
    // without a lock.
    connect(m_renderWatcher, &QFutureWatcherBase::finished, this, &MarketingRunModel::renderJobFinished);
    // The callback can be copied and called after the model is gone; the QPointer is null by then
    // and the answer is dropped.
    m_tCoord.onResult = [model = QPointer(this)](const QString &target, const QHash<QString, QString> &translations,
                                                 bool failed) {
        if (model)
            model->receiveTranslation(target, translations, failed);
    };
}

MarketingRunModel::~MarketingRunModel()
{
    // The image in progress is written whole before the model goes; none starts after it.
    if (m_render)
        m_render->token.cancel();
    if (m_renderTask)
        m_renderTask->cancel();
    if (m_translationTask)
        m_translationTask->cancel();
    // Blocks until the worker is idle. The watcher goes with the model afterwards, so the last
    // image no longer reaches renderJobFinished().
    m_workers.waitForDone();
}

void MarketingRunModel::setRenderJobFunction(RenderJobFunction function)
{
    // renderNext() copies the function for each image, so a replacement takes effect with the next
    // image, not the one in progress.
    m_renderJob = std::move(function);
}

void MarketingRunModel::startRun(const MarketingRunSpec &spec)
{
    if (m_phase.kind != Phase::Kind::Idle)
        return;
    beginWork(spec.fastlaneDirectory, spec.replaceUploadSelection);
    setSourceJobs(spec.sourceJobs);
    setResults({});
    setFailedLocales({});
    // A translation needs both targets and source texts. A plan with three targets but no source
    // text is dropped, and the source jobs are rendered as they are.
    const bool translates =
        spec.translation && !spec.translation->targets.isEmpty() && !spec.translation->sources.isEmpty();
    setPlan(translates ? spec.translation : std::nullopt);
    // Either branch comes last: without jobs, buildRenderJobs() is back at idle before it returns,
    // so the run's state has to be complete by now.
    if (translates)
        startTranslation();
    else
        buildRenderJobs(m_sourceJobs);
}

void MarketingRunModel::beginWork(const QString &fastlaneDirectory, bool replaceUploadSelection)
{
    setWarningsOwnerPath(fastlaneDirectory);
    setWarnings({});
    // Cleared together with the warnings, because longHeadlineWarnings() compares by text and an
    // old entry could match a line of the new run.
    m_longHeadlines.clear();
    m_translatedBy.clear();
    // The engine list has no signal of its own, so it changes before the reminder whose signal
    // makes observers read it.
    m_reminderEngines.clear();
    setTranslationReminder(false);
    setReplaceUploadSelection(replaceUploadSelection);
    setFastlaneDirectory(fastlaneDirectory);
}

void MarketingRunModel::cancelRun()
{
    ++m_translationGeneration;
    if (m_translationTask) {
        m_translationTask->cancel();
        setTranslationTask(std::nullopt);
    }
    setTConfig(std::nullopt);
    setQueue({});
    // The image being rendered is written first; the queue then ends itself.
    if (m_renderTask)
        m_renderTask->cancel();
    else
        setPhase(Phase::idle());
}

void MarketingRunModel::buildRenderJobs(const QList<MarketingRenderJob> &jobs)
{
    if (jobs.isEmpty()) {
        setPhase(Phase::idle());
        return;
    }
    for (const MarketingRenderJob &job : jobs) {
        if (const std::optional<QString> warning = longHeadlineWarning(job)) {
            // Noted before the warning is shown, so that an observer of warningsChanged() already
            // finds the line in longHeadlineWarnings().
            m_longHeadlines.append(*warning);
            appendWarning(*warning);
        }
    }
    setPhase(Phase::rendering(0, int(jobs.size())));
    m_render = std::make_unique<RenderQueue>();
    m_render->jobs = jobs;
    // Published before the first image starts, so that cancelRun() has a token to mark.
    setRenderTask(m_render->token);
    renderNext();
}

void MarketingRunModel::renderNext()
{
    // Needs a live m_render. finishRenderQueue() destroys the queue, so this reference is dead
    // after that call and the method has to return at once.
    RenderQueue &queue = *m_render;
    if (queue.token.isCancelled() || queue.next >= queue.jobs.size()) {
        finishRenderQueue();
        return;
    }
    // The worker gets copies of the function, the job and the folder and so reads no member of the
    // model while the GUI thread may change it.
    m_renderWatcher->setFuture(QtConcurrent::run(
        &m_workers, [render = m_renderJob, job = queue.jobs.at(queue.next),
                     project = m_fastlaneDirectory.value_or(QString())]() -> std::optional<QString> {
            // Nothing may cross back to the GUI thread as an exception.
            const Outcome<std::optional<QString>> outcome = outcomeOf([&] { return render(job, project); });
            // A reason returned by the function and an exception's text end up in the same
            // optional; an empty one means the image was written.
            return outcome.succeeded() ? *outcome.value : std::optional(outcome.error);
        }));
}

void MarketingRunModel::renderJobFinished()
{
    if (!m_render)
        return;
    RenderQueue &queue = *m_render;
    const std::optional<QString> failure = m_renderWatcher->result();
    // Checked before the failure, so a cancelled run reports no render error. The image just
    // written stays on disk but is not entered in `produced`.
    if (queue.token.isCancelled()) {
        finishRenderQueue();
        return;
    }
    // The first failure ends the queue: if the second of five jobs fails, the last three are not
    // started.
    if (failure) {
        queue.error = failure;
        finishRenderQueue();
        return;
    }
    const MarketingRenderJob &job = queue.jobs.at(queue.next);
    // The selection holds bare file names, so the folder is cut off. Names follow the order of the
    // jobs within each locale.
    queue.produced[job.localeCode].append(QFileInfo(job.out).fileName());
    ++queue.next;
    // With five jobs, the phase reads 2 of 5 after the second success, and 5 of 5 just before the
    // queue ends.
    setPhase(Phase::rendering(int(queue.next), int(queue.jobs.size())));
    renderNext();
}

void MarketingRunModel::finishRenderQueue()
{
    // Moved out first, so m_render is already empty while the signals below go out; the local
    // pointer keeps the data alive until the end.
    const std::unique_ptr<RenderQueue> queue = std::move(m_render);
    if (m_renderTask)
        setRenderTask(std::nullopt);
    // Done ahead of the cancel check, because a cancelled run also leaves languages without
    // images.
    noteUnrenderedLocales(queue->produced);
    if (queue->token.isCancelled()) {
        setPhase(Phase::idle());
        return;
    }
    // After an error the images already written stay on disk, but the upload selection is left
    // alone, since the set is incomplete.
    if (queue->error) {
        QStringList warnings = m_warnings;
        warnings.prepend(renderErrorPrefix + *queue->error);
        setWarnings(warnings);
    } else {
        registerUploadSelection(queue->produced);
    }
    // A run that ended in an error counts too; a cancelled one has returned above.
    setFinishedCount(m_finishedCount + 1);
    // Comes last, since an idle phase lets startRun() accept the next run, which resets the
    // members used here.
    setPhase(Phase::idle());
}

void MarketingRunModel::registerUploadSelection(const Produced &produced)
{
    if (!m_replaceUploadSelection || !m_fastlaneDirectory || produced.isEmpty())
        return;
    const QString &fastlane = *m_fastlaneDirectory;
    QString reason;
    // Under the selection lock, so that a tool run at the same time loses nothing.
    const std::unique_ptr<FileLock> lock = ScreenshotSelectionStore::lock(fastlane, &reason);
    if (!lock) {
        appendWarning(selectionNotSaved + reason);
        return;
    }
    // Read only once the lock is held, so the merge starts from the current file. The lock lasts
    // until the method returns, past the save.
    const ScreenshotSelectionStore::SelectionFile file = ScreenshotSelectionStore::read(fastlane);
    if (file.state == ScreenshotSelectionStore::SelectionFile::State::Unreadable) {
        // Written over, it would lose the other languages' selections.
        appendWarning(selectionUnreadable);
        return;
    }
    if (!ScreenshotSelectionStore::save(deduplicatedSelection(file.selection, produced), fastlane, nullptr, &reason))
        appendWarning(selectionNotSaved + reason);
}

std::optional<QString> MarketingRunModel::renderJob(const MarketingRenderJob &job, const QString &projectFolder,
                                                    const MarketingShotRenderer::Tools &tools)
{
    using Renderer = MarketingShotRenderer;
    const QString folder = QFileInfo(job.out).path();
    QString reason;
    if (!createFolder(folder, &reason, projectFolder))
        return QStringLiteral("Ordner konnte nicht angelegt werden: %1 (%2)").arg(folder, reason);
    // The renderer's steps return no error value, so their failures arrive as exceptions and
    // outcomeOf() turns them into text. The `true` merely gives the outcome a value.
    const Outcome<bool> written = outcomeOf([&] {
        const QImage base = Renderer::renderBase(job.src, job.config.gradientColors, job.config.textAbove, tools);
        const QImage image = Renderer::drawHeadline(base, job.headline, job.config);
        Renderer::writePNG(Renderer::opaqueCopy(image), job.out, projectFolder);
        return true;
    });
    if (written.succeeded())
        return std::nullopt;
    return written.error;
}

std::optional<QSize> MarketingRunModel::imagePixelSize(const QString &path)
{
    return MarketingShotRenderer::imageSize(path);
}

MarketingRunModel::HeadlineFit MarketingRunModel::fitHeadline(const QString &headline, const MarketingConfig &config,
                                                              QSize imageSize)
{
    const auto band = MarketingShotRenderer::headlineBand(imageSize.width(), imageSize.height(), config.textAbove);
    HeadlineFit fit;
    // The band's height is a fraction of the image: a band of 0.25 in an image 2868 pixels high
    // would give 717 pixels.
    fit.maxHeight = imageSize.height() * band.height;
    const MarketingShotRenderer::FittedHeadline fitted =
        MarketingShotRenderer::fitHeadline(headline, config, imageSize.width(), fit.maxHeight);
    fit.fontSize = fitted.fontSize;
    fit.fits = fitted.fits;
    // Without a layout there is nothing to count, so the headline has zero lines.
    fit.lines = fitted.text.layout ? fitted.text.layout->lineCount() : 0;
    return fit;
}

std::optional<QString> MarketingRunModel::longHeadlineWarning(const MarketingRenderJob &job)
{
    const QString headline = job.headline.trimmed();
    if (headline.isEmpty())
        return std::nullopt;
    const std::optional<QSize> size = imagePixelSize(job.src);
    if (!size || size->width() < 1 || size->height() < 1)
        return std::nullopt;
    const HeadlineFit fit = fitHeadline(headline, job.config, *size);
    // Two lines that fit give no warning, three that fit do, and a single line that does not fit
    // does as well.
    if (fit.fits && fit.lines < manyLines)
        return std::nullopt;
    return localeDisplayNameOnly(job.localeCode) + QStringLiteral(" · ") + job.base + QStringLiteral(": ")
        + QString::number(fit.lines) + QStringLiteral(" Zeilen, Schrift wird klein");
}

// Filters the current warnings rather than returning m_longHeadlines, so lines that were dismissed
// through setWarnings() disappear here too.
QStringList MarketingRunModel::longHeadlineWarnings() const
{
    QStringList lines;
    for (const QString &line : m_warnings) {
        if (m_longHeadlines.contains(line))
            lines.append(line);
    }
    return lines;
}

void MarketingRunModel::appendWarning(const QString &line)
{
    setWarnings(m_warnings + QStringList{line});
}

void MarketingRunModel::prependWarning(const QString &line)
{
    setWarnings(QStringList{line} + m_warnings);
}

void MarketingRunModel::setPhase(const Phase &phase)
{
    if (assignIfChanged(m_phase, phase))
        Q_EMIT phaseChanged();
}

void MarketingRunModel::setWarnings(const QStringList &warnings)
{
    if (assignIfChanged(m_warnings, warnings))
        Q_EMIT warningsChanged();
}

void MarketingRunModel::setTranslationReminder(bool reminder)
{
    if (assignIfChanged(m_translationReminder, reminder))
        Q_EMIT translationReminderChanged();
}

void MarketingRunModel::setWarningsOwnerPath(const std::optional<QString> &path)
{
    if (assignIfChanged(m_warningsOwnerPath, path))
        Q_EMIT warningsOwnerPathChanged();
}

void MarketingRunModel::setFinishedCount(int count)
{
    if (assignIfChanged(m_finishedCount, count))
        Q_EMIT finishedCountChanged();
}

void MarketingRunModel::setTConfig(const std::optional<TranslationConfig> &config)
{
    if (assignIfChanged(m_tConfig, config))
        Q_EMIT tConfigChanged();
}

void MarketingRunModel::setPlan(const std::optional<MarketingTranslationPlan> &plan)
{
    // Every run's plan is news to its observers, even when it equals the last one.
    m_plan = plan;
    Q_EMIT planChanged();
}

void MarketingRunModel::setFastlaneDirectory(const std::optional<QString> &directory)
{
    if (assignIfChanged(m_fastlaneDirectory, directory))
        Q_EMIT fastlaneDirectoryChanged();
}

void MarketingRunModel::setSourceJobs(const QList<MarketingRenderJob> &jobs)
{
    // Stored without a comparison, so observers hear of every run's jobs, even when the list
    // equals the last one.
    m_sourceJobs = jobs;
    Q_EMIT sourceJobsChanged();
}

void MarketingRunModel::setQueue(const QStringList &queue)
{
    if (assignIfChanged(m_queue, queue))
        Q_EMIT queueChanged();
}

void MarketingRunModel::setResults(const Results &results)
{
    if (assignIfChanged(m_results, results))
        Q_EMIT resultsChanged();
}

void MarketingRunModel::setFailedLocales(const QStringList &locales)
{
    if (assignIfChanged(m_failedLocales, locales))
        Q_EMIT failedLocalesChanged();
}

void MarketingRunModel::setTranslationTask(const std::optional<CancelToken> &task)
{
    if (assignIfChanged(m_translationTask, task))
        Q_EMIT translationTaskChanged();
}

void MarketingRunModel::setRenderTask(const std::optional<CancelToken> &task)
{
    if (assignIfChanged(m_renderTask, task))
        Q_EMIT renderTaskChanged();
}

void MarketingRunModel::setReplaceUploadSelection(bool replace)
{
    if (assignIfChanged(m_replaceUploadSelection, replace))
        Q_EMIT replaceUploadSelectionChanged();
}

QString MarketingRunModel::panoramaManifestPath(const QString &fastlaneDirectory)
{
    return fastlaneDirectory + QStringLiteral("/tessarinstudio/panoramas.json");
}

PanoramaManifest MarketingRunModel::readPanoramaManifest(const QString &fastlaneDirectory)
{
    const std::optional<QByteArray> bytes = readFile(panoramaManifestPath(fastlaneDirectory), FileKind::Json);
    if (!bytes)
        return {};
    // A manifest that does not decode gives the same empty result as a missing one, so an empty
    // result does not prove that there is no file.
    return panoramaManifestFromJson(*bytes).value_or(PanoramaManifest());
}

} // namespace tsn
