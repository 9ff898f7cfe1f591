// The agent pane's header: the toolbar's controls per session state, its requests, the
// status indicator, the sync button, and the context bar with its level and commands.
// The tests that run agents show the pane, so that its terminal starts the stub agent.
#include "app/agent/AgentContextBar.h"
#include "app/agent/AgentPaneToolbar.h"
#include "app/kit/Colors.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/ProjectScroll.h"
#include "app/runs/PlainSymbolButton.h"
#include "tests/app/agent/AgentPaneRig.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/Gallery.h"
#include "tests/support/MetaTypes.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

using namespace tsn;
using namespace tsn::test;

namespace {

using test::stubTimeout;
using test::syncReadTimeout;

// How a test brings the selected session into a state.
enum class Setup { Idle, Starting, Running, FinishedWithView, FinishedWithoutView, Stopped };

// Brings the session to the wanted state without a real agent. The callers never show the pane, so
// no process starts that could change the state set here. Idle leaves the session untouched, and
// Starting is simply what the launch leaves behind, which is why both end in the default case.
void bring(PaneRig &rig, Setup setup)
{
    AgentTerminalSession *session = rig.selected();
    // A launch is what gives the session its terminal view. FinishedWithoutView skips it and sets
    // the same finished state as FinishedWithView, so the two differ in nothing but the view.
    if (setup != Setup::Idle && setup != Setup::FinishedWithoutView)
        session->launch(rig.project, AgentLaunchMode::NewConversation, std::nullopt);
    switch (setup) {
    case Setup::Running: session->setState(AgentTerminalState::running(ProjectAgent::Claude)); break;
    case Setup::FinishedWithView:
    case Setup::FinishedWithoutView: session->setState(AgentTerminalState::finished(ProjectAgent::Claude, 0)); break;
    case Setup::Stopped: session->stop(); break;
    default: break;
    }
}

// Shows the pane and waits until the selected session's agent has written something.
bool runSelected(PaneRig &rig)
{
    rig.pane->resize(1100, 900);
    rig.pane->show();
    // The second wait begins only once the window is exposed, and a timeout in either one gives
    // false. The lambda asks for the selected session at each poll, so it follows a change of
    // selection.
    return QTest::qWaitForWindowExposed(rig.pane)
        && QTest::qWaitFor([&rig] { return rig.selected()->state().isRunning(); }, stubTimeout);
}

} // namespace

// These let the two types travel through the QVariant-based data tables. They must stand outside
// any namespace and ahead of the addColumn and QFETCH calls that use the types.
Q_DECLARE_METATYPE(tsn::AgentTerminalState)
Q_DECLARE_METATYPE(Setup)

class AgentPaneHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots in the order declared here. It calls initTestCase once, init
    // before each test and each data row, and a slot ending in _data to fill the table of the test
    // it is named after.
    void initTestCase();
    void init();
    void closeOnlyWithTwoOrMoreSessions();
    void sessionPickerFollowsTheSessions();
    void controlsFollowTheSessionState_data();
    void controlsFollowTheSessionState();
    void savedPermissionsReplaceTheSwitch();
    void syncNeedsTwoRunningSessions();
    void menuAndStartButtonMakeRequests();
    void statusIndicator_data();
    void statusIndicator();
    void contextLevel_data();
    void contextLevel();
    void clearOnlyAsksTheDialog();
    void refreshAndCompactReachARunningAgent();
    void syncTypesOneLineIntoEachRunningAgent();

private:
    // Created once and shared by the tests. Those that run real stub agents give its home() to
    // their rig and read back by process id what was typed into an agent.
    std::unique_ptr<AgentStubs> m_stubs;
};

// A failed check in here makes Qt Test skip the test functions, so none of them meets a null or
// invalid m_stubs.
void AgentPaneHeaderTest::initTestCase()
{
    m_stubs = std::make_unique<AgentStubs>();
    QVERIFY(m_stubs->isValid());
}

// Variables set with qputenv last as long as the process. The tests that need TSN_STUB_AGENT_LINES
// therefore set it in their own body, which runs after this.
void AgentPaneHeaderTest::init()
{
    AgentStubs::clearOptions();
    m_stubs->withStubs();
}

