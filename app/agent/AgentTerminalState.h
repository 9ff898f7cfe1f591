#pragma once
#include "app/agent/ProjectAgent.h"

#include <QtGlobal>
#include <optional>

namespace tsn {

// A session's state as the agent pane shows it. The agent is the one of the launch, not
// the session's current choice; compared by phase, agent and exit code.
class AgentTerminalState {
public:
    enum class Phase {
        Idle,     // never launched, or stopped
        Starting, // launched; the agent has not written anything yet
        Running,  // the agent has written output and has not ended
        Finished, // the agent ended, with its exit code when the terminal knows one
    };

    AgentTerminalState() = default;
    static AgentTerminalState idle() { return {}; }
    static AgentTerminalState starting(ProjectAgent agent) { return {Phase::Starting, agent, std::nullopt}; }
    static AgentTerminalState running(ProjectAgent agent) { return {Phase::Running, agent, std::nullopt}; }
    static AgentTerminalState finished(ProjectAgent agent, std::optional<qint32> exitCode)
    {
        return {Phase::Finished, agent, exitCode};
    }

    Phase phase() const { return m_phase; }
    // Nothing while idle.
    std::optional<ProjectAgent> agent() const { return m_agent; }
    std::optional<qint32> exitCode() const { return m_exitCode; }
    bool isStartingOrRunning() const { return m_phase == Phase::Starting || m_phase == Phase::Running; }
    bool isRunning() const { return m_phase == Phase::Running; }

    bool operator==(const AgentTerminalState &) const = default;

private:
    AgentTerminalState(Phase phase, ProjectAgent agent, std::optional<qint32> exitCode)
        : m_phase(phase), m_agent(agent), m_exitCode(exitCode)
    {
    }

    Phase m_phase = Phase::Idle;
    std::optional<ProjectAgent> m_agent;
    std::optional<qint32> m_exitCode;
};

} // namespace tsn
