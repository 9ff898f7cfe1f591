#pragma once
#include "app/agent/AgentWorkflow.h"
#include "app/agent/ProjectAgent.h"

#include <QUuid>
#include <optional>

namespace tsn {

// A request to start an agent session, made by a start control of the agent pane and
// turned into a start by the launch dialog, which asks how to begin.
struct PendingAgentLaunch {
    QUuid id = QUuid::createUuid(); // fresh for every request
    ProjectAgent agent = ProjectAgent::Claude;
    AgentWorkflow workflow = AgentWorkflow::Screenshots;
    bool automaticApprovals = false;
    // The session to (re)start; nothing asks for a new session.
    std::optional<QUuid> sessionID;

    bool operator==(const PendingAgentLaunch &) const = default;
};

} // namespace tsn
