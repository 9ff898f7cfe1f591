/*
 * Runs one lane, shell command or in-process operation, or stands for a run driven from outside,
 * and publishes its progress and running state through signals. A factory fills the fields that
 * decide the kind, and start() then launches a child process or queues the operation. Child output
 * is folded into m_progress batch by batch, while operations can report through appendLogLine()
 * and setManualProgress(). Finished children, returned operations and refused starts meet in
 * end(), which records the exit code; cancel() stops a child without passing through it.
 */
#include "app/runs/LaneRunModel.h"

#include "app/runs/FastlaneRunner.h"
#include "app/runs/LaneOutputParser.h"
#include "core/support/Outcome.h"

#include <QDir>
#include <QPointer>
#include <cmath>

namespace tsn {

LaneRunModel::LaneRunModel(QString title) : m_title(std::move(title)) {}

LaneRunModel::~LaneRunModel() = default;

std::unique_ptr<LaneRunModel> LaneRunModel::fastlane(const QString &title, const QStringList &arguments,
                                                     const QString &workingDirectory,
                                                     const QMap<QString, QString> &extraEnvironment)
{
    std::unique_ptr<LaneRunModel> run(new LaneRunModel(title));
    run->m_arguments = arguments;
    run->m_workingDirectory = workingDirectory;
    run->m_extraEnvironment = extraEnvironment;
    return run;
}

std::unique_ptr<LaneRunModel> LaneRunModel::shell(const QString &title, const QString &shellCommand,
                                                  const QString &workingDirectory, const QStringList &shellArguments)
{
    std::unique_ptr<LaneRunModel> run(new LaneRunModel(title));
    run->m_shellCommand = shellCommand;
    run->m_shellArguments = shellArguments;
    run->m_workingDirectory = workingDirectory;
    return run;
}

std::unique_ptr<LaneRunModel> LaneRunModel::operation(const QString &title, const QString &operationLabel,
                                                      Operation operation)
{
    std::unique_ptr<LaneRunModel> run(new LaneRunModel(title));
    run->m_workingDirectory = QDir::tempPath();
    run->m_operation = std::move(operation);
    run->m_operationLabel = operationLabel;
    return run;
}

std::unique_ptr<LaneRunModel> LaneRunModel::external(const QString &externalTitle)
{
    std::unique_ptr<LaneRunModel> run(new LaneRunModel(externalTitle));
    run->m_workingDirectory = QDir::tempPath();
    run->m_operationLabel = QStringLiteral("tessarin (CLI)");
    run->m_external = true;
    // Running from the outset and set without a signal, since nothing can be connected yet.
    // start() refuses an external run.
    run->m_running = true;
    return run;
}

// The kind is not stored but read from what the factory filled in. fastlane() sets none of the
// three tested fields, so it is what remains.
LaneRunModel::Kind LaneRunModel::kind() const
{
    if (m_external)
        return Kind::External;
    if (m_operation)
        return Kind::Operation;
    if (m_shellCommand)
        return Kind::Shell;
    return Kind::Fastlane;
}

void LaneRunModel::setProgress(const LaneRunProgress &progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void LaneRunModel::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void LaneRunModel::start()
{
    // m_running alone is not enough: end() clears it but leaves m_hasTask set, so a run that has
    // ended starts again only after cancel().
    if (m_external || m_running || m_hasTask)
        return;
    setRunning(true);
    m_hasTask = true;
    // A fresh token, because the old one may still be cancelled from the previous run and would
    // stop an operation before it began.
    m_cancel = CancelToken();
    ++m_generation;

    // A refusal ends the run inside start() itself, so m_onFinish can be called before start()
    // returns. The refusal becomes both the status text and a log line.
    if (const std::optional<QString> refusal = m_startCheck ? m_startCheck() : std::nullopt) {
        // The shell's own code for a command it cannot find.
        constexpr int commandNotFound = 127;
        setManualProgress(std::nullopt, *refusal);
        appendLogLine(*refusal);
        end(commandNotFound);
        return;
    }

    if (m_operation) {
        // Like a task: it runs from the event loop, and not at all once the run is gone.
        QMetaObject::invokeMethod(this, &LaneRunModel::startOperation, Qt::QueuedConnection);
        return;
    }

    ChildProcess::Spec spec;
    if (m_shellCommand) {
        spec = FastlaneRunner::shellSpec(*m_shellCommand, m_workingDirectory, m_shellArguments);
    } else {
        QMap<QString, QString> environment = m_extraEnvironment;
        // Inserted after the caller's values, so these two replace equal keys in
        // m_extraEnvironment.
        environment.insert(QStringLiteral("FASTLANE_SKIP_UPDATE_CHECK"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FASTLANE_DISABLE_COLORS"), QStringLiteral("1"));
        spec = FastlaneRunner::fastlaneSpec(m_arguments, m_workingDirectory, environment);
    }
    m_child = std::make_unique<ChildProcess>(std::move(spec));
    connect(m_child.get(), &ChildProcess::linesReceived, this, &LaneRunModel::ingestLines);
    connect(m_child.get(), &ChildProcess::finished, this, &LaneRunModel::end);
    m_child->start();
}

void LaneRunModel::startOperation()
{
    if (m_cancel.isCancelled())
        return; // stopped before it began
    // Kept to recognise a late result. If it is 4 here and a cancel() and a new start() make it 5,
    // the first operation's result is dropped instead of ending the second run.
    const int generation = m_generation;
    auto endWithFailure = [this](const QString &message) {
        if (!message.isEmpty())
            appendLogLine(message);
        end(1);
    };
    Outcome<QFuture<int>> started = outcomeOf([this] { return m_operation(*this); });
    if (!started.value) {
        endWithFailure(started.error);
        return;
    }
    // The code of an operation that returns after a cancel still counts, unless the run
    // has been started anew meanwhile.
    started.value->then(this, [this, generation, endWithFailure](QFuture<int> finished) {
        if (generation != m_generation)
            return;
        if (finished.isCanceled() && finished.resultCount() == 0) {
            setRunning(false);
            return;
        }
        const Outcome<int> code = outcomeOf([&finished] { return finished.result(); });
        if (code.value)
            end(*code.value);
        else
            endWithFailure(code.error);
    });
}

// A stopped child sends no finished(), so end() does not run for it: no exit code is recorded and
// m_onFinish is not called. An operation is only asked to stop through its token and may still
// reach end() when it returns.
void LaneRunModel::cancel()
{
    m_cancel.cancel();
    m_outputChanges.flush();
    if (m_child) {
        m_child->stop();
        // Not deleted at once: this may run inside one of the child's own signals.
        m_child.release()->deleteLater();
    }
    m_hasTask = false;
    setRunning(false);
}

QString LaneRunModel::displayCommand() const
{
    if (m_operationLabel)
        return *m_operationLabel;
    if (m_shellCommand)
        return QStringLiteral("Shell-Befehl");
    return QStringLiteral("fastlane ") + m_arguments.join(QLatin1Char(' '));
}

// Unlike setProgress(), this signals without comparing, as it changes m_progress in place.
void LaneRunModel::appendLogLine(const QString &line)
{
    m_progress.appendLine(line);
    Q_EMIT progressChanged();
}

// The two arguments treat "nothing" differently: a missing or non-finite fraction clears the old
// one, while a missing summary keeps the old text. The fraction is not limited to 0 to 1 here.
void LaneRunModel::setManualProgress(std::optional<double> fraction, const std::optional<QString> &summary)
{
    LaneRunProgress progress = m_progress;
    progress.manualFraction = fraction && std::isfinite(*fraction) ? fraction : std::nullopt;
    if (summary)
        progress.manualSummary = summary;
    setProgress(progress);
}

void LaneRunModel::ingestLines(const LineBatch &lines)
{
    // Works on m_progress directly; going through setProgress() would mean copying and comparing
    // the whole progress for each batch.
    if (LaneOutputParser::ingest(lines, m_progress))
        m_outputChanges.changed();
}

// The order matters to listeners: pending output changes go out first, then the exit code, then
// the running state. Whoever reacts to runningChanged() or m_onFinish therefore already finds the
// exit code in the progress.
void LaneRunModel::end(int exitCode)
{
    m_outputChanges.flush();
    LaneRunProgress progress = m_progress;
    progress.finished = true;
    progress.exitCode = exitCode;
    setProgress(progress);
    setRunning(false);
    if (m_onFinish)
        m_onFinish(exitCode);
}

} // namespace tsn
