#pragma once
#include "app/agent/AgentWorkflow.h"
#include "app/agent/ProjectAgent.h"
#include "core/XcodeProject.h"

#include <QString>
#include <optional>

namespace tsn {

// How a launch treats the agent's conversation.
enum class AgentLaunchMode {
    NewConversation, // a new conversation with the workflow's first prompt
    ResumeLatest,    // continue an earlier conversation
    Attach,          // join a Claude Code conversation that is live elsewhere
};

// Everything a terminal view needs to start an agent.
struct AgentLaunchConfiguration {
    ProjectAgent agent = ProjectAgent::Claude;
    AgentWorkflow workflow = AgentWorkflow::Screenshots;
    XcodeProject project; // its name and folder are used
    AgentLaunchMode launchMode = AgentLaunchMode::NewConversation;
    bool automaticApprovals = false;
    // The Claude Code conversation to create, resume or attach to.
    std::optional<QString> conversationID;
    // The folder of screenshot templates that two workflow texts name, absolute, with a
    // trailing "/".
    QString screenshotTemplatesFolder;

    bool operator==(const AgentLaunchConfiguration &) const = default;
};

} // namespace tsn
