// A project's agent workspace: its first session, adding, closing and selecting
// sessions, the conversation ids it launches with, the sync of running sessions, the
// restore of saved sessions, what it reports to the session store, and the store's
// teardown that keeps the saved sessions for the next start. Terminal views start their
// agent only when shown; the tests that show them run the stub agents.
#include "app/agent/AgentLaunchCommand.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "core/UserDefaults.h"
#include "tests/app/agent/AgentTesting.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/MetaTypes.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace tsn;

namespace {

// Serves as workspace id and project folder. The cases that use it do not show a terminal view, so
// no agent starts there and the folder need not exist.
const QString atlasFolder = QStringLiteral("/tmp/Atlas");

using test::agentSnapshot;

using test::stubTimeout;
using test::syncReadTimeout;
// The id a session holds itself. It differs from lastConversation, the project's latest, so that
// conversationIDForALaunch() can tell which of the two was chosen.
const QString workspaceConversation = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString lastConversation = QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b");

// Ordinals in the order of sessions(), so one comparison checks which sessions are left and how
// they are sorted.
QList<qint64> ordinals(const AgentTerminalWorkspace &workspace)
{
    QList<qint64> result;
    for (const AgentTerminalSession *session : workspace.sessions())
        result.append(session->ordinal());
    return result;
}

// A shown window holding the terminal views of `sessions`, so that their agents start.
std::unique_ptr<QWidget> showViews(const QList<AgentTerminalSession *> &sessions)
{
    // Only the sessions passed in get their view shown; the others stay without a process. The
    // window is as high as its views need: two sessions give 2 * 240 = 480 pixels.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    for (AgentTerminalSession *session : sessions)
        layout->addWidget(session->terminalView());
    window->resize(720, 240 * int(sessions.size()));
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? std::move(window) : nullptr;
}

bool waitUntilRunning(const QList<AgentTerminalSession *> &sessions)
{
    // The sessions have to be running at the same moment. One that ends while another is still
    // starting makes this time out.
    return QTest::qWaitFor(
        [&] { return std::ranges::all_of(sessions, [](auto *s) { return s->state().isRunning(); }); }, stubTimeout);
}

} // namespace

// Most cases drive a workspace through setState() and launch() without showing a terminal, so
// states change with no process behind them. Changes travel from a session to its workspace, which
// reports activity and the sessions worth resuming through callbacks. The session store takes
// those reports and writes what has to outlast a restart to the defaults. The cases with a real
// sync or restart show the views and use stub agents.
class AgentWorkspaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void newWorkspaceHasOneIdleSession();
    void ordinalsGrowAcrossAddAndClose();
    void closeSelectsTheSessionAtItsPlace_data();
    void closeSelectsTheSessionAtItsPlace();
    void selectSessionNotifiesOnlyOnAChange();
    void conversationIDForALaunch_data();
    void conversationIDForALaunch();
    void startingAndRunningSessionsAreNoSync();
    void syncTellsEachRunningSessionAboutTheOthers();
    void syncMessageIsOneLine();
    void restoreReplacesTheSessionsInOrdinalOrder();
    void restoreOfNothingChangesNothing();
    void storeWiresEachWorkspaceOnce();
    void storeTeardownKeepsTheSavedSessions();
    void runningSessionsAreOfferedAfterARestart();
    void resumeOffersOnlyWhatRanAtTheLastQuit();

private:
    // Shared by the cases; init() resets its options and stubs before each of them.
    std::unique_ptr<test::AgentStubs> m_stubs;
    // The project folder for the cases that really start agents, which need one that exists.
    QTemporaryDir m_projects;
};

void AgentWorkspaceTest::initTestCase()
{
    m_stubs = std::make_unique<test::AgentStubs>();
    // If this fails, Qt Test runs none of the cases.
    QVERIFY(m_stubs->isValid());
    QVERIFY(m_projects.isValid());
}

void AgentWorkspaceTest::init()
{
    test::AgentStubs::clearOptions();
    m_stubs->withStubs();
}

