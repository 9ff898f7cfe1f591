#pragma once
#include "app/agent/AgentWorkflow.h"
#include "app/agent/ProjectAgent.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tsn {

// One agent session as saved for resuming it after a restart of the application.
struct AgentSessionSnapshot {
    qint64 ordinal = 1; // the session's number in its project; part of its title
    ProjectAgent agent = ProjectAgent::Claude;
    AgentWorkflow workflow = AgentWorkflow::Screenshots;
    bool automaticApprovals = false;
    // The Claude Code conversation of the session; none for Codex sessions and for
    // Claude Code sessions started without one.
    std::optional<QString> conversationID;

    bool operator==(const AgentSessionSnapshot &) const = default;
};

// "ordinal", "agent", "workflow" and "automaticApprovals" always; "conversationID" only
// when there is one.
QJsonObject toJson(const AgentSessionSnapshot &snapshot);
// Nothing unless the four required members are there with their JSON types and known
// raw values, the ordinal a whole number, and "conversationID" missing, null or a string.
// Other members are ignored.
std::optional<AgentSessionSnapshot> agentSessionSnapshotFromJson(const QJsonObject &object);

} // namespace tsn
