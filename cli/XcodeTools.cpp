/*
 * Runs Xcode's command-line tools as child processes and waits for them. One runner collects
 * standard output under a deadline and a size cap, for short queries and actions; the other hands
 * merged output to a callback line by line with no time limit, for test runs. Both register the
 * child for interrupts once it has started and deregister it on return. The functions in
 * XcodeTools only assemble arguments and pass results on, leaving the reading of any output to the
 * caller.
 */
#include "cli/XcodeTools.h"

#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "core/support/LineBuffer.h"
#include "core/support/Text.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

namespace tsn::cli {

namespace {

// env looks the command up in the PATH of the child's environment. A missing command therefore
// does not show as a failed start: env itself starts and exits with 127.
const QString envProgram = QStringLiteral("/usr/bin/env");

// The child the tool waits for, while it runs: an interrupt is passed on to it.
class WaitedChild {
public:
    // Needs a started process, since processId() is 0 before that. Declared after the QProcess in
    // both runners, the guard is destroyed first, so the registration is gone before the process
    // object is.
    explicit WaitedChild(const QProcess &process) { setWaitedChild(process.processId()); }
    ~WaitedChild() { setWaitedChild(0); }
    // A copy's destructor would deregister the child while it is still being waited for.
    WaitedChild(const WaitedChild &) = delete;
    WaitedChild &operator=(const WaitedChild &) = delete;
};

// With the null device as input, a child that asks a question reads end of file and does not hang
// on the terminal. Arguments travel as a list without a shell, so a scheme name with spaces stays
// one argument.
void start(QProcess &process, const QString &command, const QStringList &arguments)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(envProgram, QStringList{command} + arguments);
}

// True for any exit code, including failures; false when the child never started or was ended by a
// signal. Callers judge the exit code themselves.
bool endedNormally(const QProcess &process)
{
    return process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit;
}

// Ends a child that overran: SIGTERM first, so that it can tidy up, then SIGKILL.
void endChild(QProcess &process)
{
    // Essential before the kill() below: a finished process has the id 0, and kill(0, SIGTERM)
    // would signal the tool's own process group.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    // The child gets two seconds to react to SIGTERM. SIGKILL cannot be caught, so the wait after
    // it needs no limit.
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

} // namespace

// Returns an empty result if the child did not start, crashed or wrote too much, and sets the
// third field only on overrun. A child that exits by itself with a failure code still delivers its
// output, with the first field false.
ShellResult shell(const QString &command, const QStringList &arguments, std::chrono::milliseconds deadline,
                  const std::optional<QProcessEnvironment> &environment)
{
    QProcess process;
    if (environment)
        process.setProcessEnvironment(*environment);
    // Discarding at the source: a chatty child can never fill an unread pipe.
    process.setStandardErrorFile(QProcess::nullDevice());
    start(process, command, arguments);
    if (!process.waitForStarted(-1))
        return {};
    const WaitedChild waited(process);
    const QDeadlineTimer until(deadline);
    QByteArray out;
    bool overran = false;
    // The state is tested before the deadline, so a child that has already ended is not reported
    // as overrun. With 50 ms left the wait below lasts at most 50 ms, otherwise up to 200.
    while (process.state() != QProcess::NotRunning) {
        if (until.hasExpired()) {
            overran = true;
            break;
        }
        // Reads the pipe while it waits; a short slice keeps the deadline close.
        process.waitForReadyRead(int(qMin<qint64>(until.remainingTime(), 200)));
        out += process.readAllStandardOutput();
        // Checked after each read so that a runaway child cannot grow the buffer without bound.
        // The output is dropped whole, because a truncated text could pass for a complete one;
        // exactly the maximum is still accepted.
        if (out.size() > maxShellOutputBytes) {
            endChild(process);
            return {};
        }
    }
    if (overran) {
        endChild(process);
        printWarning(QStringLiteral("⚠️  Keine Antwort von „") + command + u' ' + arguments.join(u' ')
                     + QStringLiteral("“ nach ") + durationText(deadline) + QStringLiteral(": beendet."));
        return {false, {}, true};
    }
    // Picks up what arrived between the last read and the child's end. As this can push the total
    // over the cap, the size is tested once more.
    out += process.readAllStandardOutput();
    if (!endedNormally(process) || out.size() > maxShellOutputBytes)
        return {};
    return {process.exitCode() == 0, LineBuffer::decode(out, LineBuffer::Invalid::Empty)};
}

// Blocks until the child ends, however long that takes, and calls onLine on the calling thread
// between reads, so a slow callback delays the reading. A non-zero exit code is returned as a
// number; no value means a failed start or a death by signal.
std::optional<int> streamLines(const QString &command, const QStringList &arguments,
                               const QProcessEnvironment &environment,
                               const std::function<void(const QString &line)> &onLine)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Has to be set before the start. Error output then shares the one channel, so nothing piles
    // up unread and the callback sees both kinds of line.
    process.setProcessChannelMode(QProcess::MergedChannels);
    start(process, command, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    const WaitedChild waited(process);

    // A line that is not UTF-8 comes as the empty text; bytes after the last line feed
    // are dropped.
    LineBuffer buffer(LineBuffer::Invalid::Empty);
    // The buffer outlives the single call because a read can end in mid-line: "ab" followed by "c"
    // and a line feed arrives as one line "abc".
    const auto takeLines = [&] {
        for (const QString &line : buffer.append(process.readAll()))
            onLine(line);
    };
    // waitForReadyRead() is false once the child has ended and its output is drained.
    while (process.bytesAvailable() > 0 || process.waitForReadyRead(-1))
        takeLines();
    // The exit status is only valid after the end; the extra takeLines() then catches output that
    // came in during this wait.
    process.waitForFinished(-1);
    takeLines();
    if (!endedNormally(process))
        return std::nullopt;
    return process.exitCode();
}

namespace XcodeTools {

namespace {
using namespace std::chrono_literals;

const QString xcrun = QStringLiteral("xcrun");

// How long each call may take: generous for a slow Mac with a cold simulator, short of
// "never" for a simulator service that hangs.
constexpr auto listDeadline = 60s;
constexpr auto bootDeadline = 180s;
constexpr auto uninstallDeadline = 60s;
constexpr auto statusBarDeadline = 30s;
constexpr auto exportDeadline = 300s;
} // namespace

// Only searches this process's PATH and starts nothing, so it does not tell whether simctl or
// xcodebuild can be run.
bool isAvailable()
{
    return !QStandardPaths::findExecutable(xcrun).isEmpty();
}

ShellResult listSimulators()
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                         QStringLiteral("available"), QStringLiteral("--json")},
                 listDeadline);
}