void AgentWorkspaceTest::newWorkspaceHasOneIdleSession()
{
    // Declared before the workspace, so the counter outlives the callback that refers to it.
    int reports = 0;
    AgentTerminalWorkspace workspace(atlasFolder);
    workspace.setOnActivityChange([&reports](const auto &) { ++reports; });
    QCOMPARE(workspace.sessions().size(), 1);
    AgentTerminalSession *first = workspace.sessions().first();
    QCOMPARE(first->ordinal(), 1);
    QCOMPARE(first->state(), AgentTerminalState::idle());
    QCOMPARE(workspace.selectedSession(), first);
    // The first session has taken ordinal 1 already.
    QCOMPARE(workspace.nextOrdinal(), 2);
    QVERIFY(!workspace.hasWorkingSession());
    // Installing the callback does not call it, and reading the workspace causes no report either.
    QCOMPARE(reports, 0);
}

void AgentWorkspaceTest::ordinalsGrowAcrossAddAndClose()
{
    AgentTerminalWorkspace workspace(atlasFolder);
    const XcodeProject project = test::agentProject(atlasFolder);
    // Adding a session also launches and selects it: its state is starting right away, although
    // its terminal has not been shown.
    workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Project, project, AgentLaunchMode::NewConversation, true);
    workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Metadata, project, AgentLaunchMode::NewConversation, false);
    QCOMPARE(ordinals(workspace), (QList<qint64>{1, 2, 3}));
    AgentTerminalSession *codex = workspace.sessions().at(1);
    QCOMPARE(codex->title(), QStringLiteral("Codex 2"));
    QCOMPARE(codex->selectedWorkflow(), AgentWorkflow::Project);
    QVERIFY(codex->automaticApprovals());
    QCOMPARE(codex->state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QCOMPARE(workspace.selectedSession(), workspace.sessions().last());

    // closeSelectedSession() works on the selection, which is still the last session added, so the
    // Codex session is selected first.
    workspace.selectSession(codex->id());
    workspace.closeSelectedSession();
    workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Screenshots, project, AgentLaunchMode::NewConversation,
                         false);
    // A closed session's ordinal is not given again.
    QCOMPARE(ordinals(workspace), (QList<qint64>{1, 3, 4}));
    // Ordinals come from a counter, not from the number of sessions: with 2 closed and three
    // sessions left, the next is 5. That keeps a title such as "Codex 2" from naming two different
    // sessions over time.
    QCOMPARE(workspace.nextOrdinal(), 5);
    QCOMPARE(workspace.selectedSession()->title(), QStringLiteral("Claude Code 4"));
}

void AgentWorkspaceTest::closeSelectsTheSessionAtItsPlace_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("closed"); // position of the selected session
    QTest::addColumn<QList<qint64>>("left");
    QTest::addColumn<qint64>("selected");
    // The session that moves into the closed one's place is selected: without 1, position 0 holds
    // 2.
    QTest::newRow("first of three") << 3 << 0 << QList<qint64>{2, 3} << qint64(2);
    QTest::newRow("middle of three") << 3 << 1 << QList<qint64>{1, 3} << qint64(3);
    // Nothing follows the last session, so the selection falls back to the one before it.
    QTest::newRow("last of three") << 3 << 2 << QList<qint64>{1, 2} << qint64(2);
    // A workspace keeps at least one session: closing the only one leaves it there.
    QTest::newRow("the only one") << 1 << 0 << QList<qint64>{1} << qint64(1);
}

