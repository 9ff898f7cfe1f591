#pragma once
#include "core/RunStatusRecord.h"
#include "core/support/Files.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tsn {

// The runs folder through which the command-line tool reports its long runs to the
// application: one compact JSON file per run, named by its id, replaced atomically on
// every write. No operation reports an error: failed writes and deletions are lost
// silently, unreadable records read as nothing. Stateless; any thread.
namespace RunStatusChannel {

// The most lines writers keep in recentLines.
inline constexpr int maxLines = 60;
// A record file larger than this is not read: no honest record comes near it.
inline constexpr qint64 maxRecordBytes = maxFileBytes(FileKind::RunRecord);

// "TESSARIN_RUNS_DIR" when set and not empty (a relative path counts from the current
// folder), else "~/.tessarin/runs". Worked out anew on every call.
QString directory();
// Creates the runs folder and its missing parents, each with mode 0700. False when it
// does not exist afterwards.
bool ensureDirectory();
// The record file of a run: "<ID in upper case>.json" in the runs folder.
QString url(const QUuid &id);

void write(const RunStatusRecord &record);
std::optional<RunStatusRecord> read(const QString &path);
// Every readable record of the runs folder, in listing order (callers must not rely on
// it). Files that are not "*.json", too large or do not decode are skipped.
QList<RunStatusRecord> list();
// The same for a given folder (a watcher lists the folder it was made for).
QList<RunStatusRecord> list(const QString &folder);
void remove(const QUuid &id);
// Deletes the files of records whose updatedAt is more than `seconds` ago.
void cleanupStale(double seconds);

} // namespace RunStatusChannel

} // namespace tsn
