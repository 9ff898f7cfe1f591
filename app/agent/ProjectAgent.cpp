/*
 * Maps each agent to its display name; a value outside the enum gives empty text.
 */
#include "app/agent/ProjectAgent.h"

namespace tsn {

QString displayName(ProjectAgent agent)
{
    switch (agent) {
    case ProjectAgent::Claude:
        return QStringLiteral("Claude Code");
    case ProjectAgent::Codex:
        return QStringLiteral("Codex");
    }
    return {};
}

} // namespace tsn
