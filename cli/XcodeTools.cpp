#include "cli/XcodeTools.h"

#include "cli/Interruption.h"
#include "core/support/LineBuffer.h"

#include <QProcess>
#include <QStandardPaths>

namespace tsn::cli {

namespace {

const QString envProgram = QStringLiteral("/usr/bin/env");

// The child the tool waits for, while it runs: an interrupt is passed on to it.
class WaitedChild {
public:
    explicit WaitedChild(const QProcess &process) { setWaitedChild(process.processId()); }
    ~WaitedChild() { setWaitedChild(0); }
    WaitedChild(const WaitedChild &) = delete;
    WaitedChild &operator=(const WaitedChild &) = delete;
};

void start(QProcess &process, const QString &command, const QStringList &arguments)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(envProgram, QStringList{command} + arguments);
}

bool endedNormally(const QProcess &process)
{
    return process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit;
}

} // namespace

ShellResult shell(const QString &command, const QStringList &arguments,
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
    process.waitForFinished(-1); // reads the pipe while it waits
    const QByteArray out = process.readAllStandardOutput();
    if (!endedNormally(process))
        return {};
    return {process.exitCode() == 0, LineBuffer::decode(out, LineBuffer::Invalid::Empty)};
}

std::optional<int> streamLines(const QString &command, const QStringList &arguments,
                               const QProcessEnvironment &environment,
                               const std::function<void(const QString &line)> &onLine)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    start(process, command, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    const WaitedChild waited(process);

    // A line that is not UTF-8 comes as the empty text; bytes after the last line feed
    // are dropped.
    LineBuffer buffer(LineBuffer::Invalid::Empty);
    const auto takeLines = [&] {
        for (const QString &line : buffer.append(process.readAll()))
            onLine(line);
    };
    // waitForReadyRead() is false once the child has ended and its output is drained.
    while (process.bytesAvailable() > 0 || process.waitForReadyRead(-1))
        takeLines();
    process.waitForFinished(-1);
    takeLines();
    if (!endedNormally(process))
        return std::nullopt;
    return process.exitCode();
}

namespace XcodeTools {

namespace {
const QString xcrun = QStringLiteral("xcrun");
}

bool isAvailable()
{
    return !QStandardPaths::findExecutable(xcrun).isEmpty();
}

ShellResult listSimulators()
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                         QStringLiteral("available"), QStringLiteral("--json")});
}

bool boot(const QString &udid)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("boot"), udid}).ok;
}

bool uninstall(const QString &udid, const QString &bundleID)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("uninstall"), udid, bundleID}).ok;
}

bool overrideStatusBar(const QString &udid, const QString &time, int wifiBars, int cellularBars)
{
    return shell(xcrun, {QStringLiteral("simctl"), QStringLiteral("status_bar"), udid, QStringLiteral("override"),
                         QStringLiteral("--time"), time, QStringLiteral("--batteryState"), QStringLiteral("charged"),
                         QStringLiteral("--batteryLevel"), QStringLiteral("100"), QStringLiteral("--wifiMode"),
                         QStringLiteral("active"), QStringLiteral("--wifiBars"), QString::number(wifiBars),
                         QStringLiteral("--cellularMode"), QStringLiteral("active"), QStringLiteral("--cellularBars"),
                         QString::number(cellularBars), QStringLiteral("--dataNetwork"), QStringLiteral("wifi")})
        .ok;
}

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

bool exportAttachments(const QString &resultBundle, const QString &outputFolder)
{
    return shell(xcrun, {QStringLiteral("xcresulttool"), QStringLiteral("export"), QStringLiteral("attachments"),
                         QStringLiteral("--path"), resultBundle, QStringLiteral("--output-path"), outputFolder})
        .ok;
}

} // namespace XcodeTools

} // namespace tsn::cli
