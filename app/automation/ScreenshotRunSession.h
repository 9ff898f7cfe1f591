#pragma once
#include "app/automation/ShotPlan.h"
#include "app/runs/BuildConfiguration.h"
#include "app/runs/ChangeThrottle.h"
#include "core/XcodeProject.h"
#include "core/support/LineBuffer.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace tsn {

class ChildProcess;
class NotificationCenter;
class UserDefaults;

// Skipped: the run ended (failed or cancelled) before it came to the shot.
enum class RunNodeState { Pending, Running, Done, Failed, Skipped };

// One language and one shot of a screenshot run.
struct ShotNode {
    QString language;
    QString shot; // the shot's name
    RunNodeState state = RunNodeState::Pending;

    // The language, U+0001 and the shot name.
    QString id() const { return language + QChar(0x1) + shot; }

    bool operator==(const ShotNode &) const = default;
};

// Captures the screenshots of one shot plan for one project inside the application: it
// writes the runner project with the generated in-app test, runs one shell script (the
// simulator launch of the user's app, then "xcodebuild test" of the runner), follows the
// test's markers line by line as a grid of nodes (one per language and shot, languages
// outermost) and, when the script ends with 0, files the captured images into the
// project's staging folder "tessarinstudio/screenshots/<language>/" and posts
// "tessarinScreenshotsUpdated". The script's child process belongs to the session: it
// ends on cancel() and when the session goes. Not a run of the run center, though it
// keeps the build-step count under the same key ("buildSteps.Screenshots: <name>").
//
// Observed fields notify only when they change. GUI thread only.
class ScreenshotRunSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList recentLines READ recentLines NOTIFY recentLinesChanged)
    Q_PROPERTY(int buildSteps READ buildSteps NOTIFY buildStepsChanged)
    Q_PROPERTY(int importedCount READ importedCount NOTIFY importedCountChanged)
