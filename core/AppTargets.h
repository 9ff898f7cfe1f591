#pragma once
#include "core/AppPlatform.h"
#include "core/XcodeProjectInspector.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which native targets of a project file are the apps a developer ships, which one of them
// a project record stands for, and for which platforms each is built.
//
// Pure functions over the inspector's targets; any thread. Pointers point into the
// TargetsAndSDKRoot passed in and live as long as it does.
namespace tsn::AppTargets {

using Target = XcodeProjectInspector::Target;
using Targets = XcodeProjectInspector::TargetsAndSDKRoot;

// The apps of the file, in file order: application targets and iMessage apps; watch apps
// and App Clips only when the file has none of those (they ship inside a main app).
QList<const Target *> apps(const Targets &targets);

// The app a record stands for, the one Xcode's scheme list offers first: previews and
// login helpers ("Launcher", "…Starter") last;
// then a target named for the App Store ("Simplenote-AppStore"); then the target named
// like the project file (`projectName`, the .xcodeproj's name without its extension; a
// platform suffix such as " iOS" ignored); then by platform (iOS, or an SDK the file does
// not name, before macOS, visionOS, tvOS and watchOS); then in file order. None when the
// file has no app.
const Target *recordApp(const Targets &targets, const QString &projectName);

// The platforms a target is built for: its own SDK's; without one, those its
// SUPPORTED_PLATFORMS names; else the project's SDK's. For "SDKROOT = auto" (Xcode's
// multiplatform targets) the SDKs that the target's and the project's SUPPORTED_PLATFORMS
// name. Platforms other than macOS and iOS are left out.
QList<AppPlatform> platformsOf(const Target &target, const Targets &targets);

// The distinct literal values (no reference, not empty, trimmed) of one setting over the
// target's configurations, in list order.
QStringList literalValues(const Target &target, std::optional<QString> Target::Configuration::*setting);

// recordApp() of a project file's text as the simulator runs it: the target's name (the
// scheme Xcode makes for it) and its simulator platform; none without an app.
std::optional<XcodeProjectInspector::PrimaryApp> primaryApp(QByteArrayView text, const QString &projectName);

// The distinct literal MARKETING_VERSION values of the apps' configurations (apps()), in
// file order of the targets; none when the text of the project file has no app.
std::optional<QStringList> marketingVersions(QByteArrayView text);

} // namespace tsn::AppTargets
