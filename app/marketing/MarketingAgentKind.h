#pragma once
#include "core/support/EnumTable.h"

namespace tsn {

// The agent command-line tools that can translate. The raw value is the tool's name.
enum class MarketingAgentKind { Claude, Codex };

template <>
struct EnumTraits<MarketingAgentKind> {
    static constexpr std::array table{
        std::pair{MarketingAgentKind::Claude, std::string_view("claude")},
        std::pair{MarketingAgentKind::Codex, std::string_view("codex")},
    };
};

} // namespace tsn