void AgentWorkspaceTest::closeSelectsTheSessionAtItsPlace()
{
    QFETCH(int, count);
    QFETCH(int, closed);
    QFETCH(QList<qint64>, left);
    QFETCH(qint64, selected);
    AgentTerminalWorkspace workspace(atlasFolder);
    // Starts at 1 because the workspace already has its first session; a count of 3 adds two.
    for (int i = 1; i < count; ++i)
        workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Screenshots, test::agentProject(atlasFolder),
                             AgentLaunchMode::ResumeLatest, false);
    // The QPointer turns null once the session is deleted, which is how the end of this case
    // notices it.
    QPointer<AgentTerminalSession> target = workspace.sessions().at(closed);
    workspace.selectSession(target->id());
    int reports = 0;
    std::optional<AgentProjectActivity> activity;
    // Set after the sessions are in place, so the counter covers the close alone.
    workspace.setOnActivityChange([&](const auto &reported) {
        ++reports;
        activity = reported;
    });

    workspace.closeSelectedSession();
    QCOMPARE(ordinals(workspace), left);
    QCOMPARE(workspace.selectedSession()->ordinal(), selected);
    QCOMPARE(workspace.selectedSessionID(), workspace.selectedSession()->id());
    // With a single session the close does nothing: the object lives on and nobody is told.
    if (count == 1) {
        QVERIFY(target);
        QCOMPARE(reports, 0);
        return;
    }
    // The closed session stops without a report of its own; the close reports once.
    QCOMPARE(reports, 1);
    // The first session was not launched and is idle, while the added ones are starting. Closing
    // the first leaves two starting; closing one of the others leaves one.
    QCOMPARE(activity->starting.size(), qsizetype(count == 3 && closed == 0 ? 2 : 1));
    // The session is deleted later, from the event loop, so this has to wait instead of checking
    // at once.
    QTRY_VERIFY(!target);
}

void AgentWorkspaceTest::selectSessionNotifiesOnlyOnAChange()
{
    AgentTerminalWorkspace workspace(atlasFolder);
    workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, test::agentProject(atlasFolder),
                         AgentLaunchMode::NewConversation, false);
    QSignalSpy selected(&workspace, &AgentTerminalWorkspace::selectedSessionIDChanged);
    const QUuid first = workspace.sessions().first()->id();
    // The added Codex session was selected, so this call is a change and the next one is not: one
    // signal for two calls.
    workspace.selectSession(first);
    workspace.selectSession(first);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(workspace.selectedSession(), workspace.sessions().first());
    // An id no session has: the first one stands in.
    workspace.selectSession(QUuid::createUuid());
    // The selection always resolves to a real session, so callers of selectedSession() need no
    // null check after an unknown id.
    QCOMPARE(workspace.selectedSession(), workspace.sessions().first());
}

void AgentWorkspaceTest::conversationIDForALaunch_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<AgentLaunchMode>("mode");
    QTest::addColumn<bool>("sessionHasOne"); // the session was launched with `conversation`
    QTest::addColumn<bool>("callbacks");
    QTest::addColumn<std::optional<QString>>("expected"); // "new": a new id
    // An empty optional means the launch gets no conversation id at all.
    const std::optional<QString> none;
    const std::optional<QString> fresh = QStringLiteral("new");
    const auto claude = ProjectAgent::Claude;
    const auto codex = ProjectAgent::Codex;
    // Codex gets no id in any of the three modes, though the callback would supply one.
    QTest::newRow("codex new") << codex << AgentLaunchMode::NewConversation << false << true << none;
    QTest::newRow("codex resume") << codex << AgentLaunchMode::ResumeLatest << false << true << none;
    QTest::newRow("codex attach") << codex << AgentLaunchMode::Attach << false << true << none;
    // A new conversation gets a new id even when the session already has one; reusing the old id
    // would not be a new conversation.
    QTest::newRow("claude new") << claude << AgentLaunchMode::NewConversation << true << true << fresh;
    QTest::newRow("claude new, nothing kept") << claude << AgentLaunchMode::NewConversation << false << false << fresh;
    // The session's own id takes precedence over the project's last one.
    QTest::newRow("claude resume own") << claude << AgentLaunchMode::ResumeLatest << true << true
                                       << std::optional(workspaceConversation);
    // Without an id of its own, the session continues the project's last conversation, which the
    // callback supplies.
    QTest::newRow("claude resume project's last")
        << claude << AgentLaunchMode::ResumeLatest << false << true << std::optional(lastConversation);
    QTest::newRow("claude resume, no callback") << claude << AgentLaunchMode::ResumeLatest << false << false << none;
    QTest::newRow("claude attach own") << claude << AgentLaunchMode::Attach << true << true
                                       << std::optional(workspaceConversation);
    // Attaching does not fall back to the project's last conversation as resuming does, although
    // the callback is there.
    QTest::newRow("claude attach without") << claude << AgentLaunchMode::Attach << false << true << none;
}

