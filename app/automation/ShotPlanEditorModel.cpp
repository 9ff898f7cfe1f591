#include "app/automation/ShotPlanEditorModel.h"

#include "app/automation/ShotStore.h"
#include "app/automation/ShotTestGenerator.h"
#include "core/XcodeProjectInspector.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/Error.h"
#include "core/support/Files.h"

#include <QFileInfo>
#include <algorithm>

namespace tsn {

namespace {

QStringList projectLanguages(const XcodeProject &project)
{
    if (!project.xcodeprojPath)
        return {};
    const std::optional<QByteArray> text =
        readFile(*project.xcodeprojPath + QStringLiteral("/project.pbxproj"), FileKind::ProjectFile);
    return text ? XcodeProjectInspector::knownRegions(*text) : QStringList();
}

// Whether something is at `path`, a dangling link included.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ShotPlanEditorModel::ShotPlanEditorModel(XcodeProject project, Services services, QObject *parent)
    : QObject(parent), m_project(std::move(project)), m_services(std::move(services)), m_plan(defaultPlan()),
      m_savedPlan(defaultPlan())
{
    if (!m_services.save)
        m_services.save = [](const ShotStore &store, const ScreenshotPlan &plan) { store.save(plan); };
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setInterval(m_services.noteDuration);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { setSaveNote(std::nullopt); });
}

QString ShotPlanEditorModel::unreadablePlanMessage(const QString &path, const QString &reason)
{
    const QFileInfo file(path);
    return QStringLiteral("„%1“ in „%2“ ist nicht lesbar (%3) und wird bei der ersten Änderung beiseitegelegt.")
        .arg(file.fileName(), file.absolutePath(), reason);
}

ScreenshotPlan ShotPlanEditorModel::defaultPlan(const QStringList &languages)
{
    ScreenshotPlan plan;
    plan.languages = languages;
    plan.lanes = {Lane::makeDefault()};
    return plan;
}

void ShotPlanEditorModel::setProject(const XcodeProject &project)
{
    const bool reload = project.url != m_project.url || project.fastlaneDirectory != m_project.fastlaneDirectory;
    m_project = project;
    Q_EMIT projectChanged();
    if (reload && m_project.fastlaneDirectory)
        loadPlan();
}

void ShotPlanEditorModel::setPlan(const ScreenshotPlan &plan)
{
    if (!assignIfChanged(m_plan, plan))
        return;
    Q_EMIT planChanged();
    savePlan();
}

void ShotPlanEditorModel::change(const std::function<void(ScreenshotPlan &)> &edit)
{
    ScreenshotPlan changed = m_plan;
    edit(changed);
    setPlan(changed);
}

void ShotPlanEditorModel::setShowAdvancedLaunch(bool show)
{
    if (assignIfChanged(m_showAdvancedLaunch, show))
        Q_EMIT showAdvancedLaunchChanged();
}

void ShotPlanEditorModel::setShowRecorder(bool show)
{
    if (assignIfChanged(m_showRecorder, show))
        Q_EMIT showRecorderChanged();
}

void ShotPlanEditorModel::setShowRun(bool show)
{
    if (assignIfChanged(m_showRun, show))
        Q_EMIT showRunChanged();
}

void ShotPlanEditorModel::setShowLocation(bool show)
{
    if (assignIfChanged(m_showLocation, show))
        Q_EMIT showLocationChanged();
}

void ShotPlanEditorModel::setBuildConfig(BuildConfiguration configuration)
{
    if (assignIfChanged(m_buildConfig, configuration))
        Q_EMIT buildConfigChanged();
}

void ShotPlanEditorModel::setShowSettings(bool show)
{
    if (assignIfChanged(m_showSettings, show))
        Q_EMIT showSettingsChanged();
}

void ShotPlanEditorModel::setSaveNote(const std::optional<QString> &note)
{
    if (assignIfChanged(m_saveNote, note))
        Q_EMIT saveNoteChanged();
}

void ShotPlanEditorModel::setSaveError(const std::optional<QString> &error)
{
    if (assignIfChanged(m_saveError, error))
        Q_EMIT saveErrorChanged();
}

void ShotPlanEditorModel::setFileNotice(const std::optional<QString> &notice)
{
    if (assignIfChanged(m_fileNotice, notice))
        Q_EMIT fileNoticeChanged();
}

void ShotPlanEditorModel::setLaneToRun(const std::optional<Lane> &lane)
{
    if (assignIfChanged(m_laneToRun, lane))
        Q_EMIT laneToRunChanged();
}

void ShotPlanEditorModel::setRecorderLane(const std::optional<Lane> &lane)
{
    if (assignIfChanged(m_recorderLane, lane))
        Q_EMIT recorderLaneChanged();
}

void ShotPlanEditorModel::setLoaded(const ScreenshotPlan &plan)
{
    // savedPlan first, so that the plan's change finds nothing to write.
    m_savedPlan = plan;
    if (assignIfChanged(m_plan, plan))
        Q_EMIT planChanged();
}

void ShotPlanEditorModel::loadPlan()
{
    m_noteTimer.stop();
    setSaveNote(std::nullopt);
    setSaveError(std::nullopt);
    setFileNotice(std::nullopt);

    if (assignIfChanged(m_supportedLocales, projectLanguages(m_project)))
        Q_EMIT supportedLocalesChanged();
    if (assignIfChanged(m_availableFlags, LaunchFlagsManifest::load(m_project.url)))
        Q_EMIT availableFlagsChanged();
    setShowAdvancedLaunch(m_availableFlags.isEmpty());

    m_unreadablePlanReason.clear();
    if (!m_project.fastlaneDirectory) {
        m_savedPlan = defaultPlan();
        if (assignIfChanged(m_plan, defaultPlan()))
            Q_EMIT planChanged();
        return;
    }
    const ShotStore store(*m_project.fastlaneDirectory);
    QString problem;
    if (const std::optional<ScreenshotPlan> loaded = store.load(&problem)) {
        setLoaded(*loaded);
        return;
    }
    setLoaded(defaultPlan(m_supportedLocales.isEmpty() ? QStringList{QStringLiteral("de-DE"), QStringLiteral("en-GB")}
                                                       : m_supportedLocales));
    if (occupied(store.planFile())) {
        m_unreadablePlanReason = problem.isEmpty() ? QStringLiteral("leer") : problem;
        setFileNotice(unreadablePlanMessage(store.planFile(), m_unreadablePlanReason));
    }
}

void ShotPlanEditorModel::writePlan(const ShotStore &store, const ScreenshotPlan &plan)
{
    if (!m_unreadablePlanReason.isEmpty()) {
        const QString path = store.planFile();
        if (occupied(path)) {
            QString reason;
            const std::optional<QString> aside = moveAside(path, &reason);
            if (!aside)
                throw Error(QStringLiteral("%1 ließ sich nicht beiseitelegen (%2).").arg(path, reason));
            setFileNotice(setAsideNotice(path, m_unreadablePlanReason, *aside));
        }
        m_unreadablePlanReason.clear();
    }
    m_services.save(store, plan);
}

void ShotPlanEditorModel::savePlan()
{
    if (!m_project.fastlaneDirectory || m_plan == m_savedPlan)
        return;
    try {
        writePlan(ShotStore(*m_project.fastlaneDirectory), m_plan);
    } catch (const Error &error) {
        setSaveError(QStringLiteral("Konnte nicht speichern: ") + error.message());
        return;
    }
    m_savedPlan = m_plan;
    setSaveError(std::nullopt);
}

void ShotPlanEditorModel::addLane()
{
    change([](ScreenshotPlan &plan) {
        plan.lanes.append(Lane{QUuid::createUuid(), QStringLiteral("Lane ") + QString::number(plan.lanes.size() + 1)});
    });
}

void ShotPlanEditorModel::renameLane(const QUuid &laneID, const QString &name)
{
    change([&](ScreenshotPlan &plan) {
        for (Lane &lane : plan.lanes) {
            if (lane.id == laneID)
                lane.name = name;
        }
    });
}

void ShotPlanEditorModel::removeLane(const QUuid &laneID)
{
    if (!canRemoveLane())
        return;
    change([&](ScreenshotPlan &plan) {
        QList<Lane> remaining = plan.lanes;
        remaining.removeIf([&](const Lane &lane) { return lane.id == laneID; });
        if (remaining.isEmpty())
            return;
        // Membership is judged against the lanes before the removal: removing the first
        // lane also moves the shots without a lane of their own.
        for (Shot &shot : plan.shots) {
            if (plan.isShot(shot, laneID))
                shot.laneID = remaining.first().id;
        }
        plan.lanes = remaining;
    });
}

void ShotPlanEditorModel::runLane(const Lane &lane)
{
    setLaneToRun(lane);
    savePlan();
    setShowRun(true);
}

void ShotPlanEditorModel::addEmptyShot(const QUuid &laneID)
{
    change([&](ScreenshotPlan &plan) {
        Shot shot;
        shot.name = QStringLiteral("Shot ") + QString::number(plan.shots.size() + 1);
        shot.laneID = laneID;
        plan.shots.append(shot);
    });
}

void ShotPlanEditorModel::recordShot(const Lane &lane)
{
    setRecorderLane(lane);
    setShowRecorder(true);
}

void ShotPlanEditorModel::insertRecordedShot(Shot shot)
{
    change([&](ScreenshotPlan &plan) {
        std::optional<QUuid> laneID;
        // A lane removed since the recording began would hide the shot in no lane's card.
        const bool recorderLaneExists =
            m_recorderLane && std::any_of(plan.lanes.cbegin(), plan.lanes.cend(),
                                          [&](const Lane &lane) { return lane.id == m_recorderLane->id; });
        if (recorderLaneExists)
            laneID = m_recorderLane->id;
        else if (!plan.lanes.isEmpty())
            laneID = plan.lanes.first().id;
        shot.laneID = laneID;
        plan.shots.append(std::move(shot));
    });
}

void ShotPlanEditorModel::deleteShot(const QUuid &shotID)
{
    change([&](ScreenshotPlan &plan) { plan.shots.removeIf([&](const Shot &shot) { return shot.id == shotID; }); });
}

QList<Shot> ShotPlanEditorModel::shotsOf(const QUuid &laneID) const
{
    QList<Shot> shots;
    for (const Shot &shot : m_plan.shots) {
        if (m_plan.showsShot(shot, laneID))
            shots.append(shot);
    }
    return shots;
}

ScreenshotPlan ShotPlanEditorModel::runPlan() const
{
    if (!m_laneToRun)
        return m_plan;
    ScreenshotPlan plan = m_plan;
    plan.shots = shotsOf(m_laneToRun->id);
    return plan;
}

void ShotPlanEditorModel::runAll()
{
    setLaneToRun(std::nullopt);
    savePlan();
    setShowRun(true);
}

void ShotPlanEditorModel::exportSnapshotTest()
{
    if (!m_project.fastlaneDirectory)
        return;
    const ShotStore store(*m_project.fastlaneDirectory);
    QString path;
    try {
        // The plan goes out with its test; what was last saved stays as it is, so that
        // the next change is still written.
        writePlan(store, m_plan);
        path = store.write(ShotTestGenerator::snapshotTestSource(m_plan, exportClassName), exportFileName);
    } catch (const Error &error) {
        m_noteTimer.stop();
        setSaveNote(std::nullopt);
        setSaveError(QStringLiteral("Konnte nicht erzeugen: ") + error.message());
        return;
    }
    setSaveError(std::nullopt);
    ++m_noteToken;
    // A repeated export shows the same text anew for the full time.
    m_saveNote = QStringLiteral("Testcode erzeugt: ") + path;
    Q_EMIT saveNoteChanged();
    m_noteTimer.start();
}

bool ShotPlanEditorModel::canRunLane(const QUuid &laneID) const
{
    return m_project.xcodeprojPath && m_project.bundleIdentifier && !shotsOf(laneID).isEmpty();
}

bool ShotPlanEditorModel::canRunAll() const
{
    return m_project.xcodeprojPath && m_project.bundleIdentifier && !m_plan.shots.isEmpty();
}

PlanLocation ShotPlanEditorModel::locationStart() const
{
    return m_plan.location.value_or(PlanLocation{defaultLatitude, defaultLongitude});
}

void ShotPlanEditorModel::applyLocation(double latitude, double longitude)
{
    change([&](ScreenshotPlan &plan) { plan.location = PlanLocation{latitude, longitude}; });
}

void ShotPlanEditorModel::clearLocation()
{
    change([](ScreenshotPlan &plan) { plan.location.reset(); });
}

} // namespace tsn
