#pragma once
#include "app/agent/AgentProjectActivity.h"
#include "app/agent/AgentResumeStore.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

namespace tsn {

class UserDefaults;

// The agent terminal sessions of all projects. The application model makes one and
// keeps it for the whole run; the store keeps what it remembers between runs in
// `defaults`, which must outlive it. It publishes each project's agent activity for the
// sidebar, and keeps the sessions to offer for resuming (resume()). GUI thread only.
class AgentTerminalSessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QMap<QString, tsn::AgentProjectActivity> activities READ activities NOTIFY activitiesChanged)

public:
    explicit AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent = nullptr);

    UserDefaults &defaults() const { return m_defaults; }
    AgentResumeStore &resume() { return m_resume; }
    const AgentResumeStore &resume() const { return m_resume; }

    // The latest activity per project; a project without starting or running sessions
    // has no entry.
    const QMap<QString, AgentProjectActivity> &activities() const { return m_activities; }
    // The project's entry of activities(); nothing when it has none.
    std::optional<AgentProjectActivity> activity(const QString &projectID) const;

    // What a project's workspace reports after every refresh: its activity becomes the
    // project's entry, and nothing removes the entry. Notifies at every call, also when
    // the entry stays the same.
    void onActivityChange(const QString &projectID, const std::optional<AgentProjectActivity> &activity);

Q_SIGNALS:
    void activitiesChanged();

private:
    UserDefaults &m_defaults;
    QMap<QString, AgentProjectActivity> m_activities;
    AgentResumeStore m_resume;
};

} // namespace tsn
