#pragma once
#include <QtGlobal>

namespace tsn::cli {

// Ctrl-C (SIGINT) and SIGTERM during a long run. While a guard lives, the first such
// signal is remembered instead of ending the process, and passed on to the child process
// the tool waits for, so that the wait ends and the run can finish its record and remove
// its scratch folder at its next step. Main thread only; one guard at a time.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard(); // restores what the signals did before
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    // The signal that arrived while a guard lived, or 0.
    static int received();
};

// The child process the tool waits for now; 0 when none. A signal that arrived already is
// passed on at once.
void setWaitedChild(qint64 pid);

} // namespace tsn::cli
