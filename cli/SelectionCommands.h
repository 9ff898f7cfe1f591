#pragma once
#include <QStringList>

// The commands over a project's upload selection ("set", "clear", "status") and the
// project list ("list"). The selection is the application's: read and written only
// through ScreenshotSelectionStore.
namespace tsn::cli {

// Copies the "--ordered" images into screenshots/<locale>/ and makes them, in that order,
// the locale's selection. Everything is checked before the first copy; status 1 for a
// missing or unfit image, a slot over its limit or a failed copy or save.
int runSet(const QStringList &args);

// Empties the locale's selection (nothing of it is uploaded); "--delete-files" also
// removes its images from screenshots/<locale>/.
int runClear(const QStringList &args);

// Per locale: how many images are selected out of how many lie in the library, then each
// selected file with its device and its running number for that device.
int runStatus(const QStringList &args);

// The folders with a "fastlane" folder directly under "--root" (default: the working
// directory), the root itself included, by folder name.
int runList(const QStringList &args);

} // namespace tsn::cli
