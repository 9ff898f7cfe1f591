#pragma once
#include "app/automation/ShotPlan.h"

#include <QString>

// Turns a shot plan into the source of a UI test (Swift, XCTest) in two forms:
// - the in-app run test, which the screenshot run places into the runner project, attaches
//   to the user's app by bundle identifier, launches it per shot with the plan's
//   environment and arguments, saves each screen to its Documents folder and prints the
//   markers the run follows ("TSN-DOCS", "SHOT-START", "TSN-SET-LOCATION",
//   "SHOT-CAPTURED", "SHOT-DONE");
// - the snapshot-helper test for the user's own UI-test target, where fastlane's
//   snapshot helper takes the pictures.
// Every plan text becomes an escaped string literal; no name, label or text can end a
// literal or a comment. Pure functions; any thread; no failures.
namespace tsn::ShotTestGenerator {

QString inAppTestSource(const ScreenshotPlan &plan, const QString &className);
QString snapshotTestSource(const ScreenshotPlan &plan, const QString &className);

// One line of test code for one step, without indentation or line end.
QString stepCode(const ShotStep &step);

// `text` as a Swift string literal: backslash, double quote and line feed escaped as
// \\, \" and \n; every other control character (CR, tab, NUL …) and U+2028/U+2029 as
// \u{…}; enclosed in double quotes.
QString stringLiteral(const QString &text);
// The same escaping without the quotes, for the "// Shot: " comment line.
QString escapedText(const QString &text);

} // namespace tsn::ShotTestGenerator
