#pragma once
#include "app/automation/LaunchFlagsManifest.h"
#include "app/automation/ShotPlan.h"
#include "app/runs/BuildConfiguration.h"
#include "core/XcodeProject.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace tsn {

class ShotStore;

// What the shot-plan editor's model writes with and how long its notes stay; tests put a
// counting store here.
struct ShotPlanEditorServices {
    // Writes the plan to "shots.json" of `store`'s folder; throws tsn::Error. Empty:
    // ShotStore::save.
    std::function<void(const ShotStore &store, const ScreenshotPlan &plan)> save;
    // How long a confirmation note stays on screen.
    std::chrono::milliseconds noteDuration{3000};
};

// The state of the shot-plan editor of one project: the plan being edited and the plan as
// last loaded or written, the project's languages and launch flags, the confirmation and
// error lines, the flags that open the recorder, run and location sheets, the build
// configuration and the lanes chosen for a run or a recording.
//
// The plan is read from the project's files by loadPlan() and written back to
// "shots.json" after every change that makes it differ from the last written one; a load
// never writes. A "shots.json" that is there but does not decode is not overwritten: the
// editor starts from the default plan, says so and why in its file notice, and the first
// write moves the old file aside ("shots.json.unreadable-<stamp>") before it writes; the
// notice then names the new name, until the next load.
//
// Without a fastlane folder nothing is loaded or written. Observed fields notify only
// when they change. GUI thread only.
class ShotPlanEditorModel : public QObject {
    Q_OBJECT
public:
    using Services = ShotPlanEditorServices;

    explicit ShotPlanEditorModel(XcodeProject project, Services services = {}, QObject *parent = nullptr);

    static constexpr double defaultLatitude = 37.3349;
    static constexpr double defaultLongitude = -122.009;
    static inline const QString exportClassName = QStringLiteral("TessarinStudioScreenshots");
    static inline const QString exportFileName = QStringLiteral("TessarinStudioScreenshots.swift");
    // The file notice while "shots.json" at `path` is there but gives no plan, for `reason`.
    static QString unreadablePlanMessage(const QString &path, const QString &reason);

    // A plan with `languages`, one lane "Screenshots" with a new id and nothing else.
    static ScreenshotPlan defaultPlan(const QStringList &languages = {QStringLiteral("en")});

    const XcodeProject &project() const { return m_project; }
    // Another state of the shown project, or another project. The plan is loaded anew
    // when the project folder or its fastlane folder changed; the choices of build
    // configuration, settings group and lanes stay.
    void setProject(const XcodeProject &project);

