#pragma once
#include "app/agent/ProjectAgent.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tsn {

// What a project's agent sessions are doing, as the project sidebar shows it: the agent
// of each starting and of each running session, in session order, and whether the
// running ones are in sync.
struct AgentProjectActivity {
    QList<ProjectAgent> starting;
    QList<ProjectAgent> active;
    // Two or more sessions run, and exactly these took part in the last sync.
    bool isSynced = false;
    // The time of that sync; only while isSynced.
    std::optional<QDateTime> lastSync;

    bool operator==(const AgentProjectActivity &) const = default;
};

} // namespace tsn