void AgentWorkspaceTest::conversationIDForALaunch()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(AgentLaunchMode, mode);
    QFETCH(bool, sessionHasOne);
    QFETCH(bool, callbacks);
    QFETCH(std::optional<QString>, expected);
    AgentTerminalWorkspace workspace(atlasFolder);
    QList<std::pair<ProjectAgent, QString>> recorded;
    QList<ProjectAgent> askedFor;
    // Both callbacks are optional; the rows without them check that the workspace copes when
    // neither is set.
    if (callbacks) {
        workspace.setLastConversationID([&](ProjectAgent asked) -> std::optional<QString> {
            askedFor.append(asked);
            return lastConversation;
        });
        workspace.setRecordConversationID([&](ProjectAgent a, const QString &id) { recorded.append({a, id}); });
    }
    AgentTerminalSession &session = *workspace.sessions().first();
    // The launch is what gives the session its id. The agent is selected afterwards, so the
    // question below is asked for the row's agent.
    if (sessionHasOne)
        session.launch(test::agentProject(atlasFolder), AgentLaunchMode::NewConversation, workspaceConversation);
    session.setSelectedAgent(agent);

    const std::optional<QString> id = workspace.conversationID(session, mode);
    // An empty optional does not equal the string, so the rows that expect no id go on to the
    // plain comparison below.
    if (expected == QStringLiteral("new")) {
        QVERIFY(id);
        // 32 hex digits and 4 hyphens make 36 characters. QUuid's default text form has braces
        // around it and would be 38 long.
        QCOMPARE(id->size(), 36);
        QCOMPARE(*id, id->toLower());
        QVERIFY(AgentLaunchCommand::isConversationID(*id));
        // Asking again gives another id, so a caller has to ask once for a launch and keep the
        // answer.
        QVERIFY(id != workspace.conversationID(session, mode));
        if (callbacks)
            QCOMPARE(recorded.first(), std::pair(ProjectAgent::Claude, *id));
        // The session keeps its own until its launch.
        QCOMPARE(session.conversationID(), sessionHasOne ? std::optional(workspaceConversation) : std::nullopt);
        return;
    }
    QCOMPARE(id, expected);
    // Only a new id is recorded. Resuming or attaching leaves the record of the last conversation
    // as it was.
    QVERIFY(recorded.isEmpty());
    // The callback was asked exactly once, and for the agent being launched.
    if (expected == lastConversation)
        QCOMPARE(askedFor, QList{ProjectAgent::Claude});
}

void AgentWorkspaceTest::startingAndRunningSessionsAreNoSync()
{
    AgentTerminalWorkspace workspace(atlasFolder);
    workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, test::agentProject(atlasFolder),
                         AgentLaunchMode::NewConversation, false);
    std::optional<AgentProjectActivity> activity;
    workspace.setOnActivityChange([&activity](const auto &reported) { activity = reported; });
    // A state set directly goes through the same report as a real one, so the activity arrives
    // before the next line.
    workspace.sessions().first()->setState(AgentTerminalState::running(ProjectAgent::Claude));
    // The first list holds the agents that are starting, the second those that are running. The
    // project is not synced and has no time of a sync.
    QCOMPARE(activity, (AgentProjectActivity{{ProjectAgent::Codex}, {ProjectAgent::Claude}, false, {}}));

    // One running session: a sync sends nothing, marks nothing and reports nothing.
    activity.reset();
    QSignalSpy sync(&workspace, &AgentTerminalWorkspace::syncChanged);
    // The Codex session is still starting and does not count, which leaves the running session
    // with nobody to hear about.
    workspace.syncSessions(test::agentProject(atlasFolder));
    QCOMPARE(sync.size(), 0);
    QVERIFY(!activity);
    QVERIFY(workspace.syncedSessionIDs().isEmpty());
}