// simctl also reports an error for a simulator that is already booted, so false does not prove
// that it is down.
bool boot(const QString &udid)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("boot"), udid}, bootDeadline).ok;
}

bool uninstall(const QString &udid, const QString &bundleID)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("uninstall"), udid, bundleID}, uninstallDeadline).ok;
}

// Battery and network kind are fixed; the time and the bar counts are the caller's and passed on
// unchecked. simctl takes 0 to 3 bars for Wi-Fi and 0 to 4 for cellular.
bool overrideStatusBar(const QString &udid, const QString &time, int wifiBars, int cellularBars)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("status_bar"), udid, QStringLiteral("override"),
                         QStringLiteral("--time"), time, QStringLiteral("--batteryState"), QStringLiteral("charged"),
                         QStringLiteral("--batteryLevel"), QStringLiteral("100"), QStringLiteral("--wifiMode"),
                         QStringLiteral("active"), QStringLiteral("--wifiBars"), QString::number(wifiBars),
                         QStringLiteral("--cellularMode"), QStringLiteral("active"), QStringLiteral("--cellularBars"),
                         QString::number(cellularBars), QStringLiteral("--dataNetwork"), QStringLiteral("wifi")},
                 statusBarDeadline)
        .ok;
}

// The environment replaces the inherited one entirely, so it must carry a PATH in which env finds
// xcrun. xcodebuild refuses a result bundle path that already exists. Failed tests give a non-zero
// code, not an absent value.
std::optional<int> test(const QString &scheme, const QString &udid, const QString &testTarget,
                        const QString &resultBundle, const QProcessEnvironment &environment,
                        const std::function<void(const QString &line)> &onLine)
{
    return streamLines(xcrun,
                       {QStringLiteral("xcodebuild"), QStringLiteral("test"), QStringLiteral("-scheme"), scheme,
                        QStringLiteral("-destination"), QStringLiteral("platform=iOS Simulator,id=") + udid,
                        QStringLiteral("-only-testing:") + testTarget, QStringLiteral("-resultBundlePath"),
                        resultBundle},
                       environment, onLine);
}

// Reads the bundle that test() had written, so it can only follow a finished run.
bool exportAttachments(const QString &resultBundle, const QString &outputFolder)
{
    return shell(xcrun, {QStringLiteral("xcresulttool"), QStringLiteral("export"), QStringLiteral("attachments"),
                         QStringLiteral("--path"), resultBundle, QStringLiteral("--output-path"), outputFolder},
                 exportDeadline)
        .ok;
}

} // namespace XcodeTools

} // namespace tsn::cli
