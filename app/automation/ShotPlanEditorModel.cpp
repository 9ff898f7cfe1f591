#include "app/automation/ShotPlanEditorModel.h"

#include "app/automation/ShotStore.h"
#include "app/automation/ShotTestGenerator.h"
#include "core/XcodeProjectInspector.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/Error.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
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

// What the capture tab says while the project folder, or its fastlane folder, is not
// there; nothing when both are.
std::optional<QString> goneFolderNotice(const XcodeProject &project)
{
    const auto gone = [](const QString &what, const QString &path) {
        return QStringLiteral("%1 „%2“ ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt). Bis er "
                              "zurück ist, lässt sich am Aufnahmeplan nichts ändern.")
            .arg(what, QDir::toNativeSeparators(path));
    };
    if (!QFileInfo(project.url).isDir())
        return gone(QStringLiteral("Der Projektordner"), project.url);
    if (project.fastlaneDirectory && !QFileInfo(*project.fastlaneDirectory).isDir())
        return gone(QStringLiteral("Der fastlane-Ordner"), *project.fastlaneDirectory);
    return std::nullopt;
}

const QString saveFailure = QStringLiteral("Konnte nicht speichern: ");
const QString exportFailure = QStringLiteral("Konnte nicht erzeugen: ");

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
    connect(&m_reloadNotice, &ReloadNotice::changed, this, &ShotPlanEditorModel::reloadNoticeChanged);
    connect(&m_watcher, &FolderWatcher::changed, this, &ShotPlanEditorModel::followDisk);
    connect(&m_inputsWatcher, &FolderWatcher::changed, this, &ShotPlanEditorModel::refresh);
    connect(&m_placeWatcher, &FolderWatcher::changed, this, &ShotPlanEditorModel::refresh);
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
    const bool inputsMoved = project.xcodeprojPath != m_project.xcodeprojPath;
    m_project = project;
    Q_EMIT projectChanged();
    if (reload && m_project.fastlaneDirectory) {
        loadPlan();
    } else if (reload) {
        // Nothing is read or written without a fastlane folder: nothing can be gone.
        watchPlanFolder();
        setGoneNotice(std::nullopt);
        setHasPlan(true);
    } else if (inputsMoved) {
        // Another project file after a rescan: its languages now.
        watchPlanFolder();
        refresh();
    }
}

void ShotPlanEditorModel::setPlan(const ScreenshotPlan &plan)
{
    if (!assignIfChanged(m_plan, plan))
        return;
    Q_EMIT planChanged();
    savePlan();
    updateSaved();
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
    updateSaved();
}

void ShotPlanEditorModel::setFileNotice(const std::optional<QString> &notice)
{
    m_unreadableNotice = false;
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
    if (m_typingFrom)
        m_typingFrom = plan; // a field keeps the focus across a load; nothing is typed yet
    assignPlan(plan);
}

void ShotPlanEditorModel::refresh()
{
    if (!m_project.fastlaneDirectory)
        return;
    followDisk();
    readInputs();
}

void ShotPlanEditorModel::readInputs()
{
    // A folder that is gone has no languages or flags to offer: what was read stays.
    if (m_goneNotice)
        return;
    if (assignIfChanged(m_supportedLocales, projectLanguages(m_project)))
        Q_EMIT supportedLocalesChanged();
    QString problem;
    const QList<LaunchFlag> flags = LaunchFlagsManifest::load(m_project.url, &problem);
    setFlags(flags, problem.isEmpty() ? std::nullopt
                                      : std::optional(LaunchFlagsManifest::unreadableMessage(problem)));
}

void ShotPlanEditorModel::setFlags(const QList<LaunchFlag> &flags, const std::optional<QString> &notice)
{
    if (assignIfChanged(m_availableFlags, flags))
        Q_EMIT availableFlagsChanged();
    if (assignIfChanged(m_flagsNotice, notice))
        Q_EMIT flagsNoticeChanged();
}

bool ShotPlanEditorModel::checkFolder()
{
    setGoneNotice(goneFolderNotice(m_project));
    return !m_goneNotice;
}

void ShotPlanEditorModel::setGoneNotice(const std::optional<QString> &notice)
{
    if (assignIfChanged(m_goneNotice, notice))
        Q_EMIT goneNoticeChanged();
}

void ShotPlanEditorModel::setHasPlan(bool hasPlan)
{
    if (assignIfChanged(m_hasPlan, hasPlan))
        Q_EMIT hasPlanChanged();
}