void AgentWorkspaceTest::syncTellsEachRunningSessionAboutTheOthers()
{
    // Each stub reads one line and ends, so the end of its session shows that the whole message
    // has arrived.
    qputenv("TSN_STUB_AGENT_LINES", "1");
    const XcodeProject project = test::agentProject(m_projects.path(), QStringLiteral("Atlas"));
    AgentTerminalWorkspace workspace(project.id);
    // Claude Code 1 runs without a terminal view (and so without output); Codex 2 and
    // Claude Code 3 run stub agents.
    AgentTerminalSession *first = workspace.sessions().first();
    // The state alone makes this session count as running. It has no output, which brings out the
    // text for a silent session.
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Project, project, AgentLaunchMode::NewConversation, false);
    workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Project, project, AgentLaunchMode::NewConversation, false);
    AgentTerminalSession *codex = workspace.sessions().at(1);
    AgentTerminalSession *third = workspace.sessions().at(2);
    // The first session is left out, so only the other two get a process.
    const auto window = showViews({codex, third});
    QVERIFY(window);
    QVERIFY(waitUntilRunning({codex, third}));
    // Feeds output as if the terminal had produced it. The bold sequences and the line break must
    // not survive: the readable tail ends in "Baue die Liste neu".
    codex->handleOutput("\x1b[1mBaue\x1b[0m die Liste\r\nneu\r\n");
    third->handleOutput("Teste den Export\r\n");
    // Taken before the sync with the length the sync itself uses, so later output cannot alter
    // what the messages are compared with.
    const QString codexTail = codex->readableTranscriptTail(AgentTerminalWorkspace::syncTailCharacters);
    const QString thirdTail = third->readableTranscriptTail(AgentTerminalWorkspace::syncTailCharacters);
    // Checks only the end, because the stub's own output may come before it.
    QVERIFY2(codexTail.endsWith(QStringLiteral("Baue die Liste neu")), qPrintable(codexTail));

    std::optional<AgentProjectActivity> activity;
    workspace.setOnActivityChange([&activity](const auto &reported) { activity = reported; });
    // A lower bound for the time of the sync, which cannot be known exactly.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    workspace.syncSessions(project);
    // The first session counts as synced too, although it has no terminal to receive the message.
    QCOMPARE(workspace.syncedSessionIDs(), (QSet<QUuid>{first->id(), codex->id(), third->id()}));
    QVERIFY(workspace.lastSync() && *workspace.lastSync() >= before);
    QVERIFY(activity && activity->isSynced);
    QCOMPARE(activity->lastSync, workspace.lastSync());

    // The message is this opening, the other sessions' entries joined by " | ", and the closing
    // text. It is spelled out here because the agents read it as their prompt; a change to the
    // wording has to be made in both places.
    const QString head = QStringLiteral("Tessarin-Studio-Sync für Projekt Atlas. Das sind die jüngsten "
                                        "Arbeitsstände der anderen laufenden Sessions: ");
    const QString tail = QStringLiteral(". Prüfe zusätzlich den aktuellen Projektstand und git diff, gleiche "
                                        "deinen Plan mit diesen Informationen ab und vermeide widersprüchliche "
                                        "Änderungen. Antworte dem Nutzer kurz mit deinem synchronisierten Stand.");
    // What the others are told about a session that has produced no readable output.
    const QString silent = QStringLiteral("Claude Code 1: Noch keine lesbare Ausgabe.");
    const qint64 codexPid = codex->terminalView()->processId();
    const qint64 thirdPid = third->terminalView()->processId();
    // Any state change ends the sync, also one to the same state.
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    // The sync describes one moment. Once a session's state changes, the mark, the time and the
    // reported activity are taken back together.
    QVERIFY(workspace.syncedSessionIDs().isEmpty());
    QVERIFY(!workspace.lastSync());
    QVERIFY(activity && !activity->isSynced && !activity->lastSync);
    // Each stub ends after the line it reads, byte by byte: that takes a while.
    QTRY_VERIFY_WITH_TIMEOUT(codex->state().phase() == AgentTerminalState::Phase::Finished, syncReadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(third->state().phase() == AgentTerminalState::Phase::Finished, syncReadTimeout);
    // Codex hears about sessions 1 and 3 and not about itself. The entries keep the order of the
    // sessions, and the closing return submits the message.
    QCOMPARE(QString::fromUtf8(m_stubs->input(codexPid)),
             head + silent + QStringLiteral(" | Claude Code 3: ") + thirdTail + tail + u'\r');
    // The counterpart: session 3 hears about 1 and 2.
    QCOMPARE(QString::fromUtf8(m_stubs->input(thirdPid)),
             head + silent + QStringLiteral(" | Codex 2: ") + codexTail + tail + u'\r');
}

