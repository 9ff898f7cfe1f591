/*
 * Keeps the agent sessions of one project: it adds, closes, restores and synchronises them, and
 * reports their combined activity through handlers that its owner sets. Sessions are made by
 * makeSession(), which wires each one so that every assignment of its state clears the sync mark
 * and recomputes the activity. Because that recomputation walks m_sessions, a session is put in
 * the list before it is launched. Dropping or stopping a session cuts the wiring first, so the
 * methods that drop sessions refresh the activity themselves at the end.
 */
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalSession.h"
#include "core/support/AssignIfChanged.h"

#include <QHash>

#include <QPointer>

#include <algorithm>

namespace tsn {

AgentTerminalWorkspace::AgentTerminalWorkspace(const QString &projectID, const UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_projectID(projectID), m_defaults(defaults)
{
    // Members are set directly, without the setters, as nobody can be listening yet. The first
    // session takes ordinal 1, so the next one is 2.
    AgentTerminalSession *first = makeSession(1);
    m_sessions.append(first);
    m_selectedSessionID = first->id();
    m_nextOrdinal = 2;
}

// The sessions are children, deleted only after this body by the base class; stopping them here
// ends their agents while the workspace's members still exist.
AgentTerminalWorkspace::~AgentTerminalWorkspace() { stopAllSessions(); }

AgentTerminalSession *AgentTerminalWorkspace::selectedSession() const
{
    for (AgentTerminalSession *session : m_sessions) {
        if (session->id() == m_selectedSessionID)
            return session;
    }
    // Reached when the selected id names no session in the list, as happens while
    // restoreSessions() is replacing them. Null only for an empty list.
    return m_sessions.isEmpty() ? nullptr : m_sessions.first();
}

void AgentTerminalWorkspace::selectSession(const QUuid &id) { setSelectedSessionID(id); }

std::optional<QString> AgentTerminalWorkspace::conversationID(const AgentTerminalSession &session,
                                                              AgentLaunchMode launchMode)
{
    // Only Claude Code conversations have ids that a launch can name.
    if (session.selectedAgent() == ProjectAgent::Codex)
        return std::nullopt;
    switch (launchMode) {
    case AgentLaunchMode::NewConversation: {
        // Without braces this has the 8-4-4-4-12 form that launch() demands; with them launch()
        // would drop the id.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        // Calls a copy, so a handler that is replaced or cleared during its own call stays alive
        // until it returns.
        if (const RecordConversationHandler record = m_recordConversationID)
            record(ProjectAgent::Claude, id);
        return id;
    }
    // The session's own conversation comes before the project's last one. A session fresh from
    // appendSession() has none yet, so addSession() gets the project's.
    case AgentLaunchMode::ResumeLatest:
        if (session.conversationID())
            return session.conversationID();
        if (const LastConversationHandler last = m_lastConversationID)
            return last(ProjectAgent::Claude);
        return std::nullopt;
    case AgentLaunchMode::Attach:
        return session.conversationID();
    }
    return std::nullopt;
}

AgentTerminalSession *AgentTerminalWorkspace::appendSession(ProjectAgent agent, AgentWorkflow workflow,
                                                            bool automaticApprovals)
{
    AgentTerminalSession *session = makeSession(m_nextOrdinal);
    // Closing a session does not lower the counter: after closing session 3 of 3, the next one is
    // 4.
    setNextOrdinal(m_nextOrdinal + 1);
    session->setSelectedAgent(agent);
    session->setSelectedWorkflow(workflow);
    session->setAutomaticApprovals(automaticApprovals);
    m_sessions.append(session);
    // Announced before the selection moves, so a listener to the selection finds the new session
    // in the list.
    Q_EMIT sessionsChanged();
    setSelectedSessionID(session->id());
    return session;
}

void AgentTerminalWorkspace::addSession(ProjectAgent agent, AgentWorkflow workflow, const XcodeProject &project,
                                        AgentLaunchMode launchMode, bool automaticApprovals)
{
    AgentTerminalSession *session = appendSession(agent, workflow, automaticApprovals);
    // The launch's state change refreshes the activity.
    session->launch(project, launchMode, conversationID(*session, launchMode));
}

AgentTerminalSession *AgentTerminalWorkspace::addSession(ProjectAgent agent, AgentWorkflow workflow,
                                                         const XcodeProject &project, AgentLaunchMode launchMode,
                                                         bool automaticApprovals,
                                                         const std::optional<QString> &conversationID)
{
    // The caller names the conversation here, so the record and last-conversation handlers are not
    // called.
    AgentTerminalSession *session = appendSession(agent, workflow, automaticApprovals);
    session->launch(project, launchMode, conversationID);
    return session;
}

void AgentTerminalWorkspace::closeSelectedSession()
{
    // The last session cannot be closed, which keeps the list from becoming empty.
    if (m_sessions.size() < 2)
        return;
    const qsizetype position = std::ranges::find(m_sessions, m_selectedSessionID, &AgentTerminalSession::id)
        - m_sessions.begin();
    if (position == m_sessions.size())
        return;
    dropSession(m_sessions.takeAt(position));
    Q_EMIT sessionsChanged();
    clearSync();
    // The list is already one shorter, so the same position holds the right-hand neighbour.
    // Closing position 2 of three gives min(2, 1) = 1, the new last session; closing position 0
    // selects the former second.
    setSelectedSessionID(m_sessions.at(std::min(position, m_sessions.size() - 1))->id());
    Q_EMIT sessionActivityChanged();
    refreshActivity();
}

void AgentTerminalWorkspace::syncSessions(const XcodeProject &project)
{
    QList<AgentTerminalSession *> running;
    for (AgentTerminalSession *session : std::as_const(m_sessions)) {
        if (session->state().isRunning())
            running.append(session);
    }
    // With a single running session there is no other one to tell it about.
    if (running.size() < 2)
        return;
    // Each tail once: every message but one names each session.
    QHash<QUuid, QString> tails;
    // All tails are read before the first message goes out, so each message describes the sessions
    // as they were before the sync.
    for (const AgentTerminalSession *session : std::as_const(running))
        tails.insert(session->id(), session->readableTranscriptTail(syncTailCharacters));

    for (AgentTerminalSession *session : std::as_const(running)) {
        QStringList parts;
        for (const AgentTerminalSession *other : std::as_const(running)) {
            if (other == session)
                continue;
            const QString tail = tails.value(other->id());
            parts.append(displayName(other->selectedAgent()) + u' ' + QString::number(other->ordinal())
                         + QStringLiteral(": ") + (tail.isEmpty() ? QStringLiteral("Noch keine lesbare Ausgabe.") : tail));
        }
        // Typing into one agent may end another; each gets its message only while it runs.
        if (session->state().isRunning() && session->terminalView())
            session->terminalView()->sendLine(syncMessage(project.name, parts));
    }

    // Marked only after the sending, because a state change during it clears the mark. If a
    // session ended meanwhile, refreshActivity() finds the sets unequal and reports no sync.
    m_syncedSessionIDs.clear();
    for (const AgentTerminalSession *session : std::as_const(running))
        m_syncedSessionIDs.insert(session->id());
    m_lastSync = QDateTime::currentDateTimeUtc();
    Q_EMIT syncChanged();
    refreshActivity();
}

// The tails arrive without line feeds, since readableTranscriptTail() turns white space into
// single blanks; the replacement below matters for the project name.
QString AgentTerminalWorkspace::syncMessage(const QString &projectName, const QStringList &parts)
{
    QString message = QStringLiteral("Tessarin-Studio-Sync für Projekt ") + projectName
        + QStringLiteral(". Das sind die jüngsten Arbeitsstände der anderen laufenden Sessions: ")
        + parts.join(QStringLiteral(" | "))
        + QStringLiteral(". Prüfe zusätzlich den aktuellen Projektstand und git diff, gleiche deinen Plan mit "
                         "diesen Informationen ab und vermeide widersprüchliche Änderungen. Antworte dem Nutzer "
                         "kurz mit deinem synchronisierten Stand.");
    // A line feed would send the message before its end.
    message.replace(u'\n', u' ');
    return message;
}

bool AgentTerminalWorkspace::hasWorkingSession() const
{
    return std::ranges::any_of(m_sessions, [](const AgentTerminalSession *session) {
        // A starting session counts as working although launch() has reset its working flag.
        return session->state().phase() == AgentTerminalState::Phase::Starting || session->isWorking();
    });
}

void AgentTerminalWorkspace::restoreSessions(const QList<AgentSessionSnapshot> &snapshots, const XcodeProject &project)
{
    if (snapshots.isEmpty())
        return;
    // The list is emptied before the old sessions stop, so whoever reacts to their signals no
    // longer finds them in it.
    const QList<AgentTerminalSession *> old = std::exchange(m_sessions, {});
    for (AgentTerminalSession *session : old)
        dropSession(session);

    // A sorted copy: each launch below runs the handlers, which may change the list the caller
    // passed. Equal ordinals keep their given order.
    QList<AgentSessionSnapshot> ordered = snapshots;
    std::ranges::stable_sort(ordered, {}, &AgentSessionSnapshot::ordinal);
    for (const AgentSessionSnapshot &snapshot : ordered) {
        AgentTerminalSession *session = makeSession(snapshot.ordinal);
        session->setSelectedAgent(snapshot.agent);
        session->setSelectedWorkflow(snapshot.workflow);
        session->setAutomaticApprovals(snapshot.automaticApprovals);
        m_sessions.append(session);
        Q_EMIT sessionsChanged();
        // The snapshot's id is used as it is; without one there is no fallback to the project's
        // last conversation.
        session->launch(project, AgentLaunchMode::ResumeLatest, snapshot.conversationID);
    }
    // Continues after the highest restored ordinal: 2 and 5 give 6.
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
        // The agent of the launch, so choosing another one for the next launch does not change
        // what is reported as active.
        const ProjectAgent agent = state.agent().value_or(session->selectedAgent());
        if (state.isRunning()) {
            activity.active.append(agent);
            running.insert(session->id());
        } else {
            activity.starting.append(agent);
        }
        // A session whose terminal was never shown has started nothing: no agent ran there.
        const AgentTerminalNSView *view = session->terminalView();
        if (state.isRunning() || (view && view->didStart()))
            snapshots.append({session->ordinal(), session->selectedAgent(), session->selectedWorkflow(),
                              session->automaticApprovals(), session->conversationID()});
    }
    // The running sessions must be exactly those of the last sync. The size check is needed
    // because two empty sets are equal too.
    activity.isSynced = running.size() >= 2 && running == m_syncedSessionIDs;
    if (activity.isSynced)
        activity.lastSync = m_lastSync;

    const bool any = !activity.starting.isEmpty() || !activity.active.isEmpty();
    if (const ActivityHandler handler = m_onActivityChange)
        handler(any ? std::optional(activity) : std::nullopt);
    // An empty list is reported as well, so the receiver learns that no session is left.
    if (const ActiveSessionsHandler handler = m_onActiveSessionsChange)
        handler(snapshots);
}

void AgentTerminalWorkspace::sessionStateDidChange()
{
    // Before the refresh, so that the reported activity no longer counts as synced.
    clearSync();
    refreshActivity();
}

void AgentTerminalWorkspace::stopAllSessions()
{
    // Cleared first and not set again, so the stops cannot replace the saved list with an empty
    // one. The sessions stay in the list but no longer report to the workspace.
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
    // The session emits stateChanged before it runs the handler above, so listeners here see the
    // new state while the sync mark and the reported activity are still the old ones.
    connect(session, &AgentTerminalSession::stateChanged, this, &AgentTerminalWorkspace::sessionActivityChanged);
    connect(session, &AgentTerminalSession::isWorkingChanged, this, &AgentTerminalWorkspace::sessionActivityChanged);
    return session;
}

// Expects a session already taken out of m_sessions. Its stop goes unreported, so the caller
// refreshes the activity.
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
    // State changes arrive often with no sync to clear; syncChanged then stays silent.
    if (m_syncedSessionIDs.isEmpty() && !m_lastSync)
        return;
    m_syncedSessionIDs.clear();
    m_lastSync.reset();
    Q_EMIT syncChanged();
}

} // namespace tsn
