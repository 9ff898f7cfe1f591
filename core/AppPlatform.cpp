/*
 * Chooses platform-specific folder names, one by fixed rule and one by looking at the disk.
 */
#include "core/AppPlatform.h"

#include <QFileInfo>

namespace tsn::PlatformDirs {

QString harnessScreenshotsSubfolder(std::optional<AppPlatform> platform)
{
    // An empty optional equals no platform, so it takes the "screenshots" branch.
    return platform == AppPlatform::IOS ? QStringLiteral("screenshots_ios")
                                        : QStringLiteral("screenshots");
}

QString subfolder(const QString &base, std::optional<AppPlatform> platform,
                  const std::optional<QString> &directory)
{
    if (!platform || !directory)
        return base;
    const QString candidate =
        base + (*platform == AppPlatform::IOS ? QStringLiteral("_ios") : QStringLiteral("_mac"));
    // For "metadata" and iOS this checks "<directory>/metadata_ios"; without it the shared
    // "metadata" is used.
    return QFileInfo::exists(*directory + QLatin1Char('/') + candidate) ? candidate : base;
}

} // namespace tsn::PlatformDirs
