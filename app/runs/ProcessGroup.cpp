#include "app/runs/ProcessGroup.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tsn::ProcessGroup {

void placeInOwnGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void placeInOwnGroup(QProcess &process, int outputDescriptor)
{
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([outputDescriptor] {
        ::setpgid(0, 0);
        ::dup2(outputDescriptor, STDOUT_FILENO);
        ::dup2(outputDescriptor, STDERR_FILENO);
    });
}

void confirmOwnGroup(const QProcess &process)
{
    if (const qint64 pid = process.processId(); pid > 0)
        ::setpgid(pid_t(pid), pid_t(pid));
}

void signal(const QProcess &process, qint64 group, int signal)
{
    if (group <= 0)
        return;
    if (::kill(-pid_t(group), signal) == 0 || errno != ESRCH)
        return;
    if (process.state() != QProcess::NotRunning)
        ::kill(pid_t(group), signal);
}

} // namespace tsn::ProcessGroup
