#include "core/AppTargets.h"

#include "core/PbxprojText.h"
#include "core/XcodeProjectScanner.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <tuple>

namespace tsn::AppTargets {

namespace {

bool isAuto(const QString &sdk)
{
    return sdk.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

std::optional<AppPlatform> appPlatformOf(const QString &sdk)
{
    const QString lower = sdk.toLower();
    if (lower.startsWith(QLatin1String("macosx")))
        return AppPlatform::MacOS;
    if (lower.startsWith(QLatin1String("iphoneos")) || lower.startsWith(QLatin1String("iphonesimulator")))
        return AppPlatform::IOS;
    return std::nullopt;
}

QStringList words(const std::optional<QString> &list)
{
    return list ? list->split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

// The SDK names one configuration builds with, by the rule of platformsOf(). Without a
// project configuration to build on (a file without a project object, or a caller's own
// target list), the project's SDK and platforms stand in.
QStringList sdksOf(const Target::Configuration &configuration, const Targets &targets)
{
    const Target::Settings &own = configuration.own;
    const std::optional<QString> projectSDK =
        configuration.project ? configuration.project->sdkRoot : targets.projectSDKRoot;
    const std::optional<QString> projectPlatforms =
        configuration.project ? configuration.project->supportedPlatforms : targets.projectSupportedPlatforms;
    if (own.sdkRoot && !isAuto(*own.sdkRoot))
        return {*own.sdkRoot};
    if (!own.sdkRoot && projectSDK && !isAuto(*projectSDK)) {
        // A target that names its platforms decides over the project's SDK: a Mac sample
        // app in an iPhone project is built for the Mac only.
        return own.supportedPlatforms ? words(own.supportedPlatforms) : QStringList{*projectSDK};
    }
    // "SDKROOT = auto" (Xcode's multiplatform targets) builds for what SUPPORTED_PLATFORMS
    // names, the target's own else the project's.
    return words(own.supportedPlatforms ? own.supportedPlatforms : projectPlatforms);
}

// The SDK names a target is built with: those of all its configurations, each once. One
// configuration may build for a platform of its own ("ReleaseMac").
QStringList sdksOf(const Target &target, const Targets &targets)
{
    if (target.configurations.isEmpty())
        return sdksOf(Target::Configuration{}, targets);
    QStringList sdks;
    for (const Target::Configuration &configuration : target.configurations) {
        for (const QString &sdk : sdksOf(configuration, targets)) {
            if (!sdks.contains(sdk))
                sdks.append(sdk);
        }
    }
    return sdks;
}

// Where a target stands in the scheme list: iOS (and an SDK the file does not name, such
// as one set in a configuration file) first, then macOS, visionOS, tvOS, watchOS. A
// multiplatform target ranks by its first platform in this order.
int platformRank(const Target &target, const Targets &targets)
{
    const QStringList sdks = sdksOf(target, targets);
    if (sdks.isEmpty())
        return 0;
    int best = std::numeric_limits<int>::max();
    for (const QString &sdk : sdks) {
        const SimPlatform platform = XcodeProjectInspector::simPlatformOf(sdk);
        const int rank = platform != SimPlatform::IOS               ? int(platform) + 1
                         : appPlatformOf(sdk) == AppPlatform::MacOS ? 1
                                                                    : 0;
        best = std::min(best, rank);
    }
    return best;
}

constexpr QLatin1StringView applicationType("com.apple.product-type.application");
constexpr QLatin1StringView messagesType("com.apple.product-type.application.messages");
constexpr QLatin1StringView watchAppTypePrefix("com.apple.product-type.application.watchapp");
constexpr QLatin1StringView appClipType("com.apple.product-type.application.on-demand-install-capable");

enum class Kind { None, Main, Companion };

// A watch app built as a plain application target (Xcode's single-target watch apps) is a
// companion too.
Kind kindOf(const Target &target, const Targets &targets)
{
    if (target.productType == applicationType)
        return platformRank(target, targets) == int(SimPlatform::WatchOS) + 1 ? Kind::Companion : Kind::Main;
    if (target.productType == messagesType)
        return Kind::Main;
    if (target.productType.startsWith(watchAppTypePrefix) || target.productType == appClipType)
        return Kind::Companion;
    return Kind::None;
}

// Previews of a game's scenes ("BoardPreview"): apps of their own to Xcode, built beside
// the game and not into it, so nothing in the file's structure tells them from the app
// a developer ships; only their names do.
bool isPreview(const Target &target)
{
    return target.name.contains(QLatin1String("preview"), Qt::CaseInsensitive);
}

bool isApplication(const Target &target)
{
    return target.productType.startsWith(applicationType);
}

// A helper app: one that another application target of the file builds into itself (a
// login item copied into the Mac app, a watch app, an App Clip). It ships inside that app
// and never speaks for it.
bool isEmbedded(const Target &target, const Targets &targets)
{
    if (target.identifier.isEmpty())
        return false;
    return std::any_of(targets.targets.cbegin(), targets.targets.cend(), [&target](const Target &other) {
        return &other != &target && isApplication(other) && other.embeddedTargets.contains(target.identifier);
    });
}

// "Simplenote-AppStore" beside "Simplenote": the target that builds what the App Store gets.
bool isNamedForTheAppStore(const Target &target)
{
    QString name = target.name;
    name.remove(QLatin1Char(' '));
    return name.contains(QLatin1String("appstore"), Qt::CaseInsensitive);
}

bool isNamedLike(const Target &target, const QString &projectName)
{
    if (projectName.isEmpty())
        return false;
    return target.name.compare(projectName, Qt::CaseInsensitive) == 0
           || XcodeProjectScanner::strippingPlatformSuffix(target.name).compare(projectName, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<const Target *> apps(const Targets &targets)
{
    QList<const Target *> main, companions;
    for (const Target &target : targets.targets) {
        if (isEmbedded(target, targets))
            continue;
        switch (kindOf(target, targets)) {
        case Kind::Main:
            main.append(&target);
            break;
        case Kind::Companion:
            companions.append(&target);
            break;
        case Kind::None:
            break;
        }
    }
    return main.isEmpty() ? companions : main;
}

bool buildsNoApp(const Targets &targets)
{
    return !targets.targets.isEmpty() && apps(targets).isEmpty();
}

const Target *recordApp(const Targets &targets, const QString &projectName)
{
    const QList<const Target *> candidates = apps(targets);
    if (candidates.isEmpty())
        return nullptr;
    const auto rank = [&](const Target *target) {
        return std::tuple(isPreview(*target), !isNamedForTheAppStore(*target), !isNamedLike(*target, projectName),
                          platformRank(*target, targets));
    };
    // The first of the best, so that file order decides among equals.
    return *std::min_element(candidates.cbegin(), candidates.cend(),
                             [&](const Target *a, const Target *b) { return rank(a) < rank(b); });
}

QList<AppPlatform> platformsOf(const Target &target, const Targets &targets)
{
    QList<AppPlatform> platforms;
    for (const QString &sdk : sdksOf(target, targets)) {
        const auto platform = appPlatformOf(sdk);
        if (platform && !platforms.contains(*platform))
            platforms.append(*platform);
    }
    return platforms;
}

QStringList literalValues(const Target &target, std::optional<QString> Target::Settings::*setting)
{
    QStringList values;
    for (const Target::Configuration &configuration : target.configurations) {
        const std::optional<QString> value = configuration.value(setting);
        if (!value)
            continue;
        const QString trimmed = value->trimmed();
        if (!trimmed.isEmpty() && !PbxprojText::containsReference(trimmed.toUtf8()) && !values.contains(trimmed))
            values.append(trimmed);
    }
    return values;
}

std::optional<XcodeProjectInspector::PrimaryApp> primaryApp(QByteArrayView text, const QString &projectName)
{
    const Targets targets = XcodeProjectInspector::targetsAndProjectSDKRoot(text);
    const Target *app = recordApp(targets, projectName);
    if (!app)
        return std::nullopt;
    const QStringList sdks = sdksOf(*app, targets);
    return XcodeProjectInspector::PrimaryApp{
        app->name, XcodeProjectInspector::simPlatformOf(sdks.isEmpty() ? std::nullopt : std::optional(sdks.first()))};
}

std::optional<QStringList> marketingVersions(QByteArrayView text)
{
    return marketingVersions(XcodeProjectInspector::targetsAndProjectSDKRoot(text));
}

std::optional<QStringList> marketingVersions(const Targets &targets)
{
    const QList<const Target *> found = apps(targets);
    if (found.isEmpty())
        return std::nullopt;
    QStringList versions;
    for (const Target *app : found) {
        for (const QString &version : literalValues(*app, &Target::Settings::marketingVersion)) {
            if (!versions.contains(version))
                versions.append(version);
        }
    }
    return versions;
}

} // namespace tsn::AppTargets
