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
// and App Clips only when the file has none of those (they ship inside a main app). An
// application target that another application target of the file builds into itself
// (its copy-files phase copies the product, or it depends on the target) is a helper of
// that app and none of the file's apps.
QList<const Target *> apps(const Targets &targets);

// The file's targets are known and none of them is an app (apps()): frameworks, libraries,
// test bundles, extensions or tools only. False for a file in which no target is found:
// what that one builds is not known.
bool buildsNoApp(const Targets &targets);

// The app a record stands for, the one Xcode's scheme list offers first: previews of a
// game's scenes last; then a target named for the App Store ("Simplenote-AppStore"); then
// the target named like the project file (`projectName`, the .xcodeproj's name without its
// extension; a platform suffix such as " iOS" ignored); then by platform (iOS, or an SDK
// the file does not name, before macOS, visionOS, tvOS and watchOS); then in file order.
// None when the file has no app.
const Target *recordApp(const Targets &targets, const QString &projectName);

// The platforms a target is built for, over all its configurations, each as Xcode
// resolves it from the target's settings and the project's: its SDK; without an SDK of
// its own, the SUPPORTED_PLATFORMS it names, else the project's SDK; for
// "SDKROOT = auto" (Xcode's multiplatform targets) the SDKs that SUPPORTED_PLATFORMS
// names. Platforms other than macOS and iOS are left out.
QList<AppPlatform> platformsOf(const Target &target, const Targets &targets);

// The distinct literal values (no reference, not empty, trimmed) of one setting over the
// target's configurations, in list order, each as a build takes it: the target's own,
// else the project's.
QStringList literalValues(const Target &target, std::optional<QString> Target::Settings::*setting);

// recordApp() of a project file's text as the simulator runs it: the target's name (the
// scheme Xcode makes for it) and its simulator platform; none without an app.
std::optional<XcodeProjectInspector::PrimaryApp> primaryApp(QByteArrayView text, const QString &projectName);

// The distinct literal MARKETING_VERSION values the apps (apps()) are built with, where
// they stand in the target's configurations or in the project's (literalValues()), in
// file order of the targets; none when the text of the project file has no app.
std::optional<QStringList> marketingVersions(QByteArrayView text);
std::optional<QStringList> marketingVersions(const Targets &targets);

} // namespace tsn::AppTargets
