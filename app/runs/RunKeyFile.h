#pragma once
#include <QString>

namespace tsn {

class LaneRunModel;

// The temporary API-key files that fastlane runs are started with. Every file handed
// to a run is registered here from the moment it is written until it is removed, so
// that none outlives the application: the quit path calls removeAll(). A file that is
// already gone or cannot be removed is ignored. GUI thread only.
namespace RunKeyFile {

// Registers a key file just written for a run (or a run still waiting for its upload
// confirmation).
void track(const QString &path);

// Removes the key file at `path` now and forgets it.
void remove(const QString &path);

// Removes the key file at `path` once `run` stops: when it ends (before its onFinish is
// called), is cancelled, or is deleted (a dismissed run). Registers the file as well.
// Call before the run starts or while it runs.
void removeWhenRunStops(LaneRunModel &run, const QString &path);

// Removes every key file still registered, whatever run or request holds it. For the
// application's quit path; the runs themselves are not touched.
void removeAll();

} // namespace RunKeyFile

} // namespace tsn