    const ScreenshotPlan &plan() const { return m_plan; }
    // Every change of the plan goes here; it is written when it differs from savedPlan().
    void setPlan(const ScreenshotPlan &plan);
    const ScreenshotPlan &savedPlan() const { return m_savedPlan; }
    const QStringList &supportedLocales() const { return m_supportedLocales; }
    const QList<LaunchFlag> &availableFlags() const { return m_availableFlags; }
    bool showAdvancedLaunch() const { return m_showAdvancedLaunch; }
    void setShowAdvancedLaunch(bool show);
    const std::optional<QString> &saveNote() const { return m_saveNote; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    // What the user has to know about "shots.json" itself: that it could not be read and
    // why, then where it was put aside. Kept until the next load.
    const std::optional<QString> &fileNotice() const { return m_fileNotice; }
    // Raised with every new note; the note's expiry belongs to the latest one.
    int noteToken() const { return m_noteToken; }
    bool showRecorder() const { return m_showRecorder; }
    void setShowRecorder(bool show);
    bool showRun() const { return m_showRun; }
    void setShowRun(bool show);
    bool showLocation() const { return m_showLocation; }
    void setShowLocation(bool show);
    BuildConfiguration buildConfig() const { return m_buildConfig; }
    void setBuildConfig(BuildConfiguration configuration);
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    // The lane of the last "Lane starten"; none runs the whole plan.
    const std::optional<Lane> &laneToRun() const { return m_laneToRun; }
    // The lane that receives the next recorded shot.
    const std::optional<Lane> &recorderLane() const { return m_recorderLane; }

    // Reads the project's languages, launch flags and plan; clears note and error.
    void loadPlan();
    // Writes the plan when it differs from the last written one; a failure shows in
    // saveError() and the next change tries again.
    void savePlan();

    // Lanes and shots.
    void addLane();
    void renameLane(const QUuid &laneID, const QString &name);
    // Moves the lane's shots to the first remaining lane; nothing with fewer than two lanes.
    void removeLane(const QUuid &laneID);
    void runLane(const Lane &lane);
    void addEmptyShot(const QUuid &laneID);
    void recordShot(const Lane &lane);
    // The recorder's shot, appended to recorderLane() (else the first lane).
    void insertRecordedShot(Shot shot);
    // Removes every shot with that id.
    void deleteShot(const QUuid &shotID);
    // The shots listed under the lane (ScreenshotPlan::showsShot), in plan order; "Lane
    // starten" runs these.
    QList<Shot> shotsOf(const QUuid &laneID) const;
    // The plan a run gets: the whole plan, or only the shots of laneToRun().
    ScreenshotPlan runPlan() const;

    // The footer.
    void runAll();
    // Writes the plan and the snapshot test "TessarinStudioScreenshots.swift" beside it.
    void exportSnapshotTest();

    bool canRunLane(const QUuid &laneID) const;
    bool canRemoveLane() const { return m_plan.lanes.size() >= 2; }
    bool canRunAll() const;
    bool canExport() const { return !m_plan.shots.isEmpty(); }

    // The simulated location of the plan.
    PlanLocation locationStart() const;
    void applyLocation(double latitude, double longitude);
    void clearLocation();

Q_SIGNALS:
    void projectChanged();
    void planChanged();
    void supportedLocalesChanged();
    void availableFlagsChanged();
    void showAdvancedLaunchChanged();
    void saveNoteChanged();
    void saveErrorChanged();
    void fileNoticeChanged();
    void showRecorderChanged();
    void showRunChanged();
    void showLocationChanged();
    void buildConfigChanged();
    void showSettingsChanged();
    void laneToRunChanged();
    void recorderLaneChanged();

private:
    void change(const std::function<void(ScreenshotPlan &)> &edit);
    // Writes `plan`, moving an undecodable "shots.json" aside first. Throws tsn::Error.
    void writePlan(const ShotStore &store, const ScreenshotPlan &plan);
    void setSaveNote(const std::optional<QString> &note);
    void setSaveError(const std::optional<QString> &error);
    void setFileNotice(const std::optional<QString> &notice);
    void setLaneToRun(const std::optional<Lane> &lane);
    void setRecorderLane(const std::optional<Lane> &lane);
    void setLoaded(const ScreenshotPlan &plan);

    XcodeProject m_project;
    Services m_services;

    ScreenshotPlan m_plan;
    ScreenshotPlan m_savedPlan;
    QStringList m_supportedLocales;
    QList<LaunchFlag> m_availableFlags;
    bool m_showAdvancedLaunch = false;
    std::optional<QString> m_saveNote;
    std::optional<QString> m_saveError;
    std::optional<QString> m_fileNotice;
    int m_noteToken = 0;
    bool m_showRecorder = false;
    bool m_showRun = false;
    bool m_showLocation = false;
    BuildConfiguration m_buildConfig = BuildConfiguration::Release;
    bool m_showSettings = true;
    std::optional<Lane> m_laneToRun;
    std::optional<Lane> m_recorderLane;

    // Why "shots.json" gave no plan at the last load although it was there; it is moved
    // aside before the first write. Empty when there is nothing to move.
    QString m_unreadablePlanReason;
    QTimer m_noteTimer;
};

} // namespace tsn
