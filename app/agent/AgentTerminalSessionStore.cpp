#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"

#include <QPointer>

namespace tsn {

AgentTerminalSessionStore::AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_resume(defaults), m_conversations(defaults)
{
}

AgentTerminalSessionStore::~AgentTerminalSessionStore()
{
    // Before the workspaces go with their parent: their sessions stop while nothing
    // listens any more, so the saved lists keep what was running for the next start.
    for (AgentTerminalWorkspace *workspace : std::as_const(m_workspaces)) {
        workspace->setOnActivityChange(nullptr);
        workspace->setOnActiveSessionsChange(nullptr);
        workspace->setLastConversationID(nullptr);
        workspace->setRecordConversationID(nullptr);
        workspace->stopAllSessions();
    }
    m_resume.save();
}

AgentTerminalWorkspace &AgentTerminalSessionStore::workspace(const QString &projectID)
{
    if (AgentTerminalWorkspace *existing = m_workspaces.value(projectID))
        return *existing;
    auto *made = new AgentTerminalWorkspace(projectID, &m_defaults, this);
    // Each callback holds the store weakly: a workspace may report while the store is
    // going away (its sessions stop as its children are deleted).
    const QPointer<AgentTerminalSessionStore> store(this);
    made->setOnActivityChange([store, projectID](const std::optional<AgentProjectActivity> &activity) {
        if (store)
            store->onActivityChange(projectID, activity);
    });
    made->setOnActiveSessionsChange([store, projectID](const QList<AgentSessionSnapshot> &snapshots) {
        if (store)
            store->m_resume.setSnapshots(snapshots, projectID);
    });
    made->setLastConversationID([store, projectID](ProjectAgent agent) -> std::optional<QString> {
        return store ? store->m_conversations.lastConversationID(projectID, agent) : std::nullopt;
    });
    made->setRecordConversationID([store, projectID](ProjectAgent agent, const QString &conversationID) {
        if (store)
            store->m_conversations.recordConversationID(conversationID, agent, projectID);
    });
    m_workspaces.insert(projectID, made);
    return *made;
}

std::optional<AgentProjectActivity> AgentTerminalSessionStore::activity(const QString &projectID) const
{
    const auto found = m_activities.constFind(projectID);
    if (found == m_activities.cend())
        return std::nullopt;
    return *found;
}

void AgentTerminalSessionStore::onActivityChange(const QString &projectID,
                                                 const std::optional<AgentProjectActivity> &activity)
{
    if (activity)
        m_activities.insert(projectID, *activity);
    else
        m_activities.remove(projectID);
    Q_EMIT activitiesChanged();
}

} // namespace tsn