void AgentWorkspaceTest::syncMessageIsOneLine()
{
    // Line breaks come in through the project name and through a session's entry, and both have to
    // become spaces. The message is typed into an agent as one line, so a break could cut it in
    // two.
    const QString message =
        AgentTerminalWorkspace::syncMessage(QStringLiteral("Zwei\nZeilen"), {QStringLiteral("Codex 2: a\nb")});
    QVERIFY(!message.contains(u'\n'));
    QVERIFY(message.contains(QStringLiteral("Projekt Zwei Zeilen. ")));
    QVERIFY(message.contains(QStringLiteral("Sessions: Codex 2: a b. Prüfe")));
}

void AgentWorkspaceTest::restoreReplacesTheSessionsInOrdinalOrder()
{
    AgentTerminalWorkspace workspace(atlasFolder);
    // Watches the session that the restore has to replace and delete.
    QPointer<AgentTerminalSession> old = workspace.sessions().first();
    // Launched so that it is starting: a leftover would show up in the reported activity as one
    // more Claude.
    old->launch(test::agentProject(atlasFolder), AgentLaunchMode::NewConversation, std::nullopt);
    std::optional<AgentProjectActivity> activity;
    QList<AgentSessionSnapshot> saved;
    workspace.setOnActivityChange([&activity](const auto &reported) { activity = reported; });
    workspace.setOnActiveSessionsChange([&saved](const auto &reported) { saved = reported; });

    const QString workspaceConversation = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Passed with ordinal 3 before 1, so the order found below is the restore's own sorting.
    workspace.restoreSessions({agentSnapshot(3, ProjectAgent::Codex), agentSnapshot(1, ProjectAgent::Claude, workspaceConversation)},
                              test::agentProject(atlasFolder));
    // The old session stops without a part in the report, and goes.
    QTRY_VERIFY(!old);
    QCOMPARE(workspace.sessions().size(), 2);
    AgentTerminalSession *first = workspace.sessions().at(0);
    AgentTerminalSession *second = workspace.sessions().at(1);
    QCOMPARE(first->ordinal(), 1);
    QCOMPARE(first->conversationID(), workspaceConversation);
    QCOMPARE(second->ordinal(), 3);
    QCOMPARE(second->selectedAgent(), ProjectAgent::Codex);
    // Approvals and workflow come from the snapshot, so a resumed agent goes on with the settings
    // it had.
    QVERIFY(second->automaticApprovals());
    QCOMPARE(second->selectedWorkflow(), AgentWorkflow::Metadata);
    QCOMPARE(workspace.selectedSession(), first);
    // One more than the highest restored ordinal: 3 + 1 = 4. The gap at 2 is not filled.
    QCOMPARE(workspace.nextOrdinal(), 4);

    // Both start again, but nothing runs before their terminals are shown: the report
    // lists them as starting, and no agent has run that a next start could resume.
    QVERIFY(workspace.hasWorkingSession());
    QCOMPARE(activity, (AgentProjectActivity{{ProjectAgent::Claude, ProjectAgent::Codex}, {}, false, {}}));
    // The list for resuming leaves out sessions that are only starting. They enter it when they
    // run, as the next lines show.
    QVERIFY(saved.isEmpty());
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    second->setState(AgentTerminalState::running(ProjectAgent::Codex));
    // Now that both run, the snapshots come back equal to those restored, sorted by ordinal.
    QCOMPARE(saved, (QList{agentSnapshot(1, ProjectAgent::Claude, workspaceConversation), agentSnapshot(3, ProjectAgent::Codex)}));

    // One runs, the other ends: only the running one is worth resuming.
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    second->setState(AgentTerminalState::finished(ProjectAgent::Codex, 0));
    QCOMPARE(activity, (AgentProjectActivity{{}, {ProjectAgent::Claude}, false, {}}));
    QCOMPARE(saved, QList{agentSnapshot(1, ProjectAgent::Claude, workspaceConversation)});
    // A session that is starting counts as working, as checked above. One that is running does not
    // count merely for that.
    QVERIFY(!workspace.hasWorkingSession());
    first->setState(AgentTerminalState::idle());
    // With no session starting or running, the report is an empty optional, not an activity with
    // empty lists.
    QCOMPARE(activity, std::nullopt);
    QVERIFY(saved.isEmpty());
}

