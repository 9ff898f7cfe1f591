#pragma once
#include "core/support/EnumTable.h"

namespace tsn {

// What the first prompt of a new conversation asks the agent to do. Coded as its raw
// value; allCases() is screenshots, metadata, project.
enum class AgentWorkflow { Screenshots, Metadata, Project };

template <>
struct EnumTraits<AgentWorkflow> {
    static constexpr std::array table{
        std::pair{AgentWorkflow::Screenshots, std::string_view("screenshots")},
        std::pair{AgentWorkflow::Metadata, std::string_view("metadata")},
        std::pair{AgentWorkflow::Project, std::string_view("project")},
    };
};

} // namespace tsn