void ShotPlanEditorModel::assignPlan(const ScreenshotPlan &plan)
{
    if (assignIfChanged(m_plan, plan))
        Q_EMIT planChanged();
    updateSaved();
}

void ShotPlanEditorModel::setChangedOutside(const QList<ShotPlanPlace> &places)
{
    if (assignIfChanged(m_changedOutside, places))
        Q_EMIT changedOutsideChanged();
}

void ShotPlanEditorModel::setAsking(bool asking)
{
    if (assignIfChanged(m_asking, asking))
        Q_EMIT askingChanged();
    updateSaved();
}

void ShotPlanEditorModel::updateSaved()
{
    if (assignIfChanged(m_saved, !m_saveError && !m_asking && !hasUnsavedEdits()))
        Q_EMIT savedChanged();
}

bool ShotPlanEditorModel::hasUnsavedEdits() const
{
    return m_project.fastlaneDirectory && m_plan != m_savedPlan;
}

bool ShotPlanEditorModel::laneChangedOutside(const QUuid &laneID) const
{
    return std::any_of(m_changedOutside.cbegin(), m_changedOutside.cend(),
                       [&](const ShotPlanPlace &place) { return place.lane == laneID; });
}

ScreenshotPlan ShotPlanEditorModel::startPlan() const
{
    return defaultPlan(m_supportedLocales.isEmpty() ? QStringList{QStringLiteral("de-DE"), QStringLiteral("en-GB")}
                                                    : m_supportedLocales);
}

void ShotPlanEditorModel::watchPlanFolder()
{
    if (!m_project.fastlaneDirectory) {
        m_watcher.watch({});
        m_inputsWatcher.watch({});
        m_placeWatcher.watch({});
        return;
    }
    m_watcher.watch({ShotStore(*m_project.fastlaneDirectory).folder()}, 0);
    // The flags file and the fastlane folder are entries of the project folder, the
    // project file is one of the .xcodeproj; the project folder itself is an entry of its
    // parent, where it is seen to go (renamed, moved away) and to come back.
    QStringList inputs{m_project.url};
    if (m_project.xcodeprojPath)
        inputs.append(*m_project.xcodeprojPath);
    m_inputsWatcher.watch(inputs, 0);
    m_placeWatcher.watch({QFileInfo(m_project.url).absolutePath()}, -1);
}

void ShotPlanEditorModel::loadPlan()
{
    m_noteTimer.stop();
    setSaveNote(std::nullopt);
    setSaveError(std::nullopt);
    setFileNotice(std::nullopt);
    // A question still open belongs to what was shown before; its answer is dropped.
    ++m_askToken;
    setAsking(false);
    m_conflicts.clear();
    m_exportPending = false;
    m_afterSave.clear();
    m_saveWhenTypingEnds = false;
    setChangedOutside({});

    m_diskHadPlan = false;
    watchPlanFolder();
    if (m_project.fastlaneDirectory && !checkFolder()) {
        // Nothing of this project can be read: no plan is shown rather than an empty one.
        setHasPlan(false);
        if (assignIfChanged(m_supportedLocales, QStringList()))
            Q_EMIT supportedLocalesChanged();
        setFlags({}, std::nullopt);
        m_savedPlan = defaultPlan();
        assignPlan(m_savedPlan);
        return;
    }
    setGoneNotice(std::nullopt);
    setHasPlan(true);
    readInputs();
    setShowAdvancedLaunch(m_availableFlags.isEmpty());

    if (!m_project.fastlaneDirectory) {
        m_savedPlan = defaultPlan();
        assignPlan(defaultPlan());
        return;
    }
    const ShotStore store(*m_project.fastlaneDirectory);
    const ShotPlanFile file = store.read();
    if (file.plan) {
        m_diskHadPlan = true;
        setLoaded(*file.plan);
        return;
    }
    setLoaded(startPlan());
    if (file.present)
        setUnreadableNotice(store.planFile(), file.problem);
}

void ShotPlanEditorModel::setUnreadableNotice(const QString &path, const QString &problem)
{
    setFileNotice(unreadablePlanMessage(path, problem.isEmpty() ? QStringLiteral("leer") : problem));
    m_unreadableNotice = true;
}

ShotPlanFile ShotPlanEditorModel::readDisk(const ShotStore &store) const
{
    ShotPlanFile file = store.read();
    // Each read of a file without lanes makes a new default lane; it is the one shown.
    if (file.plan && file.laneAdded && !m_savedPlan.lanes.isEmpty())
        file.plan->lanes.first().id = m_savedPlan.lanes.constFirst().id;
    return file;
}

