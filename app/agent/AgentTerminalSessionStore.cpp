#include "app/agent/AgentTerminalSessionStore.h"

namespace tsn {

AgentTerminalSessionStore::AgentTerminalSessionStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
}

} // namespace tsn
