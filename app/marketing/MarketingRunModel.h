#pragma once
#include "app/marketing/MarketingPanoramaSpec.h"
#include "app/marketing/MarketingRunSpec.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/marketing/PanoramaItem.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/CancelToken.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;

namespace tsn {

class MarketingTranslationEngines;

// The language pair of one pending on-device translation.
struct TranslationConfig {
    QString source; // locale code
    QString target; // locale code

    bool operator==(const TranslationConfig &) const = default;
};

// The texts a marketing run hands to the on-device translation. The run writes `target`
// and `sources` together under `lock` before it asks for a translation; the reader
// copies them out under the same lock.
struct TranslationBox {
    QMutex lock;
    QString target;
    QStringList sources;
};

// The way back of on-device translations: the target locale, source text → translation,
// and whether the translation failed. GUI thread only.
struct TranslationCoordinator {
    std::function<void(const QString &target, const QHash<QString, QString> &translations, bool failed)>
        onResult;
};

// The marketing image runs of the whole application: a run takes a MarketingRunSpec,
// renders its jobs one at a time off the GUI thread into "-store.png" images, reports what
// went wrong as German warning lines and, when asked, makes the images the upload
// selection of their languages. It also hands texts to the on-device translation. Made
// once by the application model; every start needs the idle phase, so one run (or
// panorama) works at a time. Setters notify only on change, except those of `plan` and
// `sourceJobs`. GUI thread only.
class MarketingRunModel : public QObject {
    Q_OBJECT
public:
    // What the model is doing: translating into a language (its display name),
    // rendering (images done of the total), or nothing.
    struct Phase {
        enum class Kind { Idle, Translating, Rendering };
        Kind kind = Kind::Idle;
        QString languageName; // Translating only
        int done = 0;         // Rendering only
        int total = 0;        // Rendering only

        static Phase idle() { return {}; }
        static Phase translating(QString name) { return {Kind::Translating, std::move(name), 0, 0}; }
        static Phase rendering(int done, int total) { return {Kind::Rendering, {}, done, total}; }

        bool operator==(const Phase &) const = default;
    };

    // Renders one job of the run whose fastlane folder is `projectFolder`; nothing on
    // success, else the German reason. Runs on a worker and must be safe to run there.
    using RenderJobFunction =
        std::function<std::optional<QString>(const MarketingRenderJob &job, const QString &projectFolder)>;
    // Does the background work of a panorama or an import, placing no file once `cancel`
    // is set; nothing on success, else the German reason. Runs on a worker.
    using PanoramaWorkFunction = std::function<std::optional<QString>(const PanoramaJob &job, const CancelToken &cancel)>;

    // Produced file names per locale, as the upload selection takes them.
    using Produced = ScreenshotSelection;
    // Translations received per target locale: source text → translated text.
    using Results = QMap<QString, QHash<QString, QString>>;

    Q_PROPERTY(tsn::MarketingRunModel::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QStringList warnings READ warnings WRITE setWarnings NOTIFY warningsChanged)
    Q_PROPERTY(bool translationReminder READ translationReminder WRITE setTranslationReminder
                   NOTIFY translationReminderChanged)
    Q_PROPERTY(std::optional<QString> warningsOwnerPath READ warningsOwnerPath NOTIFY warningsOwnerPathChanged)
    Q_PROPERTY(int finishedCount READ finishedCount NOTIFY finishedCountChanged)
    Q_PROPERTY(std::optional<tsn::TranslationConfig> tConfig READ tConfig NOTIFY tConfigChanged)
    Q_PROPERTY(std::optional<tsn::MarketingTranslationPlan> plan READ plan NOTIFY planChanged)
    Q_PROPERTY(std::optional<QString> fastlaneDirectory READ fastlaneDirectory NOTIFY fastlaneDirectoryChanged)
    Q_PROPERTY(QList<tsn::MarketingRenderJob> sourceJobs READ sourceJobs NOTIFY sourceJobsChanged)
    Q_PROPERTY(QStringList queue READ queue NOTIFY queueChanged)
    Q_PROPERTY(tsn::MarketingRunModel::Results results READ results NOTIFY resultsChanged)
    Q_PROPERTY(QStringList failedLocales READ failedLocales NOTIFY failedLocalesChanged)
    Q_PROPERTY(std::optional<tsn::CancelToken> translationTask READ translationTask NOTIFY translationTaskChanged)
    Q_PROPERTY(std::optional<tsn::CancelToken> renderTask READ renderTask NOTIFY renderTaskChanged)
    Q_PROPERTY(bool replaceUploadSelection READ replaceUploadSelection NOTIFY replaceUploadSelectionChanged)

