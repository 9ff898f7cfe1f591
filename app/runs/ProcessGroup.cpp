#include "app/runs/ProcessGroup.h"
#include "app/platform/ChildLifetime.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace tsn::ProcessGroup {

void placeInOwnGroup(QProcess &process)
{
    const ChildLifetime::Plan lifetime = ChildLifetime::plan();
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([lifetime] {
        ::setsid();
        ChildLifetime::bindToParent(lifetime);
    });
}

void placeInOwnGroup(QProcess &process, int outputDescriptor)
{
    const ChildLifetime::Plan lifetime = ChildLifetime::plan();
    process.setChildProcessModifier([lifetime, outputDescriptor] {
        ::setsid();
        ChildLifetime::bindToParent(lifetime);
        ::dup2(outputDescriptor, STDOUT_FILENO);
        ::dup2(outputDescriptor, STDERR_FILENO);
    });
}

void releaseWhenReaped(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    // The process object emits these once it has reaped the child; only then can the
    // group's id pass to another process.
    const auto released = std::make_shared<bool>(false);
    const auto release = [pid, released] {
        if (!std::exchange(*released, true))
            ChildLifetime::released(pid);
    };
    QObject::connect(&process, &QProcess::finished, &process, release);
    QObject::connect(&process, &QProcess::errorOccurred, &process, [release](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            release();
    });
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
