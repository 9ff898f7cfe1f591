#pragma once
#include <QtGlobal>

class QProcess;

namespace tsn {

// The process group of a child: the child leads a session of its own, and so a group, so
// that ending the group reaches whatever it starts in turn, and the group ends with the
// application, however that ends (ChildLifetime). The session has no controlling
// terminal, as for an application started from the desktop: when the application was
// started from a terminal, nothing the child starts waits for that terminal (an
// interactive shell in a background group of it stops at once) or reads from it.
// Shared by the event-driven and the blocking runner.
namespace ProcessGroup {

// Before start(): the child makes itself the leader of a new session and group, bound to
// the application's life.
void placeInOwnGroup(QProcess &process);
// The same, and the child writes its standard output and standard error into
// `outputDescriptor` (the write end of a pipe the parent reads; above the standard
// descriptors, which the child's set-up replaces).
void placeInOwnGroup(QProcess &process, int outputDescriptor);
// Right after start(): once the process object has reaped the child (or found that it
// could not start), its group is left to itself.
void releaseWhenReaped(QProcess &process);
// Sends `signal` to the group led by `group` (the child's process id). While the child
// has not made its group yet, it is the only member and gets the signal alone.
void signal(const QProcess &process, qint64 group, int signal);

} // namespace ProcessGroup

} // namespace tsn
