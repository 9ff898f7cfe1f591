#pragma once
#include "app/agent/AgentConversationStore.h"
#include "app/agent/AgentProjectActivity.h"
#include "app/agent/AgentResumeStore.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

namespace tsn {

class AgentTerminalWorkspace;
class UserDefaults;

// The agent terminal sessions of all projects. The application model makes one and
// keeps it for the whole run; the store keeps what it remembers between runs in
// `defaults`, which must outlive it. It publishes each project's agent activity for the
// sidebar, keeps the sessions to offer for resuming (resume()) and each project's last
// Claude Code conversation (conversations()). It makes one
// workspace per project on first use and keeps it for the rest of the run; releasing the
// store stops every session without touching the saved lists. GUI thread only.
class AgentTerminalSessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QMap<QString, tsn::AgentProjectActivity> activities READ activities NOTIFY activitiesChanged)

public:
    explicit AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent = nullptr);
    ~AgentTerminalSessionStore() override;

    UserDefaults &defaults() const { return m_defaults; }
    AgentResumeStore &resume() { return m_resume; }
    const AgentResumeStore &resume() const { return m_resume; }
    AgentConversationStore &conversations() { return m_conversations; }
    const AgentConversationStore &conversations() const { return m_conversations; }

    // The latest activity per project; a project without starting or running sessions
    // has no entry.
    const QMap<QString, AgentProjectActivity> &activities() const { return m_activities; }
    // The project's entry of activities(); nothing when it has none.
    std::optional<AgentProjectActivity> activity(const QString &projectID) const;

    // The project's workspace, made on the first request (with one idle session) and
    // wired to the activities and the saved sessions; the same object afterwards.
    AgentTerminalWorkspace &workspace(const QString &projectID);

    // What a project's workspace reports after every refresh: its activity becomes the
    // project's entry, and nothing removes the entry. Notifies at every call, also when
    // the entry stays the same.
    void onActivityChange(const QString &projectID, const std::optional<AgentProjectActivity> &activity);

Q_SIGNALS:
    void activitiesChanged();

private:
    UserDefaults &m_defaults;
    QMap<QString, AgentProjectActivity> m_activities;
    QMap<QString, AgentTerminalWorkspace *> m_workspaces;
    AgentResumeStore m_resume;
    AgentConversationStore m_conversations;
};

} // namespace tsn
