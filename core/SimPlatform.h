#pragma once
#include "core/support/EnumTable.h"

namespace tsn {

// Simulator platform families. The declaration order is a ranking: the project
// inspector prefers an iOS application target over visionOS, tvOS and watchOS ones.
enum class SimPlatform { IOS, VisionOS, TvOS, WatchOS };

template <>
struct EnumTraits<SimPlatform> {
    static constexpr std::array table{
        std::pair{SimPlatform::IOS, std::string_view("iOS")},
        std::pair{SimPlatform::VisionOS, std::string_view("visionOS")},
        std::pair{SimPlatform::TvOS, std::string_view("tvOS")},
        std::pair{SimPlatform::WatchOS, std::string_view("watchOS")},
    };
};

} // namespace tsn
