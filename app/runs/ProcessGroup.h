#pragma once
#include <QtGlobal>

class QProcess;

namespace tsn {

// The process group of a child: the child leads a group of its own, so that ending it
// reaches whatever it starts in turn. Shared by the event-driven and the blocking runner.
namespace ProcessGroup {

// Before start(): the child makes itself the leader of a new group.
void placeInOwnGroup(QProcess &process);
// The same, and the child writes its standard output and standard error into
// `outputDescriptor` (the write end of a pipe the parent reads; above the standard
// descriptors, which the child's set-up replaces).
void placeInOwnGroup(QProcess &process, int outputDescriptor);
// Right after start(): the same from the parent's side, so that a signal sent before the
// child got round to it still finds the group.
void confirmOwnGroup(const QProcess &process);
// Sends `signal` to the group led by `group` (the child's process id). While the child
// has not made its group yet, it is the only member and gets the signal alone.
void signal(const QProcess &process, qint64 group, int signal);

} // namespace ProcessGroup

} // namespace tsn
