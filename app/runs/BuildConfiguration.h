#pragma once
#include "core/support/EnumTable.h"

namespace tsn {

// The build configuration of the screenshot automation: the shot plan editor offers it
// ("Produktion" for Release, "Entwicklung" for Debug) and the simulator build passes
// "Release" or "Debug" to the build tool. Coded as its raw value; allCases() is
// Release, Debug.
enum class BuildConfiguration { Release, Debug };

template <>
struct EnumTraits<BuildConfiguration> {
    static constexpr std::array table{
        std::pair{BuildConfiguration::Release, std::string_view("release")},
        std::pair{BuildConfiguration::Debug, std::string_view("debug")},
    };
};

} // namespace tsn
