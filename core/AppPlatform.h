#pragma once
#include "core/support/EnumTable.h"

#include <QString>
#include <optional>

namespace tsn {

// A project's platform. Coded as its raw value; allCases() is macOS, iOS.
enum class AppPlatform { MacOS, IOS };

template <>
struct EnumTraits<AppPlatform> {
    static constexpr std::array table{
        std::pair{AppPlatform::MacOS, std::string_view("macOS")},
        std::pair{AppPlatform::IOS, std::string_view("iOS")},
    };
};

// The folder-name rule per platform for a fastlane folder's "screenshots" and
// "metadata" folders.
namespace PlatformDirs {

// "screenshots_ios" for iOS, "screenshots" otherwise. Looks at no file.
QString harnessScreenshotsSubfolder(std::optional<AppPlatform> platform);

// `base` + "_ios"/"_mac" when an entry of that name exists directly inside `directory`
// (a file counts too); else `base`. Without a platform or a directory: `base`.
QString subfolder(const QString &base, std::optional<AppPlatform> platform,
                  const std::optional<QString> &directory);

} // namespace PlatformDirs

} // namespace tsn
