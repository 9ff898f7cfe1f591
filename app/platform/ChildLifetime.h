#pragma once
#include <QtGlobal>

#include <sys/types.h>

namespace tsn {

// Ties the children the application starts to the application's life on Linux, so that
// nothing it started runs on after it, however it ends: SIGKILL and a crash included,
// where no code of the application runs any more.
//
// Every child leads a process group (or session) of its own, and whatever it starts stays
// in that group unless it leaves on purpose. Two things end a group with the application:
// - The leader itself: between fork and exec it asks the kernel for SIGKILL when the
//   thread that started it ends (PR_SET_PDEATHSIG); a parent that was gone before the
//   request shows in getppid() afterwards, and the child then ends at once. The signal
//   reaches the leader only.
// - A guard for the rest of the group: one small process per application ("/bin/sh"
//   with a short script, in a process group of its own, deaf to the terminal's signals),
//   whose input is one end of a socket that only the application holds. Each child
//   announces its group there before exec; the application says a group is over once it
//   has reaped its leader, for until then no other process can take the group's id. When
//   the application ends, its end of the socket closes with it and the guard reads the
//   end of its input: it sends SIGTERM to each group still listed, gives them up to
//   terminateGraceMilliseconds to go, kills what is left, and ends.
//
// The death signal follows the thread that started the child: start children from
// threads that outlive them (the GUI thread, or a worker that waits for its child).
// Elsewhere (macOS) all of this does nothing.
namespace ChildLifetime {

// Between the guard's SIGTERM to the groups and its SIGKILL.
constexpr int terminateGraceMilliseconds = 2000;

// What a child needs after the fork, taken in the parent before it.
struct Plan {
    pid_t parent = 0;
    int guard = -1; // the application's end of the guard's socket; -1 without a guard
};

// Starts the guard at its first use (a failure leaves the children without it).
// Thread-safe.
Plan plan();

// In the child, between fork and exec, once it leads its own group: announces the group
// to the guard and asks for the death signal; ends the child when the parent is already
// gone. Async-signal-safe.
void bindToParent(const Plan &plan);

// In the parent, once it has reaped the child `pid`: its group is none of the guard's
// business any more.
void released(qint64 pid);

// The quit. A worker thread that waits for a child keeps its thread pool, and so the
// application's process, from ending: the global pool is waited for when the application
// object goes. So from the moment the application starts to quit (its event loop has
// ended and aboutToQuit is sent, or at the latest when the application object goes) every
// step that waits for a child gives up at once and ends the child's group, and no new
// one starts. Every application object is followed by itself; nothing needs to call a
// thing. Once quitting, always quitting. Thread-safe.
bool isQuitting();

// The longest a child ended at the quit gets between SIGTERM and SIGKILL.
constexpr int quitGraceMilliseconds = 500;

} // namespace ChildLifetime

} // namespace tsn