void AgentWorkspaceTest::restoreOfNothingChangesNothing()
{
    AgentTerminalWorkspace workspace(atlasFolder);
    AgentTerminalSession *first = workspace.sessions().first();
    QSignalSpy sessions(&workspace, &AgentTerminalWorkspace::sessionsChanged);
    workspace.restoreSessions({}, test::agentProject(atlasFolder));
    // Still the same object: an empty list is not taken as a wish to clear the workspace.
    QCOMPARE(workspace.sessions(), QList{first});
    QCOMPARE(sessions.size(), 0);
}

void AgentWorkspaceTest::storeWiresEachWorkspaceOnce()
{
    // Declared before the store, which works on these defaults, so they outlive it.
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentTerminalSessionStore store(*defaults);
    AgentTerminalWorkspace &workspace = store.workspace(atlasFolder);
    // The addresses are compared: asking twice for a folder has to give the same workspace, not a
    // second one with its own sessions and callbacks.
    QCOMPARE(&store.workspace(atlasFolder), &workspace);
    // Making it reports nothing and writes nothing.
    QVERIFY(!store.activity(atlasFolder));
    QVERIFY(!defaults->contains(AgentResumeStore::storageKey));

    workspace.sessions().first()->launch(test::agentProject(atlasFolder), AgentLaunchMode::NewConversation, std::nullopt);
    // The launch reached the store without further wiring by the caller, so the store connected
    // the workspace when it made it.
    QCOMPARE(store.activity(atlasFolder), (AgentProjectActivity{{ProjectAgent::Claude}, {}, false, {}}));
    QVERIFY(store.resume().records().value(atlasFolder).isEmpty()); // its terminal never showed
    workspace.sessions().first()->setState(AgentTerminalState::running(ProjectAgent::Claude));
    // The record appears with the running state; the launch before it left the list empty.
    QCOMPARE(store.resume().records().value(atlasFolder).size(), 1);
    // Stopping a session on purpose takes it off the list, unlike quitting, which
    // storeTeardownKeepsTheSavedSessions() covers.
    workspace.sessions().first()->stop();
    QVERIFY(!store.activity(atlasFolder));
    // Reads the stored text itself, so this checks what a next start would find and not the
    // store's memory.
    QVERIFY(!AgentResumeStore::decode(defaults->string(AgentResumeStore::storageKey))->contains(atlasFolder));
}

void AgentWorkspaceTest::storeTeardownKeepsTheSavedSessions()
{
    // Outlives the block below and plays the part of the settings that remain between two runs.
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    QPointer<AgentTerminalSession> session;
    {
        AgentTerminalSessionStore store(*defaults);
        store.workspace(atlasFolder).restoreSessions({agentSnapshot(2, ProjectAgent::Codex)}, test::agentProject(atlasFolder));
        session = store.workspace(atlasFolder).sessions().first();
        // Only a session that has run is saved, so the state is set before the store goes.
        session->setState(AgentTerminalState::running(ProjectAgent::Codex));
    }
    // The sessions go together with the store, with no turn of the event loop in between.
    QVERIFY(!session);
    const AgentResumeStore next(*defaults);
    // The sessions ended during the teardown, but that must not be saved as an empty list. The
    // same snapshot with ordinal 2 is offered again.
    QCOMPARE(next.pending().value(atlasFolder), QList{agentSnapshot(2, ProjectAgent::Codex)});
}

