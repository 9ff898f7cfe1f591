#pragma once
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/agent/AgentProjectActivity.h"
#include "app/agent/AgentSessionSnapshot.h"
#include "core/XcodeProject.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tsn {

class AgentTerminalSession;
class UserDefaults;

// The agent sessions of one project, in order; never empty. A new workspace has one idle
// session with ordinal 1; sessions are added, closed, restored from a saved list, and the
// running ones can be synced: each is told what the others did last. After every state
// change of a session and after a close, a sync or a restore, the workspace sums up what its sessions do (the project's activity) and which of them are
// worth resuming after a restart, and hands both to its callbacks.
//
// The workspace owns its sessions; each session reaches it only through the state-change
// handler that the workspace installs, which is removed before a session is stopped and
// dropped. Releasing the workspace stops its sessions without reporting. GUI thread only.
class AgentTerminalWorkspace : public QObject {
    Q_OBJECT

public:
    using ActivityHandler = std::function<void(const std::optional<AgentProjectActivity> &activity)>;
    using ActiveSessionsHandler = std::function<void(const QList<AgentSessionSnapshot> &snapshots)>;
    using LastConversationHandler = std::function<std::optional<QString>(ProjectAgent agent)>;
    using RecordConversationHandler = std::function<void(ProjectAgent agent, const QString &conversationID)>;

    // A running session's output that a sync passes on to the others, in characters.
    static constexpr int syncTailCharacters = 2000;

    // `defaults` (may be null, else must outlive the workspace) is handed to the sessions.
    explicit AgentTerminalWorkspace(const QString &projectID, const UserDefaults *defaults = nullptr,
                                    QObject *parent = nullptr);
    ~AgentTerminalWorkspace() override;

    QString projectID() const { return m_projectID; }
    const QList<AgentTerminalSession *> &sessions() const { return m_sessions; }
    QUuid selectedSessionID() const { return m_selectedSessionID; }
    // The session with selectedSessionID(); the first one when none has it.
    AgentTerminalSession *selectedSession() const;
    // Makes the session with `id` the selected one; notifies only on a change.
    void selectSession(const QUuid &id);
    // The ordinal that the next new session gets.
    qint64 nextOrdinal() const { return m_nextOrdinal; }
    // The ids of the running sessions that took part in the last sync, and its time;
    // empty and nothing while no sync is current.
    const QSet<QUuid> &syncedSessionIDs() const { return m_syncedSessionIDs; }
    std::optional<QDateTime> lastSync() const { return m_lastSync; }

    // A session starts or a session's agent is busy (or stops being so).
    bool hasWorkingSession() const;

    // Receive the activity (nothing when no session starts or runs) and the snapshots of
    // the starting and running sessions after every refresh.
    void setOnActivityChange(ActivityHandler handler) { m_onActivityChange = std::move(handler); }
    void setOnActiveSessionsChange(ActiveSessionsHandler handler) { m_onActiveSessionsChange = std::move(handler); }
    // The project's last recorded conversation of an agent, and recording a new one.
    // Without them a launch goes ahead without a remembered id, and new ids are not kept.
    void setLastConversationID(LastConversationHandler handler) { m_lastConversationID = std::move(handler); }
    void setRecordConversationID(RecordConversationHandler handler) { m_recordConversationID = std::move(handler); }
    const RecordConversationHandler &recordConversationID() const { return m_recordConversationID; }

    // The conversation to launch `session` with: none for Codex; for a new conversation a
    // new id (lower-case UUID text without braces), recorded as the project's last Claude
    // Code conversation; to resume, the session's own, else the project's last one; to
    // attach, the session's own.
    std::optional<QString> conversationID(const AgentTerminalSession &session, AgentLaunchMode launchMode);
    // Adds a session with the next ordinal and these choices, selects it and launches it.
    void addSession(ProjectAgent agent, AgentWorkflow workflow, const XcodeProject &project,
                    AgentLaunchMode launchMode, bool automaticApprovals);
    // The same, launched with `conversationID` as it is (a conversation the user chose),
    // none resolved. Returns the new session.
    AgentTerminalSession *addSession(ProjectAgent agent, AgentWorkflow workflow, const XcodeProject &project,
                                     AgentLaunchMode launchMode, bool automaticApprovals,
                                     const std::optional<QString> &conversationID);
    // Stops and removes the selected session and selects the one now at its place (or the
    // new last one). Does nothing when it is the only session or none has the selected id.
    void closeSelectedSession();
    // Types into every running session a message with the recent output of each of the
    // other running sessions, then marks them as synced until the next state change of
    // any session. Fewer than two running sessions: nothing at all.
    void syncSessions(const XcodeProject &project);
    // The sync message for `project` made of `parts` ("Codex 2: …"), one line.
    static QString syncMessage(const QString &projectName, const QStringList &parts);

    // Stops and drops the current sessions and makes one session per snapshot, in the
    // order of their ordinals, each launched to resume its saved conversation. The first
    // becomes the selected one; new ordinals continue after the largest restored one. An
    // empty list changes nothing.
    void restoreSessions(const QList<AgentSessionSnapshot> &snapshots, const XcodeProject &project);

    // Sums up the sessions and hands the result to the callbacks.
    void refreshActivity();
    // The state-change handler of every session: ends a current sync, then refreshes.
    void sessionStateDidChange();
    // Stops every session without reporting the now empty list, so that what was
    // running stays saved for the next start.
    void stopAllSessions();

Q_SIGNALS:
    void sessionsChanged();
    void selectedSessionIDChanged();
    void nextOrdinalChanged();
    void syncChanged();
    // A session's state or its busy flag changed, or the sessions were replaced.
    void sessionActivityChanged();

private:
    AgentTerminalSession *makeSession(qint64 ordinal);
    // Appends a session with the next ordinal and these choices and selects it, unlaunched.
    AgentTerminalSession *appendSession(ProjectAgent agent, AgentWorkflow workflow, bool automaticApprovals);
    // Removes the handler, stops the session and deletes it.
    void dropSession(AgentTerminalSession *session);
    void setSelectedSessionID(const QUuid &id);
    void setNextOrdinal(qint64 ordinal);
    void clearSync();

    const QString m_projectID;
    const UserDefaults *m_defaults;
    QList<AgentTerminalSession *> m_sessions;
    QUuid m_selectedSessionID;
    qint64 m_nextOrdinal = 1;
    QSet<QUuid> m_syncedSessionIDs;
    std::optional<QDateTime> m_lastSync;
    ActivityHandler m_onActivityChange;
    ActiveSessionsHandler m_onActiveSessionsChange;
    LastConversationHandler m_lastConversationID;
    RecordConversationHandler m_recordConversationID;
};

} // namespace tsn