void AgentPaneHeaderTest::closeOnlyWithTwoOrMoreSessions()
{
    PaneRig rig;
    AgentPaneToolbar *toolbar = rig.pane->toolbarRow();
    // The tests ask isHidden rather than isVisible because the pane is mostly not shown: isVisible
    // is false for every child of an unshown window, while isHidden tells whether the widget
    // itself was hidden.
    QVERIFY(toolbar->closeButton()->isHidden());
    rig.workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    QVERIFY(!toolbar->closeButton()->isHidden());
    QCOMPARE(toolbar->closeButton()->toolTip(), QStringLiteral("Gewählte Session beenden und entfernen"));
    // The click is handled before it returns, so the session count and the button can be checked
    // at once, without waiting for events.
    toolbar->closeButton()->click();
    QCOMPARE(rig.workspace.sessions().size(), 1);
    QVERIFY(toolbar->closeButton()->isHidden());
}

void AgentPaneHeaderTest::sessionPickerFollowsTheSessions()
{
    PaneRig rig;
    AgentTerminalSession *first = rig.selected();
    // addSession appends the session and selects it, hence index 1 below. The first session stays
    // unlaunched, which decides what the pane shows when it is chosen again.
    rig.workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    QComboBox *picker = rig.pane->toolbarRow()->sessionPicker();
    QCOMPARE(picker->count(), 2);
    QCOMPARE(picker->itemText(0), QStringLiteral("Claude Code 1"));
    QCOMPARE(picker->itemText(1), QStringLiteral("Codex 2"));
    QCOMPARE(picker->currentIndex(), 1);
    // An item follows its session's agent and keeps the ordinal.
    first->setSelectedAgent(ProjectAgent::Codex);
    QCOMPARE(picker->itemText(0), QStringLiteral("Codex 1"));
    // Choosing an item selects that session, and the pane shows it.
    picker->activated(0);
    QCOMPARE(rig.selected(), first);
    // The first session was never launched, so choosing it takes the second one's terminal away
    // and brings the introduction card back.
    QVERIFY(!rig.pane->terminalHost());
    QVERIFY(!rig.pane->introCard()->isHidden());
}

// The two flags vary separately: a session that has finished but still has its view allows new
// choices and can also be stopped. That row runs both conditional blocks of the test, while the
// others run one.
void AgentPaneHeaderTest::controlsFollowTheSessionState_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("choicesEnabled");
    QTest::addColumn<bool>("hasView");
    QTest::newRow("idle, never started") << Setup::Idle << true << false;
    QTest::newRow("starting") << Setup::Starting << false << true;
    QTest::newRow("running") << Setup::Running << false << true;
    QTest::newRow("finished with a view") << Setup::FinishedWithView << true << true;
    QTest::newRow("finished without a view") << Setup::FinishedWithoutView << true << false;
    // Stopping a launched session has to leave the same controls as never having started it, so
    // this row expects the values of the idle row.
    QTest::newRow("stopped") << Setup::Stopped << true << false;
}

void AgentPaneHeaderTest::controlsFollowTheSessionState()
{
    QFETCH(Setup, setup);
    QFETCH(bool, choicesEnabled);
    QFETCH(bool, hasView);
    PaneRig rig;
    bring(rig, setup);
    AgentPaneToolbar *toolbar = rig.pane->toolbarRow();
    QCOMPARE(toolbar->workflowPicker()->isEnabled(), choicesEnabled);
    QVERIFY(!toolbar->approvalsControl()->isHidden());
    QCOMPARE(toolbar->approvalsSwitch()->isEnabled(), choicesEnabled);
    QVERIFY(toolbar->savedPermissionsLabel()->isHidden());
    // One flag decides three things together: the stop button, the wording of the start button and
    // the context bar. A change that ties one of them to the running state instead would fail in
    // the row finished with a view.
    QCOMPARE(!toolbar->stopButton()->isHidden(), hasView);
    QCOMPARE(toolbar->startButton()->text(), hasView ? QStringLiteral("Neu starten") : QStringLiteral("Starten"));
    QCOMPARE(!rig.pane->contextRow()->isHidden(), hasView);
    QCOMPARE(toolbar->workflowPicker()->width(), AgentPaneToolbar::workflowPickerWidth);

    // The choices go to the session while they are enabled.
    if (choicesEnabled) {
        // Emitting activated stands in for the user's choice but does not move the combo box's own
        // index. The later check of currentText therefore shows that the toolbar writes the
        // session's workflow back into the picker.
        toolbar->workflowPicker()->activated(2);
        QCOMPARE(rig.selected()->selectedWorkflow(), AgentWorkflow::Project);
        // The approvals start switched off, so a single click must end at on.
        toolbar->approvalsSwitch()->click();
        QVERIFY(rig.selected()->automaticApprovals());
        QCOMPARE(toolbar->workflowPicker()->currentText(), QStringLiteral("Frei"));
    }
    // "Beenden" stops the session and the terminal goes.
    if (hasView) {
        // In the row finished with a view the agent has already ended, yet stopping still matters:
        // it drops the view and takes the session from finished to idle.
        toolbar->stopButton()->click();
        QCOMPARE(rig.selected()->state(), AgentTerminalState::idle());
        QVERIFY(toolbar->stopButton()->isHidden());
        QVERIFY(rig.pane->contextRow()->isHidden());
        QCOMPARE(toolbar->startButton()->text(), QStringLiteral("Starten"));
    }
}