void AgentWorkspaceTest::runningSessionsAreOfferedAfterARestart()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    const XcodeProject project = test::agentProject(m_projects.path());
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    QString claudeConversation;
    {
        // Held by pointer so that it can be destroyed while the window and both agents are still
        // there, as happens when the application quits.
        auto store = std::make_unique<AgentTerminalSessionStore>(*defaults);
        AgentTerminalWorkspace &workspace = store->workspace(project.id);
        workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Metadata, project, AgentLaunchMode::NewConversation,
                             true);
        workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Project, project, AgentLaunchMode::NewConversation,
                             false);
        // Leaves out the workspace's own first session, which stays idle. The started ones have
        // ordinals 2 and 3.
        const QList<AgentTerminalSession *> started = workspace.sessions().mid(1);
        const auto window = showViews(started);
        QVERIFY(window);
        QVERIFY(waitUntilRunning(started));
        claudeConversation = started.first()->conversationID().value_or(QString());
        // Checked inside the block, so an empty id cannot slip through and make the comparison
        // after the restart pass by accident.
        QVERIFY(AgentLaunchCommand::isConversationID(claudeConversation));
        // Quitting: the store goes while both agents run.
        store.reset();
    }

    AgentTerminalSessionStore next(*defaults);
    // The conversation id is kept apart from the session list, so a new session could also
    // continue this conversation.
    QCOMPARE(next.conversations().lastConversationID(project.id, ProjectAgent::Claude), claudeConversation);
    // Ordinal, agent, workflow, approvals and conversation, matching the two addSession() calls
    // above. Codex has no conversation id.
    AgentSessionSnapshot claude{2, ProjectAgent::Claude, AgentWorkflow::Metadata, true, claudeConversation};
    AgentSessionSnapshot codex{3, ProjectAgent::Codex, AgentWorkflow::Project, false, std::nullopt};
    const QList<AgentSessionSnapshot> offered = next.resume().pending().value(project.id);
    // The idle session 1 is not among them: it was not running at the quit.
    QCOMPARE(offered, (QList{claude, codex}));

    AgentTerminalWorkspace &workspace = next.workspace(project.id);
    // Handed over in reverse, so the order 2, 3 below comes from the restore.
    workspace.restoreSessions({offered.at(1), offered.at(0)}, project);
    QCOMPARE(ordinals(workspace), (QList<qint64>{2, 3}));
    QCOMPARE(workspace.sessions().first()->conversationID(), claudeConversation);
    // 3 + 1: counting goes on above the restored sessions.
    QCOMPARE(workspace.nextOrdinal(), 4);
}

void AgentWorkspaceTest::resumeOffersOnlyWhatRanAtTheLastQuit()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    const XcodeProject atlas = test::agentProject(atlasFolder);
    const XcodeProject borealis = test::agentProject(QStringLiteral("/tmp/Borealis"));
    {
        // Claude Code 1 and Claude Code 2 run in Atlas, one session in Borealis, at quit.
        AgentTerminalSessionStore store(*defaults);
        AgentTerminalWorkspace &workspace = store.workspace(atlas.id);
        workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Screenshots, atlas,
                             AgentLaunchMode::NewConversation, false);
        // No terminal is shown here. Setting the state is enough for the store to note both
        // sessions as running.
        for (AgentTerminalSession *session : workspace.sessions()) {
            session->setSelectedAgent(ProjectAgent::Claude);
            session->setState(AgentTerminalState::running(ProjectAgent::Claude));
        }
        store.workspace(borealis.id).sessions().first()->setState(AgentTerminalState::running(ProjectAgent::Codex));
    }
    {
        // The next run restores Atlas's sessions, whose terminals are never shown, and
        // leaves Borealis alone: at its quit no agent runs.
        AgentTerminalSessionStore store(*defaults);
        // Read before the restore: two sessions for Atlas and one for Borealis were running when
        // the first store went.
        QCOMPARE(store.resume().pending().value(atlas.id).size(), 2);
        QCOMPARE(store.resume().pending().value(borealis.id).size(), 1);
        // The restored sessions are launched but not shown, so they stay at starting and are not
        // noted as having run.
        store.workspace(atlas.id).restoreSessions(store.resume().pending().value(atlas.id), atlas);
        QCOMPARE(store.workspace(atlas.id).sessions().size(), 2);
    }
    const AgentTerminalSessionStore third(*defaults);
    // Nothing ran during the second run, so nothing is offered for either project. Borealis's
    // earlier offer lapses as well, although nobody took it up.
    QVERIFY(third.resume().pending().isEmpty());
}

QTEST_MAIN(AgentWorkspaceTest)
#include "tst_agentworkspace.moc"
