#pragma once
#include <QStringList>

namespace tsn::cli {

// "screenshots run": captures a project's screenshots with its own UI tests on iOS
// simulators, slot after slot, files them into the library under fixed names after
// backing up the old set, extends the upload selection and reports live through a
// run-status record. Returns 0 when every slot went through; throws CliFailure otherwise
// (a wrong call: status 2; anything after the record exists also finishes it with 1).
int screenshotsRun(const QStringList &args);

} // namespace tsn::cli
