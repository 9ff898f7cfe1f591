#pragma once
#include <QString>
#include <QStringList>

// The command group "screenshots": capture runs on simulators and validation of a
// project's screenshot library, sharing the run configuration and the library's layout.
namespace tsn::cli {

// Dispatches "run", "validate" and the group's help. Returns the exit status or throws
// CliFailure (no sub-command: the help text as the failure, status 2).
int runScreenshotsCommand(const QStringList &args);

// The group's help text, without a final line feed.
QString screenshotsHelp();

// The library subfolder of a project: "--platform ios" gives "screenshots_ios", any other
// "--platform" value "screenshots"; without the option the configuration at its default
// place decides (iOS: "screenshots_ios"); without a readable configuration
// "screenshots_ios" when it holds a language folder with images, else "screenshots".
QString cliShotsSubfolder(const QString &fastlaneDir, const QStringList &args);

// The short name of a display type that names captured files ("APP_IPHONE_67" →
// "iphone67"; every watch type → "watch"; unknown types lower-cased without "app_").
QString slotSuffix(const QString &ascType);

} // namespace tsn::cli