    explicit MarketingRunModel(QObject *parent = nullptr);
    ~MarketingRunModel() override;

    Phase phase() const { return m_phase; }
    // German lines of the last run or panorama, in the order they arose; a render error first.
    const QStringList &warnings() const { return m_warnings; }
    // True when the last run filled a headline with a machine translation.
    bool translationReminder() const { return m_translationReminder; }
    // The engines whose translations the reminder is about, in the order they filled
    // ("Lokales Modell", "Claude Code", "Codex", "on-device"); set before the reminder.
    const QStringList &reminderEngines() const { return m_reminderEngines; }
    // The lines of warnings() that say a headline is long, in their order; the others are
    // errors and notes of the translation, the render or a panorama.
    QStringList longHeadlineWarnings() const;
    // The fastlane folder of the run that produced the warnings.
    const std::optional<QString> &warningsOwnerPath() const { return m_warningsOwnerPath; }
    // Runs and panoramas that reached their end without being cancelled, since start-up.
    int finishedCount() const { return m_finishedCount; }
    // The pending on-device translation; nothing when none is pending.
    std::optional<TranslationConfig> tConfig() const { return m_tConfig; }
    TranslationBox &tBox() { return m_tBox; }
    TranslationCoordinator &tCoord() { return m_tCoord; }
    const std::optional<MarketingTranslationPlan> &plan() const { return m_plan; }
    const std::optional<QString> &fastlaneDirectory() const { return m_fastlaneDirectory; }
    const QList<MarketingRenderJob> &sourceJobs() const { return m_sourceJobs; }
    // Locales still waiting for on-device translation.
    const QStringList &queue() const { return m_queue; }
    const Results &results() const { return m_results; }
    const QStringList &failedLocales() const { return m_failedLocales; }
    // The token of the translation by a local model or an agent, while it works.
    const std::optional<CancelToken> &translationTask() const { return m_translationTask; }
    // The token of the render queue (or of a panorama), from its start until it ends.
    const std::optional<CancelToken> &renderTask() const { return m_renderTask; }
    bool replaceUploadSelection() const { return m_replaceUploadSelection; }

    // The media browser's dismissal of the notices.
    void setWarnings(const QStringList &warnings);
    void setTranslationReminder(bool reminder);
    void setWarningsOwnerPath(const std::optional<QString> &path);

    // The panorama manifest "tessarinstudio/panoramas.json" of a fastlane folder; empty
    // when the file is missing, unreadable or does not decode as a whole. Reports nothing.
    // Any thread.
    static PanoramaManifest readPanoramaManifest(const QString &fastlaneDirectory);
    static QString panoramaManifestPath(const QString &fastlaneDirectory);
    // Replaces the manifest with `manifest` (pretty-printed, sorted keys, atomically). A
    // manifest that is there but does not decode is first moved aside, never written over.
    // GUI thread.
    static MarketingFileSave writePanoramaManifest(const PanoramaManifest &manifest, const QString &fastlaneDirectory);
    // Replaces the language's entry with the item's id in its place, else appends the item.
    static MarketingFileSave upsertPanorama(const PanoramaItem &item, const QString &locale,
                                            const QString &fastlaneDirectory);
    // Removes the language's entries with `id` (the key with its last entry) and writes the
    // manifest, changed or not. The strips and the wide image are the caller's to remove.
    static MarketingFileSave deletePanorama(const QString &id, const QString &locale,
                                            const QString &fastlaneDirectory);

    // Renders a panorama of two or more screenshots off the GUI thread, cuts it into strips
    // in the request's screenshots folder (`spec.subfolder`), keeps the seam-marked wide image in
    // "tessarinstudio/panoramas", records the entry and, when asked, makes the strips the
    // language's upload selection. Refused with a warning while anything else works.
    void startPanorama(const MarketingPanoramaSpec &spec);
    // Cuts a finished wide image into the strips of the slot its proportions fit best and
    // records it as a panorama of `locale`, strips in `subfolder` of the fastlane folder.
    // Does nothing while anything else works.
    void importPanorama(const QString &imagePath, const QString &fastlaneDirectory, const QString &locale,
                        const QString &subfolder = QStringLiteral("screenshots"));
    // The standard background work: renders or slices with `tools`, the files staged and
    // put in place together, so a failure or a cancel leaves the earlier ones as they were.
    static std::optional<QString> runPanoramaJob(const PanoramaJob &job, const CancelToken &cancel,
                                                 const MarketingShotRenderer::Tools &tools =
                                                     MarketingShotRenderer::Tools::standard());
    // A new id: the first eight hexadecimal digits of a random UUID, lower case.
    static QString newPanoramaID();
    // Whether `id` is such an id, and so safe in file names.
    static bool isPanoramaID(const QString &id);
    // Replaces the background work of panoramas (tests give their own).
    void setPanoramaWorkFunction(PanoramaWorkFunction function);

