#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"

namespace tsn {

AgentTerminalSessionStore::AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_resume(defaults)
{
}

AgentTerminalSessionStore::~AgentTerminalSessionStore()
{
    // Before the workspaces go with their parent: their sessions stop while the saved
    // lists no longer listen, so the next start still offers what was running.
    for (AgentTerminalWorkspace *workspace : std::as_const(m_workspaces))
        workspace->stopAllSessions();
}

AgentTerminalWorkspace &AgentTerminalSessionStore::workspace(const QString &projectID)
{
    if (AgentTerminalWorkspace *existing = m_workspaces.value(projectID))
        return *existing;
    auto *made = new AgentTerminalWorkspace(projectID, &m_defaults, this);
    // The workspace is the store's child, so these never outlive the store.
    made->setOnActivityChange([this, projectID](const std::optional<AgentProjectActivity> &activity) {
        onActivityChange(projectID, activity);
    });
    made->setOnActiveSessionsChange([this, projectID](const QList<AgentSessionSnapshot> &snapshots) {
        m_resume.setSnapshots(snapshots, projectID);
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
