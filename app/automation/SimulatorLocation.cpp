/*
 * Runs simctl commands as blocking processes on pool threads and turns every way such a process
 * can end into one Outcome. set() and clear() supply only the arguments and the success text;
 * run() moves the work to the pool, and runBlocking() does it. The calls share no state, so two
 * overlapping commands can finish in either order.
 */
#include "app/automation/SimulatorLocation.h"

#include "app/automation/ShotPlan.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/BlockingProcess.h"

#include <QStringDecoder>
#include <QtConcurrent>

namespace tsn::SimulatorLocation {

namespace {

// Output that is no valid UTF-8 counts as none.
QString decodedOutput(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() converts only when its result becomes a QString, so hasError() has to be read after
    // this line.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

Outcome runBlocking(const QStringList &arguments, const QString &success, std::chrono::milliseconds deadline)
{
    const std::optional<QString> xcrun = ToolLocator().findXcodeTool(QStringLiteral("xcrun"));
    if (!xcrun)
        return {false, ToolLocator::missingXcodeToolMessage(QStringLiteral("xcrun"))};

    BlockingProcess::Spec spec(deadline);
    spec.program = *xcrun;
    spec.arguments = QStringList{QStringLiteral("simctl")} + arguments;
    // With both streams merged, standardOutput below also holds what simctl writes to standard
    // error.
    spec.mergeOutput = true;
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    switch (result.end) {
    case BlockingProcess::End::FailedToStart:
        return {false, QStringLiteral("Konnte xcrun nicht starten: ") + result.launchError};
    case BlockingProcess::End::TimedOut:
        return {false, BlockingProcess::timedOutMessage(QStringLiteral("vom Simulator"), deadline,
                                                        QStringLiteral("der Befehl"))};
    case BlockingProcess::End::Cancelled:
        return {false, QStringLiteral("Abgebrochen.")};
    // An exit with any status and a crash go on together: succeeded() tells them apart from
    // success, and text printed before the end still reaches the user.
    case BlockingProcess::End::Exited:
    case BlockingProcess::End::Crashed:
        break;
    }
    if (result.succeeded())
        return {true, success};
    const QString output = decodedOutput(result.standardOutput);
    if (!output.isEmpty())
        return {false, output};
    return {false, QStringLiteral("Fehler (Code %1) — läuft ein Simulator?").arg(result.exitCode)};
}

} // namespace

QFuture<Outcome> run(const QStringList &arguments, const QString &success, std::chrono::milliseconds deadline)
{
    // The lambda owns copies, because the caller's arguments may be gone when a pool thread gets
    // to it.
    return QtConcurrent::run([arguments, success, deadline] { return runBlocking(arguments, success, deadline); });
}

QFuture<Outcome> set(double latitude, double longitude, std::chrono::milliseconds deadline)
{
    return run({QStringLiteral("location"), QStringLiteral("booted"), QStringLiteral("set"),
                SimulatorLaunch::coordinatesText(PlanLocation{latitude, longitude})},
               QStringLiteral("Standort gesetzt"), deadline);
}

QFuture<Outcome> clear(std::chrono::milliseconds deadline)
{
    return run({QStringLiteral("location"), QStringLiteral("booted"), QStringLiteral("clear")},
               QStringLiteral("Standort zurückgesetzt"), deadline);
}

} // namespace tsn::SimulatorLocation