    // Starts a run when the phase is idle; otherwise nothing changes at all. A run without
    // jobs (and without translation) ends at once and counts nothing.
    void startRun(const MarketingRunSpec &spec);
    // Stops the run: a pending translation is withdrawn and the model is idle again, at
    // once or, while rendering, after the image in progress has been written. Files
    // already written stay; warnings stay; nothing is counted.
    void cancelRun();

    // Makes the produced images their languages' upload selection, if the run asked for
    // it: each produced locale's list is replaced (each name once, in upload order), the
    // other locales keep theirs. A selection file that is there but does not decode is left
    // as it is, and a save that fails is reported; both as warning lines.
    void registerUploadSelection(const Produced &produced);

    // Renders one job with `tools`: its folder, the base image, headline and AI label,
    // the PNG without alpha, written only inside `projectFolder`. Nothing on success, else
    // the renderer's message or the system's reason. Blocks; any thread but the GUI thread.
    static std::optional<QString> renderJob(const MarketingRenderJob &job, const QString &projectFolder,
                                            const MarketingShotRenderer::Tools &tools = MarketingShotRenderer::Tools::standard());
    // The pixel size from the image file's header; none when it cannot be read.
    static std::optional<QSize> imagePixelSize(const QString &path);

    // How a headline fits its band at its image size: the band's height in pixels, the font
    // size it was last measured at, its line count there, and whether it fitted before
    // the size gave out (at most 14 steps of 7 %, never below 8).
    struct HeadlineFit {
        double maxHeight = 0;
        double fontSize = 0;
        int lines = 0;
        bool fits = true;
    };
    static HeadlineFit fitHeadline(const QString &headline, const MarketingConfig &config, QSize imageSize);
    // The warning line of a job whose trimmed headline would not fit or needs three lines
    // or more ("<language> · <base>: <n> Zeilen, Schrift wird klein"); none for a job
    // without headline or with an unreadable image size. GUI thread (it typesets).
    static std::optional<QString> longHeadlineWarning(const MarketingRenderJob &job);

    // Replaces what renders one job (tests give their own; the standard one uses the
    // renderer's standard tools).
    void setRenderJobFunction(RenderJobFunction function);

    // The on-device translation's answer for `target` (the coordinator's callback): the
    // translations, or that it failed. Ignored once the run was cancelled. GUI thread.
    void receiveTranslation(const QString &target, const QHash<QString, QString> &translations, bool failed);
    // Replaces the local-model and agent engines (tests give fakes); the model owns them.
    void setTranslationEngines(std::unique_ptr<MarketingTranslationEngines> engines);
    MarketingTranslationEngines &translationEngines() { return *m_engines; }
    // Whether this system has an on-device translation. Without one, a run that hands it
    // targets says why they stay untranslated, once.
    void setOnDeviceTranslationAvailable(bool available) { m_onDeviceAvailable = available; }
    bool onDeviceTranslationAvailable() const { return m_onDeviceAvailable; }

Q_SIGNALS:
    void phaseChanged();
    void warningsChanged();
    void translationReminderChanged();
    void warningsOwnerPathChanged();
    void finishedCountChanged();
    void tConfigChanged();
    void planChanged();
    void fastlaneDirectoryChanged();
    void sourceJobsChanged();
    void queueChanged();
    void resultsChanged();
    void failedLocalesChanged();
    void translationTaskChanged();
    void renderTaskChanged();
    void replaceUploadSelectionChanged();

private:
    struct RenderQueue;

