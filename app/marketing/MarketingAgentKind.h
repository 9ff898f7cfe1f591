#pragma once
#include "app/agent/ProjectAgent.h"

namespace tsn {

// The agent command-line tools that can translate: the same tools the agent sessions run,
// with the tool's name as raw value.
using MarketingAgentKind = ProjectAgent;

} // namespace tsn
