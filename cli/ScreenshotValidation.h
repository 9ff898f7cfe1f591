#pragma once
#include <QStringList>

namespace tsn::cli {

// "screenshots validate": checks a project's screenshot library against the slot table
// (pixel sizes, the primary slots of every device class present, App Store locale codes)
// and prints a report per language. Status 0 when all is in order or there is nothing
// to check, 1 when problems were found; "--project" missing fails with status 2.
int screenshotsValidate(const QStringList &args);

} // namespace tsn::cli
