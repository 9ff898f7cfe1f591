#pragma once
#include "app/automation/RecorderInjection.h"
#include "app/automation/ShotPlan.h"
#include "app/runs/BuildConfiguration.h"
#include "core/SimPlatform.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tsn {

class LaneRunModel;
struct XcodeProject;

// The shell script that brings an app of the user's Xcode project up in a simulator:
// it finds the scheme, picks and boots the newest device of the platform, builds the app
// incrementally in Xcode's shared derived data, opens the Simulator, installs the app,
// optionally sets a location, and launches the app with the launch variables and
// arguments, optionally with the tap recorder library inserted. Callers run the text
// with "/bin/sh -lc"; its output is the run's log. The script leaves its shell
// variables set (DEV is the chosen device) and ends without exit, so a caller may
// append commands. Every text taken from the inputs is one single-quoted shell word.
namespace SimulatorLaunch {

// The scheme to ask for and the platform to launch on for `project`: the primary
// application target of its project.pbxproj, else the project's name on iOS.
struct LaunchTarget {
    QString scheme;
    SimPlatform platform = SimPlatform::IOS;

    bool operator==(const LaunchTarget &) const = default;
};
LaunchTarget launchTarget(const XcodeProject &project);

// The script. Pure: reads no files, starts nothing. The defaults give the plain launch
// of the project screen's Simulator button.
QString script(const QString &projectPath, const QString &scheme, const QString &bundleID, SimPlatform platform,
               BuildConfiguration configuration = BuildConfiguration::Debug,
               const QMap<QString, QString> &launchEnvironment = {}, const QStringList &launchArguments = {},
               const std::optional<PlanLocation> &location = std::nullopt,
               const std::optional<RecorderInjection> &recorder = std::nullopt);

// script() for `project` with launchTarget(): the Simulator button's launch. Nothing
// when the project has no Xcode project or no bundle identifier.
std::optional<QString> projectScript(const XcodeProject &project,
                                     BuildConfiguration configuration = BuildConfiguration::Debug);

// Why no launch script can run on this machine: the message for the first of the Xcode
// tools the scripts call ("xcrun", then "xcodebuild") that is not found, in the words
// of ToolLocator::missingXcodeToolMessage(); nothing when both are there. Any thread.
std::optional<QString> missingToolMessage();

// The shell run of a launch script ("/bin/sh -lc" in `folder`): without Xcode's tools it
// ends at once with missingToolMessage() as its summary and log line, and the script
// never starts. GUI thread only.
std::unique_ptr<LaneRunModel> launchRun(const QString &title, const QString &script, const QString &folder);

// The block that compiles the recorder library from its sources when the library is
// missing or older than one of them, and compiles nothing otherwise. Pure.
QString recorderBuildBlock(const RecorderInjection &injection);

// The launch variables as assignments in front of the launch command, sorted by key in
// code-point order, each "SIMCTL_CHILD_<key>=<quoted value>"; keys that are no shell
// variable name are left out.
QStringList launchAssignments(const QMap<QString, QString> &launchEnvironment);
// An ASCII letter or underscore, then ASCII letters, digits and underscores.
bool isShellVariableName(const QString &key);
// "latitude,longitude", each the shortest text that reads back as the same double.
QString coordinatesText(const PlanLocation &location);

// The build tool's name of a configuration: "Debug" or "Release".
QString configurationName(BuildConfiguration configuration);

} // namespace SimulatorLaunch

} // namespace tsn
