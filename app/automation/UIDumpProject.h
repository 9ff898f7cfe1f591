#pragma once
#include <QString>
#include <QStringList>

// The runner project "UIDump": a small Xcode project of the system's own whose host app
// only carries a UI-test bundle; the test attaches to the user's installed app by its
// bundle identifier, so the user's project is never touched. Written into a root folder
// of its own per use: the screenshot run with the generated in-app test, the simulator
// driver with the fixed driver test "Dump.swift".
namespace tsn::UIDumpProject {

// The reverse-DNS prefix of the bundle identifiers of the host app
// ("<prefix>.UIDumpHost") and the test bundle ("<prefix>.UIDumpUITests"); also the app
// the driver attaches to when it is given none.
inline const QString bundleIdentifierPrefix = QStringLiteral("org.example.tessarin");

// The fixed files, relative to the root folder.
inline const QString projectFile = QStringLiteral("UIDump.xcodeproj/project.pbxproj");
inline const QString schemeFile = QStringLiteral("UIDump.xcodeproj/xcshareddata/xcschemes/UIDumpUITests.xcscheme");
inline const QString hostAppFile = QStringLiteral("App/App.swift");
// The UI test of each use.
inline const QString screenshotTestFile = QStringLiteral("UIDumpUITests/Screenshots.swift");
inline const QString driverTestFile = QStringLiteral("UIDumpUITests/Dump.swift");

// Writes the three fixed files and `testSource` as "UIDumpUITests/Screenshots.swift"
// below `root`, creating folders. Every file is rewritten, each atomically; nothing else
// in `root` is removed. Throws tsn::Error at the first failure; the files written before
// it stay.
void writeScreenshotRunner(const QString &testSource, const QString &root);

// The same with the driver test "UIDumpUITests/Dump.swift".
void writeDriver(const QString &root);

} // namespace tsn::UIDumpProject
