#pragma once
#include <QStringList>

// Commands that change a project's structure: "locale add" (a new store language in every
// store-text and screenshot tree) and "version set" (the marketing version in the Xcode
// project file).
namespace tsn::cli {

// Adds the App Store language named by the first word to every store-text tree (files
// empty or with the texts of "--from") and every screenshot tree of the project. Codes
// outside the App Store's list fail with status 2, with a suggestion for a near miss.
int runLocaleAdd(const QStringList &args);

// Sets the marketing version named by the first word in the project's project.pbxproj:
// only the literal lines of the one current value (or of "--from"), written back
// atomically. A version that is not a plain token fails with status 2, file untouched.
int runVersionSet(const QStringList &args);

} // namespace tsn::cli