void ShotPlanEditorModel::setAside(const QString &path, const QString &problem)
{
    QString reason;
    const std::optional<QString> aside = moveAside(path, &reason);
    if (!aside)
        throw Error(QStringLiteral("%1 ließ sich nicht beiseitelegen (%2).").arg(path, reason));
    setFileNotice(setAsideNotice(path, problem.isEmpty() ? QStringLiteral("leer") : problem, *aside));
}

void ShotPlanEditorModel::savePlan() { save(false, {}); }

void ShotPlanEditorModel::save(bool forExport, std::function<void(bool saved)> then)
{
    if (then)
        m_afterSave.append(std::move(then));
    m_exportPending = m_exportPending || forExport;
    if (m_asking)
        return; // the answer saves what there is then
    continueSave(ShotPlanMerger::Prefer::Mine, {});
}

void ShotPlanEditorModel::continueSave(ShotPlanMerger::Prefer prefer, const QList<ShotPlanPlace> &answered)
{
    const SaveStep step = saveNow(prefer, answered);
    if (step == SaveStep::Ask) {
        startAsking(m_conflicts);
        return;
    }
    m_exportPending = false;
    const QList<std::function<void(bool)>> then = std::exchange(m_afterSave, {});
    for (const std::function<void(bool)> &next : then)
        next(step == SaveStep::Done);
}

ShotPlanEditorModel::SaveStep ShotPlanEditorModel::saveNow(ShotPlanMerger::Prefer prefer,
                                                           const QList<ShotPlanPlace> &answered)
{
    if (!m_project.fastlaneDirectory)
        return SaveStep::Done;
    if (!m_exportPending && !hasUnsavedEdits())
        return SaveStep::Done;
    const ShotStore store(*m_project.fastlaneDirectory);
    ScreenshotPlan written = m_plan;
    try {
        // Read just before the write: the editor is one writer among several.
        ShotPlanFile disk = readDisk(store);
        if (disk.present && !disk.plan) {
            setAside(store.planFile(), disk.problem);
            disk.present = false;
        }
        if (!disk.plan) {
            m_services.save(store, written);
        } else {
            const ShotPlanMerge merged =
                mergeShotPlans(ShotPlanMerger::Mode::Save, prefer, m_savedPlan, m_plan, *disk.plan);
            if (!ShotPlanMerger::covers(answered, merged.conflicts)) {
                // The file could be read: an earlier failure no longer holds; what is
                // unsaved now is told by the question and the marks.
                setSaveError(std::nullopt);
                m_conflicts = merged.conflicts;
                return SaveStep::Ask;
            }
            written = merged.plan;
            if (written != *disk.plan)
                m_services.save(store, written);
        }
    } catch (const Error &error) {
        if (m_exportPending) {
            m_noteTimer.stop();
            setSaveNote(std::nullopt);
        }
        setSaveError((m_exportPending ? exportFailure : saveFailure) + error.message());
        return SaveStep::Failed;
    }
    m_diskHadPlan = true;
    m_savedPlan = written;
    const bool tookOutside = written != m_plan;
    followTyping(m_plan, written);
    assignPlan(written);
    setChangedOutside({});
    setSaveError(std::nullopt);
    if (tookOutside)
        m_reloadNotice.show();
    return SaveStep::Done;
}

void ShotPlanEditorModel::startAsking(const QList<ShotPlanPlace> &places)
{
    m_saveWhenTypingEnds = false; // asked now
    setChangedOutside(places);
    setAsking(true);
    if (!m_services.ask) {
        answered(OutsideChange::Answer::Cancel, places);
        return;
    }
    QStringList labels;
    for (const ShotPlanPlace &place : places)
        labels.append(place.label);
    const QPointer<ShotPlanEditorModel> self(this);
    const int token = m_askToken;
    m_services.ask(labels, [self, token, places](OutsideChange::Answer answer) {
        if (self && self->m_askToken == token)
            self->answered(answer, places);
    });
}

void ShotPlanEditorModel::answered(OutsideChange::Answer answer, const QList<ShotPlanPlace> &places)
{
    setAsking(false);
    if (answer == OutsideChange::Answer::Cancel) {
        // Nothing is written; the edits stay, marked, and the next change asks again.
        m_exportPending = false;
        const QList<std::function<void(bool)>> then = std::exchange(m_afterSave, {});
        for (const std::function<void(bool)> &next : then)
            next(false);
        return;
    }
    continueSave(answer == OutsideChange::Answer::KeepMine ? ShotPlanMerger::Prefer::Mine
                                                           : ShotPlanMerger::Prefer::Outside,
                 places);
}

