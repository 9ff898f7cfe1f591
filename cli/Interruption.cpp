/*
 * Remembers the first SIGINT or SIGTERM in a static variable and forwards signals to the waited
 * child. The handler touches only a sig_atomic_t and a lock-free atomic and calls kill(), all of
 * which a signal handler may do.
 */
#include "cli/Interruption.h"

#include <atomic>
#include <csignal>
#include <sys/types.h>

namespace tsn::cli {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;
std::atomic<pid_t> waitedChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void onSignal(int signal)
{
    if (receivedSignal == 0)
        receivedSignal = signal;
    if (const pid_t child = waitedChild.load(); child > 0)
        ::kill(child, signal);
}

} // namespace

InterruptGuard::InterruptGuard()
{
    receivedSignal = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where they can instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

InterruptGuard::~InterruptGuard()
{
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptGuard::received()
{
    return receivedSignal;
}

void setWaitedChild(qint64 pid)
{
    // Stored before the check, so that a signal arriving in between is forwarded by the handler
    // and not lost.
    waitedChild.store(pid_t(pid));
    if (const int signal = receivedSignal; signal != 0 && pid > 0)
        ::kill(pid_t(pid), signal);
}

} // namespace tsn::cli