    // What every run, panorama and import starts with: fresh notices owned by
    // `fastlaneDirectory`, and the folder and selection wish it works with.
    void beginWork(const QString &fastlaneDirectory, bool replaceUploadSelection);
    // The run's translation step; it ends in rendering, always.
    void startTranslation();
    // Decides what to translate for which target. Without overwriting, a target's
    // headline that is already written stays, so its source is not asked for; a target
    // with nothing to fill is not translated at all.
    void planTranslations();
    const QStringList &sourcesFor(const QString &target) const;
    // Hands the next queued target to the on-device translation, or merges when none is left.
    void translateNext();
    // The local-model or agent engine: availability, then one target after the other.
    void runEngineTranslation(int generation, const CancelToken &token);
    void translateWithEngine(int generation, const CancelToken &token, qsizetype index, QStringList incomplete);
    bool isCurrentTranslation(int generation) const;
    // Records the translations in marketing.json and renders source and target images.
    void applyTranslations();
    // Warns about long headlines, then renders `jobs` in order (idle at once without any).
    void buildRenderJobs(const QList<MarketingRenderJob> &jobs);
    void renderNext();
    void renderJobFinished();
    void finishRenderQueue();
    // An untranslated language of which nothing was rendered (the queue failed or was
    // cancelled before it) is not said to have been rendered with its old text.
    void noteUnrenderedLocales(const Produced &produced);
    // The warning of a language whose translation failed, rendered with its old headlines or
    // not; without an on-device translation, that it was missing is the reason given.
    static QString untranslatedWarning(const QString &locale, bool rendered, bool onDeviceAvailable);
    // The notice of the languages whose headlines stayed as written, since translations
    // do not overwrite them.
    static QString keptHeadlinesNotice(const QStringList &locales);
    void appendWarning(const QString &line);
    // Shows the local model's failures of the current engines among the warnings.
    void watchTranslationEngines();
    void prependWarning(const QString &line);
    // Runs `job` off the GUI thread; back on it, `finish` gets the failure unless cancelled,
    // then the model counts the panorama and is idle again.
    void runPanoramaWork(const PanoramaJob &job, std::function<void(const std::optional<QString> &failure)> finish);
    void finishPanorama(const std::optional<QString> &failure, const PanoramaItem &entry, const QString &locale,
                        const QString &fastlaneDirectory);
    // Upserts the entry, reporting a manifest moved aside or not written.
    void recordPanorama(const PanoramaItem &entry, const QString &locale, const QString &fastlaneDirectory);

    void setPhase(const Phase &phase);
    void setFinishedCount(int count);
    void setTConfig(const std::optional<TranslationConfig> &config);
    void setPlan(const std::optional<MarketingTranslationPlan> &plan);
    void setFastlaneDirectory(const std::optional<QString> &directory);
    void setSourceJobs(const QList<MarketingRenderJob> &jobs);
    void setQueue(const QStringList &queue);
    void setResults(const Results &results);
    void setFailedLocales(const QStringList &locales);
    void setTranslationTask(const std::optional<CancelToken> &task);
    void setRenderTask(const std::optional<CancelToken> &task);
    void setReplaceUploadSelection(bool replace);

    Phase m_phase;
    QStringList m_warnings;
    bool m_translationReminder = false;
    std::optional<QString> m_warningsOwnerPath;
    int m_finishedCount = 0;
    std::optional<TranslationConfig> m_tConfig;
    TranslationBox m_tBox;
    TranslationCoordinator m_tCoord;
    std::optional<MarketingTranslationPlan> m_plan;
    std::optional<QString> m_fastlaneDirectory;
    QList<MarketingRenderJob> m_sourceJobs;
    QStringList m_queue;
    Results m_results;
    QStringList m_failedLocales;
    std::optional<CancelToken> m_translationTask;
    std::optional<CancelToken> m_renderTask;
    bool m_replaceUploadSelection = false;

    RenderJobFunction m_renderJob;
    std::unique_ptr<MarketingTranslationEngines> m_engines;
    PanoramaWorkFunction m_panoramaWork;
    // Raised by every translation start and cancel: an answer for an older one is dropped.
    int m_translationGeneration = 0;
    bool m_onDeviceAvailable = true;
    bool m_onDeviceExplained = false; // the current run already said why on-device fails
    QStringList m_longHeadlines;          // the long-headline lines of the current warnings
    QHash<QString, QString> m_translatedBy; // target → label of the engine whose result it holds
    // What the current run translates: the targets with a headline to fill, and for each
    // the source texts it needs (all of the plan's when every headline is replaced).
    QStringList m_translationTargets;
    QHash<QString, QStringList> m_targetSources;
    QStringList m_reminderEngines;
    QThreadPool m_workers;
    std::unique_ptr<RenderQueue> m_render;
    QFutureWatcher<std::optional<QString>> *m_renderWatcher;
};

} // namespace tsn
