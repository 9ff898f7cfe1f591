#include "app/runs/ChildProcess.h"
#include "app/runs/ProcessGroup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace tsn {

namespace {

const QString envExecutable = QStringLiteral("/usr/bin/env");

// The program that `/usr/bin/env NAME …` would run, when NAME is to be looked up on the
// child's PATH; empty when the command runs no such program.
QString programLookedUpByEnv(const ChildProcess::Spec &spec)
{
    if (spec.executable != envExecutable || spec.arguments.isEmpty())
        return {};
    const QString &name = spec.arguments.first();
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.contains(QLatin1Char('='))
        || name.contains(QLatin1Char('/')))
        return {};
    return name;
}

// A child told to terminate whose process object is not deleted yet.
struct StoppedChild {
    QProcess *process = nullptr;
    pid_t group = 0;
    QDeadlineTimer killAt; // the end of its grace period
};

// The stopped children of the whole program, so that the quit can end them once no event
// loop runs the timers that would.
struct StoppedChildren {
    QMutex mutex;
    QList<StoppedChild> children;
    bool endsAtQuit = false;
};

StoppedChildren &stoppedChildren()
{
    static StoppedChildren stopped;
    return stopped;
}

void endStoppedChildrenAtQuit() { ChildProcess::endStoppedChildren(); }

void remember(QProcess *process, pid_t group)
{
    StoppedChildren &stopped = stoppedChildren();
    {
        QMutexLocker lock(&stopped.mutex);
        stopped.children.append({process, group, QDeadlineTimer(ChildProcess::stopGraceMilliseconds)});
        if (!std::exchange(stopped.endsAtQuit, true))
            qAddPostRoutine(endStoppedChildrenAtQuit);
    }
    QObject::connect(process, &QObject::destroyed, [process] {
        StoppedChildren &stopped = stoppedChildren();
        QMutexLocker lock(&stopped.mutex);
        stopped.children.removeIf([process](const StoppedChild &child) { return child.process == process; });
    });
}

// Takes over a child that nobody listens to any more: terminates its group, kills what
// is left after the grace period, and deletes the process object once it is reaped.
void endProcessGroup(QProcess *process)
{
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    const auto group = pid_t(process->processId());
    ProcessGroup::signal(*process, group, SIGTERM);
    remember(process, group);
    QTimer::singleShot(ChildProcess::stopGraceMilliseconds, process, [process, group] {
        ProcessGroup::signal(*process, group, SIGKILL);
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    });
}

// The application's environment with PATH prefixed, then `extra` over it.
QProcessEnvironment childEnvironment(const QMap<QString, QString> &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), ChildProcess::pathPrefix + env.value(QStringLiteral("PATH")));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

} // namespace

ChildProcess::ChildProcess(Spec spec, QObject *parent) : QObject(parent), m_spec(std::move(spec)) {}

ChildProcess::~ChildProcess()
{
    if (m_process) {
        QObject::disconnect(m_process, nullptr, this, nullptr);
        endProcessGroup(m_process);
    }
}

void ChildProcess::start()
{
    if (m_started)
        return;
    m_started = true;
    const QProcessEnvironment env = childEnvironment(m_spec.environment);

    // env(1) would report a missing program itself, as its own output and status 127;
    // looking it up first gives the run its launch-failure message instead.
    const QString program = programLookedUpByEnv(m_spec);
    if (!program.isEmpty()) {
        const QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (QStandardPaths::findExecutable(program, path).isEmpty()) {
            failLaunch(QStringLiteral("%1 wurde im Suchpfad nicht gefunden").arg(program));
            return;
        }
    }

    m_process = new QProcess(this);
    m_process->setProgram(m_spec.executable);
    m_process->setArguments(m_spec.arguments);
    m_process->setWorkingDirectory(m_spec.workingDirectory);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::placeInOwnGroup(*m_process);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ChildProcess::readAvailable);
    connect(m_process, &QProcess::finished, this, [this](int exitCode) { childFinished(exitCode); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failLaunch(m_process->errorString());
    });
    m_process->start();
    ProcessGroup::confirmOwnGroup(*m_process);
}

void ChildProcess::stop()
{
    m_ended = true;
    if (m_process) {
        QObject::disconnect(m_process, nullptr, this, nullptr);
        endProcessGroup(m_process);
        m_process = nullptr;
    }
}

bool ChildProcess::isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

qint64 ChildProcess::processId() const { return m_process ? m_process->processId() : 0; }

void ChildProcess::endStoppedChildren()
{
    QList<StoppedChild> mine;
    {
        StoppedChildren &stopped = stoppedChildren();
        QMutexLocker lock(&stopped.mutex);
        // Process objects are used on their own thread only.
        stopped.children.removeIf([&mine](const StoppedChild &child) {
            if (child.process->thread() != QThread::currentThread())
                return false;
            mine.append(child);
            return true;
        });
    }
    const QDeadlineTimer quit(quitGraceMilliseconds);
    for (const StoppedChild &child : std::as_const(mine)) {
        const QDeadlineTimer until = std::min(child.killAt, quit);
        if (child.process->state() != QProcess::NotRunning && !until.hasExpired())
            child.process->waitForFinished(int(until.remainingTime()));
    }
    for (const StoppedChild &child : std::as_const(mine)) {
        // Also when the child itself is gone: a grandchild may have ignored the terminate.
        ProcessGroup::signal(*child.process, child.group, SIGKILL);
        if (child.process->state() != QProcess::NotRunning)
            child.process->waitForFinished(stopGraceMilliseconds); // reaps it
        delete child.process;
    }
}

void ChildProcess::readAvailable()
{
    if (m_ended)
        return;
    // Taken at once, one read of the pipe at a time: output left in the process object
    // would pile up (megabytes within a fraction of a second) in fresh memory.
    const QStringList lines = m_buffer.append(m_process->readAllStandardOutput());
    if (!lines.isEmpty())
        Q_EMIT linesReceived(lines);
}

void ChildProcess::childFinished(int exitCode)
{
    if (m_ended)
        return;
    // Whatever is still in the pipe comes before the end.
    QStringList lines = m_buffer.append(m_process->readAllStandardOutput());
    lines += m_buffer.flush();
    m_ended = true;
    if (!lines.isEmpty())
        Q_EMIT linesReceived(lines);
    Q_EMIT finished(exitCode);
}

void ChildProcess::failLaunch(const QString &reason)
{
    const QString line = m_spec.launchFailureMessage + QStringLiteral(": ") + reason;
    // Queued: start() may still be on the stack, and its caller not yet connected.
    QMetaObject::invokeMethod(
        this,
        [this, line] {
            if (m_ended)
                return; // stopped meanwhile, or already reported
            m_ended = true;
            Q_EMIT linesReceived({line});
            Q_EMIT finished(launchFailureCode);
        },
        Qt::QueuedConnection);
}

} // namespace tsn
