#pragma once
#include "app/automation/RecorderListener.h"
#include "app/automation/ShotPlan.h"
#include "app/kit/SheetDialog.h"
#include "app/runs/BuildConfiguration.h"
#include "core/XcodeProject.h"

#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tsn {

class ActivitySpinner;
class FractionBar;
class LaneRunModel;
class RunLogText;
class SimulatorLocationSheet;
class StepEditorRow;
class StepResolver;
class SymbolLabel;
class SymbolView;
class UserDefaults;

// The live tap recorder: a sheet that records one shot. It starts the project's app in a
// simulator with the recorder library injected (followed in a launch panel that hides
// once the app connects), turns every tap the listener receives into a tap step, with a
// wait step before it after a pause longer than five seconds, lets the user edit,
// reorder, delete and add steps, set a location and a name, and hands the shot to
// `onSave`, optionally after resolving stable identifiers. Owns its listener, its
// resolver and its launch run; closing the sheet stops all three. GUI thread only.
class RecorderView : public SheetDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<void(const Shot &shot)>;

    struct Inputs {
        XcodeProject project;
        BuildConfiguration configuration = BuildConfiguration::Debug;
        QMap<QString, QString> launchEnvironment;
        QStringList launchArguments;
        std::optional<PlanLocation> initialLocation;
        SaveAction onSave;
    };
    // What tests replace: the clock stamping taps, the resolver's driver folder and
    // timing (empty: the application's).
    struct Services {
        RecorderTapEvent::Clock clock;
        QString driverFolder;
    };

    RecorderView(Inputs inputs, UserDefaults &defaults, QWidget *parent = nullptr, Services services = {});
    ~RecorderView() override;

    static constexpr double waitThreshold = 5.0;
    static constexpr int sheetMinimumWidth = 560;
    static constexpr int sheetMinimumHeight = 520;
    static constexpr double defaultLatitude = 37.3349;
    static constexpr double defaultLongitude = -122.009;

    // A pause of `seconds` as the wait step gets it: one decimal, halves away from zero.
    static double roundedGap(double seconds);
    // The title of the recorder's launch runs, also the key of their build-step count.
    static QString launchTitle(const XcodeProject &project);

    RecorderListener &listener() const { return *m_listener; }
    StepResolver &resolver() const { return *m_resolver; }
    const QList<ShotStepItem> &steps() const { return m_steps; }
    const std::optional<PlanLocation> &location() const { return m_location; }
    void setLocation(const std::optional<PlanLocation> &location);
    bool isRecording() const { return m_recording; }
    QString shotName() const;
    LaneRunModel *launchRun() const { return m_launchRun.get(); }
    bool showsLaunchLog() const { return m_showLaunchLog; }
    QString statusText() const;
    // Why "App mit Recorder starten" cannot start the app of `project`, in a few words and
    // in the sentence the empty list tells it with; nothing when it can.
    struct StartBlock {
        QString shortText;
        QString sentence;
    };
    static std::optional<StartBlock> startBlock(const XcodeProject &project);
    QString launchStatusText() const;
    // The launch bar's fraction; nothing while it shows no bar.
    std::optional<double> launchFraction() const;

    // The actions of the screen's controls.
    void startAppWithRecorder();
    void togglePause();
    void appendStep(const ShotStep &step);
    void insertWait(const QUuid &beside, bool after);
    void clearSteps();
    void moveStep(int from, int to);
    void removeSteps(QList<int> rows);
    void saveRecordedShot();
    void hideLaunchPanel();
    void cancelLaunch();
    SimulatorLocationSheet *openLocationSheet();

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *pauseButton() const { return m_pauseButton; }
    QPushButton *locationButton() const { return m_locationButton; }
    SymbolLabel *stepCountLabel() const { return m_stepCount; }
    QWidget *launchPanel() const { return m_launchPanel; }
    QLabel *launchStatusLabel() const { return m_launchStatus; }
    QLabel *launchSummaryLabel() const { return m_launchSummary; }
    FractionBar *launchBar() const { return m_launchBar; }
    QPushButton *launchLogButton() const { return m_launchLogButton; }
    QPushButton *launchCancelButton() const { return m_launchCancel; }
    QToolButton *launchHideButton() const { return m_launchHide; }
    RunLogText *launchLog() const { return m_launchLog; }
    QListWidget *stepList() const { return m_list; }
    QList<StepEditorRow *> rows() const;
    QWidget *emptyState() const { return m_empty; }
    QLabel *emptyTitleLabel() const { return m_emptyTitle; }
    QLabel *emptyTextLabel() const { return m_emptyText; }
    QToolButton *addMenuButton() const { return m_addMenu; }
    QPushButton *clearButton() const { return m_clearButton; }
    QCheckBox *stabilizeBox() const { return m_stabilize; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveButton() const { return m_saveButton; }
    QLabel *resolverLabel() const { return m_resolverLabel; }
    // The open confirmation, if any.
    QMessageBox *confirmation() const { return m_confirm; }
    QPropertyAnimation *pulse() const { return m_pulse; }

    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildControls();
    QWidget *buildLaunchPanel();
    QWidget *buildSteps();
    QWidget *buildFooter();
    void consumeRecorderEvents();
    void connectionChanged();
    void rebuildRows();
    void showStatus();
    void showControls();
    void showLaunch();
    void showResolver();
    void setLaunchRun(std::unique_ptr<LaneRunModel> run);
    void setShowLaunchLog(bool show);
    void writeStep(const QUuid &id, const ShotStep &step);
    void deliver(const QList<ShotStepItem> &steps);
    void confirm(const QString &title, const QString &text, const QString &action, std::function<void()> onConfirm);
    bool isResolving() const;
    // The last start of the app ended with an error and its panel is still up.
    bool launchFailed() const;
    void showEmptyState();

    Inputs m_inputs;
    UserDefaults &m_defaults;
    std::unique_ptr<RecorderListener> m_listener;
    std::unique_ptr<StepResolver> m_resolver;
    std::unique_ptr<LaneRunModel> m_launchRun;
    QList<ShotStepItem> m_steps;
    std::optional<PlanLocation> m_location;
    qsizetype m_consumed = 0;
    std::optional<QDateTime> m_lastEventAt;
    bool m_recording = true;
    bool m_showLaunchLog = false;
    bool m_shown = false;
    bool m_closed = false;

    QPushButton *m_startButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_locationButton = nullptr;
    SymbolLabel *m_stepCount = nullptr;
    QWidget *m_launchPanel = nullptr;
    QStackedWidget *m_launchIcon = nullptr;
    ActivitySpinner *m_launchSpinner = nullptr;
    SymbolView *m_launchResult = nullptr;
    QLabel *m_launchStatus = nullptr;
    FractionBar *m_launchBar = nullptr;
    QLabel *m_launchSummary = nullptr;
    QPushButton *m_launchLogButton = nullptr;
    QPushButton *m_launchCancel = nullptr;
    QToolButton *m_launchHide = nullptr;
    QWidget *m_launchLogFrame = nullptr;
    RunLogText *m_launchLog = nullptr;
    QStackedWidget *m_stepsStack = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_empty = nullptr;
    SymbolView *m_emptySymbol = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QToolButton *m_addMenu = nullptr;
    QPushButton *m_clearButton = nullptr;
    ActivitySpinner *m_resolverSpinner = nullptr;
    QLabel *m_resolverLabel = nullptr;
    QCheckBox *m_stabilize = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPointer<QMessageBox> m_confirm;
    QPropertyAnimation *m_pulse = nullptr;
};

} // namespace tsn
