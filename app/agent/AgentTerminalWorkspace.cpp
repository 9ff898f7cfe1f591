#include "app/agent/AgentTerminalWorkspace.h"
#include "app/agent/AgentTerminalSession.h"
#include "core/support/AssignIfChanged.h"

#include <QPointer>

#include <algorithm>

namespace tsn {

AgentTerminalWorkspace::AgentTerminalWorkspace(const QString &projectID, const UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_projectID(projectID), m_defaults(defaults)
{
    AgentTerminalSession *first = makeSession(1);
    m_sessions.append(first);
    m_selectedSessionID = first->id();
    m_nextOrdinal = 2;
}

AgentTerminalWorkspace::~AgentTerminalWorkspace() { stopAllSessions(); }

AgentTerminalSession *AgentTerminalWorkspace::selectedSession() const
{
    for (AgentTerminalSession *session : m_sessions) {
        if (session->id() == m_selectedSessionID)
            return session;
    }
    return m_sessions.isEmpty() ? nullptr : m_sessions.first();
}

bool AgentTerminalWorkspace::hasWorkingSession() const
{
    return std::ranges::any_of(m_sessions, [](const AgentTerminalSession *session) {
        return session->state().phase() == AgentTerminalState::Phase::Starting || session->isWorking();
    });
}

void AgentTerminalWorkspace::restoreSessions(const QList<AgentSessionSnapshot> &snapshots, const XcodeProject &project)
{
    if (snapshots.isEmpty())
        return;
    const QList<AgentTerminalSession *> old = std::exchange(m_sessions, {});
    for (AgentTerminalSession *session : old)
        dropSession(session);

    QList<AgentSessionSnapshot> ordered = snapshots;
    std::ranges::stable_sort(ordered, {}, &AgentSessionSnapshot::ordinal);
    for (const AgentSessionSnapshot &snapshot : ordered) {
        AgentTerminalSession *session = makeSession(snapshot.ordinal);
        session->setSelectedAgent(snapshot.agent);
        session->setSelectedWorkflow(snapshot.workflow);
        session->setAutomaticApprovals(snapshot.automaticApprovals);
        m_sessions.append(session);
        Q_EMIT sessionsChanged();
        session->launch(project, AgentLaunchMode::ResumeLatest, snapshot.conversationID);
    }
    setNextOrdinal(ordered.last().ordinal + 1);
    setSelectedSessionID(m_sessions.first()->id());
    Q_EMIT sessionActivityChanged();
    refreshActivity();
}

void AgentTerminalWorkspace::refreshActivity()
{
    AgentProjectActivity activity;
    QSet<QUuid> running;
    QList<AgentSessionSnapshot> snapshots;
    for (const AgentTerminalSession *session : std::as_const(m_sessions)) {
        const AgentTerminalState state = session->state();
        if (!state.isStartingOrRunning())
            continue;
        const ProjectAgent agent = state.agent().value_or(session->selectedAgent());
        if (state.isRunning()) {
            activity.active.append(agent);
            running.insert(session->id());
        } else {
            activity.starting.append(agent);
        }
        snapshots.append({session->ordinal(), session->selectedAgent(), session->selectedWorkflow(),
                          session->automaticApprovals(), session->conversationID()});
    }
    activity.isSynced = running.size() >= 2 && running == m_syncedSessionIDs;
    if (activity.isSynced)
        activity.lastSync = m_lastSync;

    const bool any = !activity.starting.isEmpty() || !activity.active.isEmpty();
    if (const ActivityHandler handler = m_onActivityChange)
        handler(any ? std::optional(activity) : std::nullopt);
    if (const ActiveSessionsHandler handler = m_onActiveSessionsChange)
        handler(snapshots);
}

void AgentTerminalWorkspace::sessionStateDidChange()
{
    clearSync();
    refreshActivity();
}

void AgentTerminalWorkspace::stopAllSessions()
{
    m_onActiveSessionsChange = nullptr;
    for (AgentTerminalSession *session : std::as_const(m_sessions)) {
        disconnect(session, nullptr, this, nullptr);
        session->setOnStateChange(nullptr);
        session->stop();
    }
}

AgentTerminalSession *AgentTerminalWorkspace::makeSession(qint64 ordinal)
{
    auto *session = new AgentTerminalSession(ordinal, m_defaults, this);
    // Through a guard: a session that outlives its workspace must not call into it.
    const QPointer<AgentTerminalWorkspace> workspace(this);
    session->setOnStateChange([workspace](const AgentTerminalState &) {
        if (workspace)
            workspace->sessionStateDidChange();
    });
    connect(session, &AgentTerminalSession::stateChanged, this, &AgentTerminalWorkspace::sessionActivityChanged);
    connect(session, &AgentTerminalSession::isWorkingChanged, this, &AgentTerminalWorkspace::sessionActivityChanged);
    return session;
}

void AgentTerminalWorkspace::dropSession(AgentTerminalSession *session)
{
    disconnect(session, nullptr, this, nullptr);
    session->setOnStateChange(nullptr);
    session->stop();
    // Later: the drop may happen inside one of the session's own signals.
    session->deleteLater();
}

void AgentTerminalWorkspace::setSelectedSessionID(const QUuid &id)
{
    if (assignIfChanged(m_selectedSessionID, id))
        Q_EMIT selectedSessionIDChanged();
}

void AgentTerminalWorkspace::setNextOrdinal(qint64 ordinal)
{
    if (assignIfChanged(m_nextOrdinal, ordinal))
        Q_EMIT nextOrdinalChanged();
}

void AgentTerminalWorkspace::clearSync()
{
    if (m_syncedSessionIDs.isEmpty() && !m_lastSync)
        return;
    m_syncedSessionIDs.clear();
    m_lastSync.reset();
    Q_EMIT syncChanged();
}

} // namespace tsn
