#pragma once
#include "app/automation/LaunchFlagsManifest.h"
#include "app/automation/ShotPlan.h"
#include "app/automation/ShotPlanMerge.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/ReloadNotice.h"
#include "app/platform/FolderWatcher.h"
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
struct ShotPlanFile;

// What the shot-plan editor's model writes with and how long its notes stay; tests put a
// counting store here.
struct ShotPlanEditorServices {
    // Writes the plan to "shots.json" of `store`'s folder; throws tsn::Error. Empty:
    // ShotStore::save.
    std::function<void(const ShotStore &store, const ScreenshotPlan &plan)> save;
    // How long a confirmation note stays on screen.
    std::chrono::milliseconds noteDuration{3000};
    // Asks which version holds where the user's edit and an outside change meet (the
    // places named in the user's words); `answered` is called once. Empty: nothing is
    // asked and nothing is written there, as if the user had cancelled.
    std::function<void(const QStringList &places, std::function<void(OutsideChange::Answer)> answered)> ask;
};

// The state of the shot-plan editor of one project: the plan being edited and the plan as
// last loaded or written, the project's languages and launch flags, the confirmation and
// error lines, the flags that open the recorder, run and location sheets, the build
// configuration and the lanes chosen for a run or a recording.
//
// The plan is read from the project's files by loadPlan(), and "shots.json" is written
// after every change that makes the plan differ from the one last read or written; a load
// never writes. Others write the file too (the user's editor, git, the agents): a save
// applies the user's change to the file as it is then, place by place (mergeShotPlans),
// so that what the user did not touch is never written back; where the user's change and
// an outside one meet, it asks (Services::ask) and writes nothing until answered. The
// editor follows the file: a change made outside is taken in at once where the user has
// no unsaved edit and no text field being typed in (a short notice says so); where the
// user has one, the place is marked and the next save decides. A fastlane folder that is
// gone is no deleted plan: what is shown stays, and the save fails with the reason.
//
// The plan's other inputs, the project's languages ("project.pbxproj") and its launch
// flags ("tessarin-flags.json"), are followed too: watched, and read again by refresh().
// A project folder (or fastlane folder) that is gone is said so (goneNotice()): the plan
// shown stays and the editor takes no change until the folder is back; a load that finds
// it gone shows no plan at all (hasPlan()), never an empty one.
//
// A "shots.json" that is there but does not decode is not overwritten: the editor says so
// and why in its file notice, and the next write moves the old file aside
// ("shots.json.unreadable-<stamp>") before it writes; the notice then names the new name,
// until the next load.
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
    // Why no flags are offered although "tessarin-flags.json" is there; empty otherwise.
    const std::optional<QString> &flagsNotice() const { return m_flagsNotice; }
    bool showAdvancedLaunch() const { return m_showAdvancedLaunch; }
    void setShowAdvancedLaunch(bool show);
    const std::optional<QString> &saveNote() const { return m_saveNote; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    // What the user has to know about "shots.json" itself: that it could not be read and
    // why, then where it was put aside. Kept until the next load.
    const std::optional<QString> &fileNotice() const { return m_fileNotice; }
    // Why nothing can be changed now: the project folder or its fastlane folder is not
    // there (renamed, deleted, not mounted). Empty while it is.
    const std::optional<QString> &goneNotice() const { return m_goneNotice; }
    bool isFolderGone() const { return m_goneNotice.has_value(); }
    // Whether plan() is the project's plan: false after a load that found the folder gone.
    bool hasPlan() const { return m_hasPlan; }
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
    // Writes the user's change to "shots.json" as it is now; a failure shows in
    // saveError() and the next change tries again. Asks first where an outside change
    // meets the user's.
    void savePlan();
    // Takes in what changed in "shots.json" since it was last read or written (the
    // folder watcher calls this; so may a test).
    void followDisk();
    // Reads the project's languages and launch flags again and follows "shots.json",
    // keeping what the user has not saved (the project screen's "↻", the tab coming into
    // view, a change of those files).
    void refresh();
    // A text field of the editor has the focus (the user may be typing); its place counts
    // as edited against outside changes while it has it.
    void setTyping(bool typing);

    // The plan differs from what was last read or written: a save failed, a question is
    // open or was cancelled, or an outside change met the user's edits.
    bool hasUnsavedEdits() const;
    // Whether "automatisch gespeichert" holds: no unsaved edit, no error, no open question.
    bool isSaved() const { return m_saved; }
    // The question is open; nothing is written until it is answered.
    bool isAsking() const { return m_asking; }
    // The places changed outside while the user has unsaved edits there (marked).
    const QList<ShotPlanPlace> &changedOutside() const { return m_changedOutside; }
    bool laneChangedOutside(const QUuid &laneID) const;
    // Shown for a while after the editor took in a change made outside.
    const std::optional<QString> &reloadNotice() const { return m_reloadNotice.text(); }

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
    void flagsNoticeChanged();
    void showAdvancedLaunchChanged();
    void saveNoteChanged();
    void saveErrorChanged();
    void fileNoticeChanged();
    void goneNoticeChanged();
    void hasPlanChanged();
    void showRecorderChanged();
    void showRunChanged();
    void showLocationChanged();
    void buildConfigChanged();
    void showSettingsChanged();
    void laneToRunChanged();
    void recorderLaneChanged();
    void savedChanged();
    void askingChanged();
    void changedOutsideChanged();
    void reloadNoticeChanged();

private:
    enum class SaveStep { Done, Ask, Failed };

    void change(const std::function<void(ScreenshotPlan &)> &edit);
    // Saves now, then runs `then` with whether it was written (or there was nothing to
    // write); while a question is open, after its answer. `forExport` writes the plan
    // even where the file is missing and words a failure as the export's.
    void save(bool forExport, std::function<void(bool saved)> then);
    void continueSave(ShotPlanMerger::Prefer prefer, const QList<ShotPlanPlace> &answered);
    // Merges and writes; Ask leaves the conflicts in m_conflicts.
    SaveStep saveNow(ShotPlanMerger::Prefer prefer, const QList<ShotPlanPlace> &answered);
    void startAsking(const QList<ShotPlanPlace> &places);
    void answered(OutsideChange::Answer answer, const QList<ShotPlanPlace> &places);
    // "shots.json" now; a file without lanes gets the lane the editor already has.
    ShotPlanFile readDisk(const ShotStore &store) const;
    // Moves an undecodable "shots.json" aside before it would be written over. Throws tsn::Error.
    void setAside(const QString &path, const QString &problem);
    // The plan the editor starts from without a usable file: the project's languages.
    ScreenshotPlan startPlan() const;
    void watchPlanFolder();
    // Reads the project's languages and launch flags; nothing while the folder is gone.
    void readInputs();
    // Whether the folder is there (goneNotice()); false when it is not.
    bool checkFolder();
    void setGoneNotice(const std::optional<QString> &notice);
    void setFlags(const QList<LaunchFlag> &flags, const std::optional<QString> &notice);
    void setHasPlan(bool hasPlan);
    void setSaveNote(const std::optional<QString> &note);
    void setSaveError(const std::optional<QString> &error);
    void setFileNotice(const std::optional<QString> &notice);
    // The file notice that "shots.json" at `path` gives no plan, for `problem`.
    void setUnreadableNotice(const QString &path, const QString &problem);
    void setLaneToRun(const std::optional<Lane> &lane);
    void setRecorderLane(const std::optional<Lane> &lane);
    void setLoaded(const ScreenshotPlan &plan);
    // Shows `plan` without saving it.
    void assignPlan(const ScreenshotPlan &plan);
    void setChangedOutside(const QList<ShotPlanPlace> &places);
    // The editor changes the plan shown from `shown` to `next` by itself (what it took in
    // from the file): the plan from before the typing follows, but where the user typed.
    void followTyping(const ScreenshotPlan &shown, const ScreenshotPlan &next);
    void setAsking(bool asking);
    void updateSaved();

    XcodeProject m_project;
    Services m_services;

    ScreenshotPlan m_plan;
    ScreenshotPlan m_savedPlan;
    QStringList m_supportedLocales;
    QList<LaunchFlag> m_availableFlags;
    std::optional<QString> m_flagsNotice;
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

    QTimer m_noteTimer;
    FolderWatcher m_watcher;       // "shots.json"
    FolderWatcher m_inputsWatcher; // the project folder's own entries and the .xcodeproj
    FolderWatcher m_placeWatcher;  // the project folder's parent, alone
    std::optional<QString> m_goneNotice;
    bool m_hasPlan = true;
    bool m_unreadableNotice = false; // the file notice says that "shots.json" gives no plan
    bool m_diskHadPlan = false; // the base came from "shots.json", not from the default
    std::optional<ScreenshotPlan> m_typingFrom;
    bool m_saveWhenTypingEnds = false;
    bool m_asking = false;
    int m_askToken = 0; // an answer to a question of an earlier load is dropped
    QList<ShotPlanPlace> m_conflicts;
    bool m_exportPending = false;
    QList<std::function<void(bool)>> m_afterSave;
    QList<ShotPlanPlace> m_changedOutside;
    ReloadNotice m_reloadNotice;
    bool m_saved = true;
};

} // namespace tsn