public:
    struct Phase {
        enum class Kind { Idle, Running, Done, Failed };
        Kind kind = Kind::Idle;
        QString message; // the failure, Failed only

        static Phase idle() { return {}; }
        static Phase running() { return {Kind::Running, {}}; }
        static Phase done() { return {Kind::Done, {}}; }
        static Phase failed(const QString &message) { return {Kind::Failed, message}; }
        bool operator==(const Phase &) const = default;
    };

    // The text before the project's name in the build-step title.
    static inline const QString titlePrefix = QStringLiteral("Screenshots: ");

    // Prepares the nodes (all pending) and the expected build steps from `defaults`;
    // starts nothing. `defaults` and `notifications` must outlive the session.
    ScreenshotRunSession(XcodeProject project, ScreenshotPlan plan, BuildConfiguration configuration,
                         UserDefaults &defaults, NotificationCenter &notifications, QObject *parent = nullptr);
    // A run still going ends with its child process; no finish follows.
    ~ScreenshotRunSession() override;

    const Phase &phase() const { return m_phase; }
    const QList<ShotNode> &nodes() const { return m_nodes; }
    const QStringList &recentLines() const { return m_recentLines; }
    int buildSteps() const { return m_buildSteps; }
    std::optional<int> expectedBuildSteps() const { return m_expectedBuildSteps; }
    int importedCount() const { return m_importedCount; }
    const XcodeProject &project() const { return m_project; }
    const ScreenshotPlan &plan() const { return m_plan; }
    BuildConfiguration configuration() const { return m_configuration; }
    const std::optional<QString> &docsPath() const { return m_docsPath; }
    const std::optional<QString> &deviceUDID() const { return m_deviceUDID; }
    // The runner project's root and the derived data of its build, the same for every
    // project: "TessarinStudio/ScreenshotRun/project" and ".../dd" in the application
    // support folder.
    const QString &workDir() const { return m_workDir; }
    const QString &derivedData() const { return m_derivedData; }
    bool isTaskRunning() const { return m_child != nullptr; }

    // Nodes done, and their share of all nodes (0 without nodes).
    int doneCount() const;
    double progress() const;

    // Starts a run unless one is going. A project that cannot run (no .xcodeproj or
    // bundle identifier, an app target for another platform than iOS) or a runner project
    // that cannot be written ends in the failed phase with its message. Node states,
    // output lines, the device and the expected build steps carry over to a restart.
    void start();
    // Ends a running run as failed "Abgebrochen." (running nodes failed) and its child
    // process with it; otherwise changes nothing.
    void cancel();

    // The shell text of a run: the simulator launch of the user's app, then the runner's
    // UI test. Every inserted value is one single-quoted word; only $DEV is expanded.
    QString script(const QString &scheme) const;
    // One output line of the run: markers move nodes, "TSN-DOCS" and "== Device: " are
    // remembered, "TSN-SET-LOCATION" sets the simulator's location, build-step lines are
    // counted; every line goes to recentLines (the last 400) as received.
    void handleLine(const QString &line);
    // The end of the run's script with its exit code.
    void finish(int exitCode);
    // Files the PNGs of each plan language from the runner's Documents folder into the
    // staging folder, each replacing a same-named image whole (a failed copy leaves the
    // old one); returns how many are in place.
    int importScreenshots();

    // The first word after `marker` at the start of `line`; nothing without one.
    static std::optional<QString> markerArgument(const QString &marker, const QString &line);
    void setRunningNodes(RunNodeState state);
    // The run ended without success: what was running failed, what was waiting is skipped,
    // so that no mark goes on looking as if the run went on.
    void endUnfinishedNodes();
    void markFirstPending(const QString &language, RunNodeState state);
    void markNode(const QString &language, const QString &shot, RunNodeState state);
    // Runs "xcrun simctl location <device> set <coordinates>" off the GUI thread. Its exit
    // status is not looked at; a command past its deadline ends, and the future gives the
    // line that says so ("Keine Antwort vom Simulator nach 30 s: das Setzen des Standorts
    // wurde abgebrochen."), else nothing.
    static QFuture<std::optional<QString>> setSimulatorLocation(const QString &device, const QString &coordinates,
                                                               std::chrono::milliseconds deadline);
    // The test waits a moment after asking for a location; simctl answers at once unless
    // the simulator service hangs.
    static constexpr std::chrono::milliseconds defaultLocationDeadline{std::chrono::seconds(30)};
    // For the location requests from now on.
    void setLocationDeadline(std::chrono::milliseconds deadline) { m_locationDeadline = deadline; }

Q_SIGNALS:
    void phaseChanged();
    void nodesChanged();
    void recentLinesChanged();
    void buildStepsChanged();
    void expectedBuildStepsChanged();
    void importedCountChanged();

private:
    QString buildStepsTitle() const;
    void setPhase(const Phase &phase);
    void setBuildSteps(int steps);
    void setImportedCount(int count);
    void setNodeState(qsizetype index, RunNodeState state);
    void handleLines(const LineBatch &batch);
    // handleLine() without telling the observers of the log.
    void applyLine(const QString &line);
    void releaseChild();

    XcodeProject m_project;
    ScreenshotPlan m_plan;
    BuildConfiguration m_configuration;
    UserDefaults &m_defaults;
    NotificationCenter &m_notifications;

    Phase m_phase;
    QList<ShotNode> m_nodes;
    QStringList m_recentLines;
    int m_buildSteps = 0;
    std::optional<int> m_expectedBuildSteps;
    int m_importedCount = 0;
    std::chrono::milliseconds m_locationDeadline = defaultLocationDeadline;
    std::optional<QString> m_docsPath;
    std::optional<QString> m_deviceUDID;
    QString m_workDir;
    QString m_derivedData;
    std::unique_ptr<ChildProcess> m_child;
    // The script's output changes the log once per read; its observers hear of it at a
    // bounded rate.
    ChangeThrottle m_logChanges{[this] { Q_EMIT recentLinesChanged(); }};
};

} // namespace tsn
