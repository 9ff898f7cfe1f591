#include "app/agent/AgentTerminalSessionStore.h"

namespace tsn {

AgentTerminalSessionStore::AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_resume(defaults)
{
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
