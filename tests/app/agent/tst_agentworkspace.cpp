// A project's agent workspace as far as the project screen uses it: its first session,
// the restore of saved sessions, what it reports to the session store, and the store's
// teardown that keeps the saved sessions for the next start. No agent process starts:
// terminal views start theirs only when shown.
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "core/UserDefaults.h"
#include "tests/app/agent/AgentTesting.h"

#include <QPointer>
#include <QSignalSpy>

using namespace tsn;

namespace {

const QString atlas = QStringLiteral("/tmp/Atlas");

using test::agentSnapshot;

} // namespace

class AgentWorkspaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newWorkspaceHasOneIdleSession();
    void restoreReplacesTheSessionsInOrdinalOrder();
    void restoreOfNothingChangesNothing();
    void storeWiresEachWorkspaceOnce();
    void storeTeardownKeepsTheSavedSessions();
};

void AgentWorkspaceTest::newWorkspaceHasOneIdleSession()
{
    int reports = 0;
    AgentTerminalWorkspace workspace(atlas);
    workspace.setOnActivityChange([&reports](const auto &) { ++reports; });
    QCOMPARE(workspace.sessions().size(), 1);
    AgentTerminalSession *first = workspace.sessions().first();
    QCOMPARE(first->ordinal(), 1);
    QCOMPARE(first->state(), AgentTerminalState::idle());
    QCOMPARE(workspace.selectedSession(), first);
    QCOMPARE(workspace.nextOrdinal(), 2);
    QVERIFY(!workspace.hasWorkingSession());
    QCOMPARE(reports, 0);
}

void AgentWorkspaceTest::restoreReplacesTheSessionsInOrdinalOrder()
{
    AgentTerminalWorkspace workspace(atlas);
    QPointer<AgentTerminalSession> old = workspace.sessions().first();
    old->launch(test::agentProject(atlas), AgentLaunchMode::NewConversation, std::nullopt);
    std::optional<AgentProjectActivity> activity;
    QList<AgentSessionSnapshot> saved;
    workspace.setOnActivityChange([&activity](const auto &reported) { activity = reported; });
    workspace.setOnActiveSessionsChange([&saved](const auto &reported) { saved = reported; });

    const QString conversation = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    workspace.restoreSessions({agentSnapshot(3, ProjectAgent::Codex), agentSnapshot(1, ProjectAgent::Claude, conversation)},
                              test::agentProject(atlas));
    // The old session stops without a part in the report, and goes.
    QTRY_VERIFY(!old);
    QCOMPARE(workspace.sessions().size(), 2);
    AgentTerminalSession *first = workspace.sessions().at(0);
    AgentTerminalSession *second = workspace.sessions().at(1);
    QCOMPARE(first->ordinal(), 1);
    QCOMPARE(first->conversationID(), conversation);
    QCOMPARE(second->ordinal(), 3);
    QCOMPARE(second->selectedAgent(), ProjectAgent::Codex);
    QVERIFY(second->automaticApprovals());
    QCOMPARE(second->selectedWorkflow(), AgentWorkflow::Metadata);
    QCOMPARE(workspace.selectedSession(), first);
    QCOMPARE(workspace.nextOrdinal(), 4);

    // Both start again: the report lists them in session order.
    QVERIFY(workspace.hasWorkingSession());
    QCOMPARE(activity, (AgentProjectActivity{{ProjectAgent::Claude, ProjectAgent::Codex}, {}, false, {}}));
    QCOMPARE(saved, (QList{agentSnapshot(1, ProjectAgent::Claude, conversation), agentSnapshot(3, ProjectAgent::Codex)}));

    // One runs, the other ends: only the running one is worth resuming.
    first->setState(AgentTerminalState::running(ProjectAgent::Claude));
    second->setState(AgentTerminalState::finished(ProjectAgent::Codex, 0));
    QCOMPARE(activity, (AgentProjectActivity{{}, {ProjectAgent::Claude}, false, {}}));
    QCOMPARE(saved, QList{agentSnapshot(1, ProjectAgent::Claude, conversation)});
    QVERIFY(!workspace.hasWorkingSession());
    first->setState(AgentTerminalState::idle());
    QCOMPARE(activity, std::nullopt);
    QVERIFY(saved.isEmpty());
}

void AgentWorkspaceTest::restoreOfNothingChangesNothing()
{
    AgentTerminalWorkspace workspace(atlas);
    AgentTerminalSession *first = workspace.sessions().first();
    QSignalSpy sessions(&workspace, &AgentTerminalWorkspace::sessionsChanged);
    workspace.restoreSessions({}, test::agentProject(atlas));
    QCOMPARE(workspace.sessions(), QList{first});
    QCOMPARE(sessions.size(), 0);
}

void AgentWorkspaceTest::storeWiresEachWorkspaceOnce()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    AgentTerminalSessionStore store(*defaults);
    AgentTerminalWorkspace &workspace = store.workspace(atlas);
    QCOMPARE(&store.workspace(atlas), &workspace);
    // Making it reports nothing and writes nothing.
    QVERIFY(!store.activity(atlas));
    QVERIFY(!defaults->contains(AgentResumeStore::storageKey));

    workspace.sessions().first()->launch(test::agentProject(atlas), AgentLaunchMode::NewConversation, std::nullopt);
    QCOMPARE(store.activity(atlas), (AgentProjectActivity{{ProjectAgent::Claude}, {}, false, {}}));
    QCOMPARE(store.resume().records().value(atlas).size(), 1);
    workspace.sessions().first()->stop();
    QVERIFY(!store.activity(atlas));
    QVERIFY(!AgentResumeStore::decode(defaults->string(AgentResumeStore::storageKey))->contains(atlas));
}

void AgentWorkspaceTest::storeTeardownKeepsTheSavedSessions()
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    QPointer<AgentTerminalSession> session;
    {
        AgentTerminalSessionStore store(*defaults);
        store.workspace(atlas).restoreSessions({agentSnapshot(2, ProjectAgent::Codex)}, test::agentProject(atlas));
        session = store.workspace(atlas).sessions().first();
    }
    QVERIFY(!session);
    const AgentResumeStore next(*defaults);
    QCOMPARE(next.pending().value(atlas), QList{agentSnapshot(2, ProjectAgent::Codex)});
}

QTEST_MAIN(AgentWorkspaceTest)
#include "tst_agentworkspace.moc"