void AgentPaneHeaderTest::savedPermissionsReplaceTheSwitch()
{
    PaneRig rig;
    AgentTerminalSession *session = rig.selected();
    session->setSelectedAgent(ProjectAgent::Codex);
    // The label needs this kind of launch: a resumed Codex conversation. The new Claude
    // conversations in controlsFollowTheSessionState keep the switch, merely disabled while the
    // agent starts or runs.
    session->launch(rig.project, AgentLaunchMode::ResumeLatest, std::nullopt);
    AgentPaneToolbar *toolbar = rig.pane->toolbarRow();
    QVERIFY(!toolbar->savedPermissionsLabel()->isHidden());
    QCOMPARE(toolbar->savedPermissionsLabel()->text(), QStringLiteral("Gespeicherte Rechte"));
    QCOMPARE(toolbar->savedPermissionsLabel()->symbol(), Symbol("lock"));
    QVERIFY(toolbar->savedPermissionsLabel()->toolTip().startsWith(
        QStringLiteral("Codex übernimmt beim Fortsetzen die Berechtigungen")));
    QVERIFY(toolbar->approvalsControl()->isHidden());
    // Without a view the switch is back.
    session->stop();
    QVERIFY(toolbar->savedPermissionsLabel()->isHidden());
    QVERIFY(!toolbar->approvalsControl()->isHidden());
    QCOMPARE(toolbar->approvalsSwitch()->toolTip(),
             QStringLiteral("Automatische Berechtigungsprüfung des gewählten Anbieters aktivieren. Zum Ändern zuerst "
                            "die Session beenden."));
}

void AgentPaneHeaderTest::syncNeedsTwoRunningSessions()
{
    PaneRig rig;
    AgentTerminalSession *first = rig.selected();
    rig.workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    AgentTerminalSession *second = rig.selected();
    QPushButton *sync = rig.pane->toolbarRow()->syncButton();
    // The state is set by hand because no agent runs while the pane is hidden. One running session
    // among two is not enough, since the button counts running sessions and not existing ones.
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    QVERIFY(!sync->isEnabled());
    QCOMPARE(sync->toolTip(),
             QStringLiteral("Mindestens zwei vollständig gestartete Sessions werden zum Synchronisieren benötigt."));
    second->setState(AgentTerminalState::running(ProjectAgent::Codex));
    QVERIFY(sync->isEnabled());
    QCOMPARE(sync->toolTip(), QStringLiteral("Arbeitsstände aller laufenden Sessions gegenseitig austauschen"));
    // An ended session no longer counts even though it is still in the workspace, so the count
    // falls from two to one and the button goes off again.
    first->setState(AgentTerminalState::finished(ProjectAgent::Claude, 0));
    QVERIFY(!sync->isEnabled());
}

