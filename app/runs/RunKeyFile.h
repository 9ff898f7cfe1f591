#pragma once
#include <QString>

namespace tsn {

class LaneRunModel;

// The temporary API-key file that a fastlane run was started with.
namespace RunKeyFile {

// Removes the file at `path` once `run` stops: when it ends (before its onFinish is
// called), is cancelled, or is deleted (a dismissed run), and at the latest when the
// application quits (QCoreApplication::aboutToQuit), so a key never outlives the
// application's own shutdown. A file that is already gone or cannot be removed is
// ignored. Call before the run starts or while it runs. GUI thread only.
void removeWhenRunStops(LaneRunModel &run, const QString &path);

} // namespace RunKeyFile

} // namespace tsn
