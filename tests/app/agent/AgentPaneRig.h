#pragma once
// A pane over a workspace of its own, for the tests of the agent pane and its header.
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "tests/app/agent/AgentTesting.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QTest>

#include <memory>

namespace tsn::test {

inline QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

inline void press(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

inline PendingAgentLaunch request(ProjectAgent agent, std::optional<QUuid> sessionID,
                           AgentWorkflow workflow = AgentWorkflow::Screenshots, bool approvals = false)
{
    PendingAgentLaunch r;
    r.agent = agent;
    r.workflow = workflow;
    r.automaticApprovals = approvals;
    r.sessionID = sessionID;
    return r;
}

// A workspace of its own with the project's conversation memory, and a pane over it
// whose conversation listing the test finishes when it likes.
struct PaneRig {
    XcodeProject project;
    AgentTerminalWorkspace workspace;
    std::optional<QString> lastClaude;
    QList<QString> recorded;
    QList<std::shared_ptr<QPromise<AgentConversationListing>>> loads;
    QList<ProjectAgent> loadAgents; // whose conversations each load listed
    QPointer<AgentTerminalPane> pane;

    explicit PaneRig(const QString &folder = QStringLiteral("/tmp/Atlas Projekt/Ä"))
        : project(agentProject(folder, QStringLiteral("Atlas"))), workspace(folder)
    {
        workspace.setLastConversationID([this](ProjectAgent) { return lastClaude; });
        workspace.setRecordConversationID([this](ProjectAgent, const QString &id) {
            recorded.append(id);
            lastClaude = id;
        });
        pane = new AgentTerminalPane(project, workspace, nullptr, nullptr, nullptr, [this](ProjectAgent agent, const QString &) {
            loadAgents.append(agent);
            auto promise = std::make_shared<QPromise<AgentConversationListing>>();
            promise->start();
            loads.append(promise);
            return promise->future();
        });
    }
    ~PaneRig() { delete pane; }

    void finishLoad(const AgentConversationListing &listing)
    {
        QVERIFY(!loads.isEmpty());
        loads.last()->addResult(listing);
        loads.last()->finish();
    }
    AgentTerminalSession *selected() const { return workspace.selectedSession(); }
    // Makes the first session a Codex one and adds a second, selected Codex session, so
    // that a Claude Code resume shows where it lands; returns the first.
    AgentTerminalSession *addCodexAfterCodex()
    {
        AgentTerminalSession *first = selected();
        first->setSelectedAgent(ProjectAgent::Codex);
        workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, project,
                             AgentLaunchMode::NewConversation, false);
        return first;
    }
    const AgentLaunchConfiguration &configuration(AgentTerminalSession *session) const
    {
        return session->terminalView()->configuration();
    }
    // Opens the launch dialog for `r` and presses `choice`.
    void choose(const PendingAgentLaunch &r, const QString &choice)
    {
        pane->setPendingLaunch(r);
        QVERIFY(pane->launchDialog());
        press(pane->launchDialog(), choice);
        QVERIFY(!pane->pendingLaunch());
    }
};

} // namespace tsn::test