// A request takes its workflow and approvals from the selected session, so the test first gives
// both values that can be recognised. The agent comes from the menu entry, or from the session
// itself for the start button.
void AgentPaneHeaderTest::menuAndStartButtonMakeRequests()
{
    PaneRig rig;
    AgentTerminalSession *session = rig.selected();
    session->setSelectedWorkflow(AgentWorkflow::Metadata);
    session->setAutomaticApprovals(true);
    AgentPaneToolbar *toolbar = rig.pane->toolbarRow();
    QMenu *menu = toolbar->newSessionButton()->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Neue Claude Code-Session"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Neue Codex-Session"));
    QCOMPARE(toolbar->newSessionButton()->toolTip(),
             QStringLiteral("Weitere Claude-Code- oder Codex-Session für dieses Projekt starten"));

    menu->actions().at(1)->trigger();
    QVERIFY(rig.pane->pendingLaunch());
    // No session id means that the request is for a new session. The start button's request
    // further down carries the id of the existing one.
    PendingAgentLaunch expected = request(ProjectAgent::Codex, std::nullopt, AgentWorkflow::Metadata, true);
    // The id is made anew for each request and cannot be predicted, so it is copied over before
    // the comparison, which then covers the other values.
    expected.id = rig.pane->pendingLaunch()->id;
    QCOMPARE(*rig.pane->pendingLaunch(), expected);
    QCOMPARE(rig.pane->launchDialog()->text(), QStringLiteral("Unterhaltung mit Codex starten"));
    // Kept because expected is overwritten for the second request. The ids must differ although
    // the first request was never answered, so that the two can be told apart.
    const QUuid first = expected.id;

    // The start button restarts the selected session, with a request of its own.
    toolbar->startButton()->click();
    expected = request(ProjectAgent::Claude, session->id(), AgentWorkflow::Metadata, true);
    expected.id = rig.pane->pendingLaunch()->id;
    QCOMPARE(*rig.pane->pendingLaunch(), expected);
    QVERIFY(expected.id != first);
    QCOMPARE(rig.workspace.sessions().size(), 1); // nothing started yet
}

// The tone is stored as an int, which spares the enum a metatype declaration. Plain literals in
// the symbol column become QString when they are streamed in.
void AgentPaneHeaderTest::statusIndicator_data()
{
    QTest::addColumn<AgentTerminalState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("tone");
    using Tone = AgentStatusLook::Tone;
    QTest::newRow("starting") << AgentTerminalState::starting(ProjectAgent::Claude)
                              << QStringLiteral("Claude Code startet\u2026") << "hourglass" << int(Tone::Secondary);
    QTest::newRow("running") << AgentTerminalState::running(ProjectAgent::Codex) << QStringLiteral("Codex läuft")
                             << "bolt.circle.fill" << int(Tone::Tint);
    QTest::newRow("exit 0") << AgentTerminalState::finished(ProjectAgent::Claude, 0)
                            << QStringLiteral("Sitzung beendet") << "checkmark.circle.fill" << int(Tone::Secondary);
    QTest::newRow("exit 2") << AgentTerminalState::finished(ProjectAgent::Claude, 2)
                            << QStringLiteral("Beendet (Code 2)") << "exclamationmark.triangle.fill" << int(Tone::Orange);
    QTest::newRow("exit -1") << AgentTerminalState::finished(ProjectAgent::Codex, -1)
                             << QStringLiteral("Beendet (Code -1)") << "exclamationmark.triangle.fill"
                             << int(Tone::Orange);
    // A missing exit code counts as a failure, like 2 or -1, and shows a dash in place of the
    // number. Only code 0 gives the quiet ending.
    QTest::newRow("no code") << AgentTerminalState::finished(ProjectAgent::Codex, std::nullopt)
                             << QStringLiteral("Beendet (Code \u2013)") << "exclamationmark.triangle.fill"
                             << int(Tone::Orange);
    QTest::newRow("idle") << AgentTerminalState::idle() << QStringLiteral("Bereit") << "circle"
                          << int(Tone::Secondary);
}

void AgentPaneHeaderTest::statusIndicator()
{
    QFETCH(AgentTerminalState, state);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    QFETCH(int, tone);
    PaneRig rig;
    // The agent named is the state's, not the session's current choice.
    rig.selected()->setSelectedAgent(state.agent() == ProjectAgent::Claude ? ProjectAgent::Codex : ProjectAgent::Claude);
    rig.selected()->setState(state);
    SymbolLabel *indicator = rig.pane->toolbarRow()->statusIndicator();
    QCOMPARE(indicator->text(), text);
    QCOMPARE(indicator->symbol().name(), symbol);
    // Two checks share this look: the tone must match the table, and the indicator must have the
    // colour the look gives for that very widget. A wrong mapping fails the first, an indicator
    // that ignores the mapping the second.
    const AgentStatusLook look = AgentStatusLook::of(state);
    QCOMPARE(int(look.tone), tone);
    QCOMPARE(indicator->colour(), look.colour(indicator));
}

