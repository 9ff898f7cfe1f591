#pragma once
#include <QObject>

namespace tsn {

class UserDefaults;

// The agent terminal sessions of all projects. The application model makes one and
// keeps it for the whole run; the store keeps what it remembers between runs in
// `defaults`, which must outlive it. GUI thread only.
class AgentTerminalSessionStore : public QObject {
    Q_OBJECT
public:
    explicit AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent = nullptr);

    UserDefaults &defaults() const { return m_defaults; }

private:
    UserDefaults &m_defaults;
};

} // namespace tsn
