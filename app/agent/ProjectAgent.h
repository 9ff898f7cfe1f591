#pragma once
#include "core/support/EnumTable.h"

#include <QString>

namespace tsn {

// The agent command-line tool a session runs. The raw value is also the command's name;
// allCases() is claude, codex.
enum class ProjectAgent { Claude, Codex };

template <>
struct EnumTraits<ProjectAgent> {
    static constexpr std::array table{
        std::pair{ProjectAgent::Claude, std::string_view("claude")},
        std::pair{ProjectAgent::Codex, std::string_view("codex")},
    };
};

// "Claude Code" or "Codex".
QString displayName(ProjectAgent agent);

} // namespace tsn