// The rows sit on both sides of each limit: 15 is still red and 16 orange, 30 is still orange and
// 31 has the accent colour.
void AgentPaneHeaderTest::contextLevel_data()
{
    QTest::addColumn<std::optional<int>>("percent");
    QTest::addColumn<QString>("colour"); // "red", "orange", "accent", or "" for the bar's own
    QTest::addColumn<QString>("text");
    // Unknown differs from empty. Both put the bar at 0, but without data it keeps its ordinary
    // highlight and the label says so, while a real 0 is red.
    QTest::newRow("none") << std::optional<int>() << "" << QStringLiteral("Noch keine Daten");
    QTest::newRow("0") << std::optional(0) << "red" << QStringLiteral("0 % verfügbar");
    QTest::newRow("15") << std::optional(15) << "red" << QStringLiteral("15 % verfügbar");
    QTest::newRow("16") << std::optional(16) << "orange" << QStringLiteral("16 % verfügbar");
    QTest::newRow("30") << std::optional(30) << "orange" << QStringLiteral("30 % verfügbar");
    QTest::newRow("31") << std::optional(31) << "accent" << QStringLiteral("31 % verfügbar");
    QTest::newRow("100") << std::optional(100) << "accent" << QStringLiteral("100 % verfügbar");
}

void AgentPaneHeaderTest::contextLevel()
{
    QFETCH(std::optional<int>, percent);
    QFETCH(QString, colour);
    QFETCH(QString, text);
    PaneRig rig;
    // The context bar is hidden for a session without a view, so the level is tested on a launched
    // one.
    bring(rig, Setup::Running);
    rig.selected()->setContextRemainingPercent(percent);
    AgentContextBar *bar = rig.pane->contextRow();
    QCOMPARE(bar->levelBar()->value(), percent.value_or(0));
    QCOMPARE(bar->levelBar()->maximum(), 100);
    QCOMPARE(bar->levelBar()->width(), AgentContextBar::levelBarWidth);
    QCOMPARE(bar->levelLabel()->text(), text);
    const QColor expected = colour == u"red"      ? Colors::red()
        : colour == u"orange"                     ? Colors::orange()
        : colour == u"accent"                     ? Colors::accent(bar)
                                                  : bar->palette().color(QPalette::Highlight);
    QCOMPARE(bar->levelBar()->palette().color(QPalette::Highlight), expected);
}

void AgentPaneHeaderTest::clearOnlyAsksTheDialog()
{
    PaneRig rig;
    bring(rig, Setup::FinishedWithView);
    AgentContextBar *bar = rig.pane->contextRow();
    // After the end: nothing to refresh or compact, but the conversation can be cleared.
    QVERIFY(!bar->refreshButton()->isEnabled());
    QVERIFY(!bar->compactButton()->isEnabled());
    QVERIFY(bar->clearButton()->isEnabled());
    QCOMPARE(bar->clearButton()->toolTip(), QStringLiteral("Eine neue Unterhaltung beginnen; die bisherige bleibt resumierbar"));
    // A QPointer turns null when its view is deleted, so a new view that happened to get the same
    // address could not pass for the old one in the comparison below.
    QPointer<AgentTerminalNSView> view = rig.selected()->terminalView();
    bar->clearButton()->click();
    QCOMPARE(rig.pane->pendingClearSessionID(), rig.selected()->id());
    QVERIFY(rig.pane->clearConfirmation());
    QCOMPARE(rig.selected()->terminalView(), view.data()); // nothing restarted
}

