/*
 * Runs a child process synchronously and reports how it ended and what it wrote. run() sets the
 * process up, starts it and then alternates short waits with checks of the quit, the cancel token
 * and the deadline; the first that holds leads to endGroup(). The output is collected after the
 * child has ended.
 */
#include "app/runs/BlockingProcess.h"
#include "app/platform/ChildLifetime.h"
#include "app/runs/ProcessGroup.h"
#include "core/support/Text.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <limits>

namespace tsn {

namespace {

// How often a waiting run looks at its cancel token; the child's end wakes it at once.
constexpr std::chrono::milliseconds pollInterval{100};

// waitForFinished() takes an int and reads -1 as no time limit, so a negative value becomes 0 and
// a huge one the largest int.
int waitMilliseconds(std::chrono::milliseconds value)
{
    return int(std::clamp<qint64>(value.count(), 0, std::numeric_limits<int>::max()));
}

// Ends the child's whole group: SIGTERM, the grace period for the child to go, then
// SIGKILL for whatever of the group is still there, and the child reaped.
void endGroup(QProcess &process, qint64 group, std::chrono::milliseconds grace)
{
    ProcessGroup::signal(process, group, SIGTERM);
    process.waitForFinished(waitMilliseconds(grace));
    ProcessGroup::signal(process, group, SIGKILL);
    // Waiting without a limit is acceptable here because a process cannot ignore SIGKILL.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
}

} // namespace

BlockingProcess::Result BlockingProcess::run(const Spec &spec)
{
    Result result;
    if (ChildLifetime::isQuitting()) {
        result.end = End::Cancelled;
        return result;
    }

    QProcess process;
    process.setProgram(spec.program);
    process.setArguments(spec.arguments);
    if (!spec.workingDirectory.isEmpty())
        process.setWorkingDirectory(spec.workingDirectory);
    if (!spec.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = spec.environment.cbegin(); it != spec.environment.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    process.setProcessChannelMode(spec.mergeOutput ? QProcess::MergedChannels : QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!spec.keepStandardOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (!spec.keepStandardError)
        process.setStandardErrorFile(QProcess::nullDevice());
    ProcessGroup::placeInOwnGroup(process);

    process.start();
    ProcessGroup::releaseWhenReaped(process);
    // On this path result.end keeps its initial FailedToStart.
    if (!process.waitForStarted(-1)) {
        result.launchError = process.errorString();
        return result;
    }
    // Noted while the child runs: processId() returns 0 once it has ended, and endGroup() signals
    // the group even after that.
    const qint64 group = process.processId();

    const QDeadlineTimer deadline(spec.deadline);
    result.end = End::Exited;
    while (process.state() != QProcess::NotRunning) {
        // With 30 ms left it waits 30 ms and not the full 100, so the deadline is not overrun by a
        // poll.
        const auto wait = std::min(pollInterval, std::chrono::milliseconds(deadline.remainingTime()));
        if (process.waitForFinished(waitMilliseconds(wait)) || process.state() == QProcess::NotRunning)
            break;
        auto grace = spec.stopGrace;
        // The order decides when several reasons hold at once: a cancelled run that is also past
        // its deadline counts as Cancelled.
        if (ChildLifetime::isQuitting()) {
            result.end = End::Cancelled;
            grace = std::min(grace, std::chrono::milliseconds(ChildLifetime::quitGraceMilliseconds));
        } else if (spec.cancel && spec.cancel->isCancelled()) {
            result.end = End::Cancelled;
        } else if (deadline.hasExpired()) {
            result.end = End::TimedOut;
        } else {
            continue;
        }
        endGroup(process, group, grace);
        break;
    }

    // Only an end of the child's own can be a crash; a child killed by endGroup() stays TimedOut
    // or Cancelled.
    if (result.end == End::Exited && process.exitStatus() == QProcess::CrashExit)
        result.end = End::Crashed;
    result.exitCode = process.exitCode();
    if (spec.keepStandardOutput)
        result.standardOutput = process.readAllStandardOutput();
    if (spec.keepStandardError && !spec.mergeOutput)
        result.standardError = process.readAllStandardError();
    return result;
}

QString BlockingProcess::timedOutMessage(const QString &from, std::chrono::milliseconds deadline, const QString &what)
{
    // One arg() call fills all the places in a single pass, so a "%2" inside `from` is not
    // replaced.
    return QStringLiteral("Keine Antwort %1 nach %2: %3 wurde abgebrochen.").arg(from, durationText(deadline), what);
}

} // namespace tsn