void ShotPlanEditorModel::followDisk()
{
    if (!m_project.fastlaneDirectory)
        return;
    // A folder that is gone (renamed, deleted, not mounted) is no deleted plan: what is
    // shown stays, and says so.
    const bool wasGone = isFolderGone();
    if (!checkFolder())
        return;
    if (!m_hasPlan) {
        loadPlan(); // back after a load that found it gone
        return;
    }
    if (wasGone)
        readInputs();
    if (m_asking)
        return;
    const ShotStore store(*m_project.fastlaneDirectory);
    const ShotPlanFile disk = readDisk(store);
    const bool editing = hasUnsavedEdits() || m_typingFrom;
    if (disk.present && !disk.plan) {
        // Perhaps an editor half way through; the next save sets it aside.
        setUnreadableNotice(store.planFile(), disk.problem);
        return;
    }
    // Mended outside: the warning that it could not be read no longer holds.
    if (m_unreadableNotice)
        setFileNotice(std::nullopt);
    const ScreenshotPlan shown = m_plan;
    if (!disk.plan) {
        // Removed outside: without edits the editor starts anew as without a file; edits
        // stay, and the next save writes the plan whole.
        if (!m_diskHadPlan || editing)
            return;
        m_diskHadPlan = false;
        setLoaded(startPlan());
        setChangedOutside({});
    } else if (*disk.plan == m_savedPlan) {
        m_diskHadPlan = true;
        return; // the editor's own write, or nothing new
    } else if (!editing) {
        m_diskHadPlan = true;
        setLoaded(*disk.plan);
        setChangedOutside({});
    } else {
        m_diskHadPlan = true;
        const ShotPlanMerge merged = mergeShotPlans(ShotPlanMerger::Mode::Follow, ShotPlanMerger::Prefer::Mine,
                                                    m_savedPlan, m_plan, *disk.plan,
                                                    m_typingFrom ? &*m_typingFrom : nullptr);
        m_savedPlan = merged.base;
        followTyping(m_plan, merged.plan);
        assignPlan(merged.plan);
        setChangedOutside(merged.conflicts);
        m_saveWhenTypingEnds = m_typingFrom && !merged.conflicts.isEmpty();
    }
    if (m_plan != shown)
        m_reloadNotice.show();
}

void ShotPlanEditorModel::followTyping(const ScreenshotPlan &shown, const ScreenshotPlan &next)
{
    // Where the user has not typed, the plan from before the typing takes what the editor
    // takes in; kept, it would make the next outside change there look like one that
    // meets the user's typing, and the question would offer to undo it.
    if (m_typingFrom)
        m_typingFrom =
            mergeShotPlans(ShotPlanMerger::Mode::Save, ShotPlanMerger::Prefer::Mine, shown, *m_typingFrom, next).plan;
}

void ShotPlanEditorModel::setTyping(bool typing)
{
    if (typing) {
        if (!m_typingFrom)
            m_typingFrom = m_plan;
        return;
    }
    m_typingFrom.reset();
    // What was typed against an outside change is decided as the field is left.
    if (std::exchange(m_saveWhenTypingEnds, false) && hasUnsavedEdits())
        savePlan();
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
    // The run takes the plan as saved; a question first, where one is due.
    save(false, [this](bool) { setShowRun(true); });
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
    save(false, [this](bool) { setShowRun(true); });
}

void ShotPlanEditorModel::exportSnapshotTest()
{
    if (!m_project.fastlaneDirectory)
        return;
    // The plan goes out with its test: saved as the autosave saves, the file written
    // even where there is none yet.
    save(true, [this](bool saved) {
        if (!saved)
            return;
        const ShotStore store(*m_project.fastlaneDirectory);
        QString path;
        try {
            path = store.write(ShotTestGenerator::snapshotTestSource(m_plan, exportClassName), exportFileName);
        } catch (const Error &error) {
            m_noteTimer.stop();
            setSaveNote(std::nullopt);
            setSaveError(exportFailure + error.message());
            return;
        }
        setSaveError(std::nullopt);
        ++m_noteToken;
        // A repeated export shows the same text anew for the full time.
        m_saveNote = QStringLiteral("Testcode erzeugt: ") + path;
        Q_EMIT saveNoteChanged();
        m_noteTimer.start();
    });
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