// Follows one agent from start to end. With two lines allowed, the refresh command uses the first
// and the compact command the second, after which the stub exits with code 0. The variable must be
// set before the process starts, because a child takes its environment at that moment.
void AgentPaneHeaderTest::refreshAndCompactReachARunningAgent()
{
    qputenv("TSN_STUB_AGENT_LINES", "2");
    PaneRig rig(m_stubs->home());
    AgentTerminalSession *session = rig.selected();
    session->setSelectedAgent(ProjectAgent::Codex);
    session->launch(rig.project, AgentLaunchMode::NewConversation, std::nullopt);
    AgentContextBar *bar = rig.pane->contextRow();
    // Starting: not yet.
    QVERIFY(!bar->refreshButton()->isEnabled());
    QVERIFY(!bar->compactButton()->isEnabled());
    QVERIFY(runSelected(rig));
    QVERIFY(bar->refreshButton()->isEnabled());
    QCOMPARE(bar->refreshButton()->toolTip(), QStringLiteral("Kontextdaten über Codex aktualisieren"));
    test::shoot(rig.pane->scroll()->header(), QStringLiteral("agent-pane-header-running"));

    // Read while the agent runs. The stub's input is looked up by this id even after the process
    // has ended.
    const qint64 pid = session->terminalView()->processId();
    bar->refreshButton()->click();
    // Waits until the first command has arrived with its carriage return, so that the second is
    // typed as a line of its own.
    QTRY_VERIFY_WITH_TIMEOUT(m_stubs->input(pid).endsWith('\r'), stubTimeout);
    bar->compactButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(session->state(), AgentTerminalState::finished(ProjectAgent::Codex, 0), stubTimeout);
    // Comparing the whole input shows that each command was typed once, in click order, and that
    // nothing else reached the agent.
    QCOMPARE(m_stubs->input(pid), QByteArray("/status\r/compact\r"));
    QVERIFY(!bar->compactButton()->isEnabled());
    QVERIFY(!rig.pane->contextRow()->isHidden());
    test::shoot(rig.pane->scroll()->header(), QStringLiteral("agent-pane-header-finished"));
}

// Each stub ends after one line, so reaching the finished phase is the sign that the sync text
// arrived and was submitted.
void AgentPaneHeaderTest::syncTypesOneLineIntoEachRunningAgent()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    PaneRig rig(m_stubs->home());
    AgentTerminalSession *first = rig.selected();
    first->launch(rig.project, AgentLaunchMode::NewConversation, std::nullopt);
    QVERIFY(runSelected(rig));
    QPushButton *sync = rig.pane->toolbarRow()->syncButton();
    QVERIFY(!sync->isEnabled());
    // The second session's terminal starts when the pane shows it; the first runs on.
    rig.workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    AgentTerminalSession *second = rig.selected();
    QTRY_VERIFY_WITH_TIMEOUT(second->state().isRunning(), stubTimeout);
    QVERIFY(first->state().isRunning());
    QVERIFY(sync->isEnabled());
    // Where the pane is narrow, the controls wrap; the buttons keep to the first line.
    rig.pane->resize(640, 900);
    // The new width reaches the toolbar through later layout events, so it is polled before
    // anything is measured.
    QTRY_COMPARE(rig.pane->toolbarRow()->width(), 640);
    const QImage narrow = test::shoot(rig.pane->scroll()->header(), QStringLiteral("agent-pane-header-narrow"));
    // QRect::right() is the last column inside the rectangle, so a button that ends exactly at the
    // edge gives 639 and passes.
    QVERIFY(rig.pane->toolbarRow()->startButton()->geometry().right() < 640);
    QVERIFY(narrow.width() <= 640);

    // Both ids are taken before the click, because the sync line makes the agents exit.
    const qint64 firstPid = first->terminalView()->processId();
    const qint64 secondPid = second->terminalView()->processId();
    sync->click();
    QTRY_VERIFY_WITH_TIMEOUT(first->state().phase() == AgentTerminalState::Phase::Finished, syncReadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(second->state().phase() == AgentTerminalState::Phase::Finished, syncReadTimeout);
    for (const qint64 pid : {firstPid, secondPid}) {
        const QByteArray input = m_stubs->input(pid);
        // A carriage return submits the line. Exactly one, at the very end, means that the text
        // arrived as a single message; another one inside it would have sent it off in pieces.
        QCOMPARE(input.count('\r'), 1);
        QVERIFY(input.endsWith('\r'));
        QVERIFY(input.startsWith("Tessarin-Studio-Sync für Projekt Atlas."));
    }
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(AgentPaneHeaderTest)
#include "tst_agentpaneheader.moc"
