#include "app/runs/ChildProcess.h"
#include "app/runs/ProcessGroup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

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

// The most one turn of the event loop reads of a child's output: a fast child then
// still leaves room for everything else.
constexpr qsizetype readChunkBytes = 256 * 1024;
// How long a read waits for the next ones before its lines are folded in.
constexpr int foldDelayMilliseconds = 5;
// The most the end of a run reads after the child is gone: a grandchild that keeps the
// pipe open and writes on must not hold the end back.
constexpr qsizetype finalReadBytes = 16 * readChunkBytes;

// A descriptor closed on exec and above the standard ones (which the child's set-up
// overwrites), or -1.
int privateDescriptor(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// A pipe for a child's output: both ends closed on exec (the child gets its own copy of
// the write end as standard output and error), the read end non-blocking. False with
// errno set when it could not be made.
bool openOutputPipe(int (&ends)[2])
{
#ifdef __linux__
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
#else
    if (::pipe(ends) != 0)
        return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#endif
    ends[0] = privateDescriptor(ends[0]);
    ends[1] = privateDescriptor(ends[1]);
    if (ends[0] < 0 || ends[1] < 0 || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
        const int error = errno;
        for (const int end : ends) {
            if (end >= 0)
                ::close(end);
        }
        errno = error;
        return false;
    }
    return true;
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

ChildProcess::ChildProcess(Spec spec, QObject *parent) : QObject(parent), m_spec(std::move(spec))
{
    m_foldTimer.setSingleShot(true);
    m_foldTimer.setInterval(foldDelayMilliseconds);
    connect(&m_foldTimer, &QTimer::timeout, this, [this] { foldOutput(); });
}

ChildProcess::~ChildProcess()
{
    closeOutput();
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

    // Said before anything starts: the process object reports a missing folder only in
    // English, and leaves a descriptor open when it does.
    if (!m_spec.workingDirectory.isEmpty() && !QFileInfo(m_spec.workingDirectory).isDir()) {
        failLaunch(QStringLiteral("Ordner nicht gefunden: %1").arg(m_spec.workingDirectory));
        return;
    }

    int pipeEnds[2];
    if (!openOutputPipe(pipeEnds)) {
        failLaunch(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_output = pipeEnds[0];
    m_outputNotifier = new QSocketNotifier(m_output, QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &ChildProcess::readAvailable);

    m_process = new QProcess(this);
    m_process->setProgram(m_spec.executable);
    m_process->setArguments(m_spec.arguments);
    m_process->setWorkingDirectory(m_spec.workingDirectory);
    m_process->setProcessEnvironment(env);
    // Standard output and error go into the pipe above, in the order written.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::placeInOwnGroup(*m_process, pipeEnds[1]);
    connect(m_process, &QProcess::finished, this, [this](int exitCode) { childFinished(exitCode); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            closeOutput();
            failLaunch(m_process->errorString());
        }
    });
    m_process->start();
    // Only the child writes: the pipe ends when it and whatever it started are done.
    ::close(pipeEnds[1]);
    ProcessGroup::releaseWhenReaped(*m_process);
}

void ChildProcess::stop()
{
    m_ended = true;
    m_foldTimer.stop();
    m_unfolded.clear();
    closeOutput();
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
    readOutput(readChunkBytes);
    // A fast child fills the pipe again and again: its reads are folded in together, at
    // most a moment later, so that their lines are split and looked at in one go.
    if (m_unfolded.size() >= readChunkBytes || m_output < 0)
        foldOutput();
    else if (!m_foldTimer.isActive())
        m_foldTimer.start();
}

void ChildProcess::readOutput(qsizetype limit)
{
    if (m_output < 0)
        return;
    qsizetype filled = m_unfolded.size();
    if (!m_unfolded.isDetached() || m_unfolded.capacity() < limit) {
        QByteArray fresh(std::max(limit, filled), Qt::Uninitialized);
        std::copy_n(m_unfolded.constData(), filled, fresh.data());
        m_unfolded = std::move(fresh);
    }
    m_unfolded.resize(std::max(limit, filled));
    while (filled < limit) {
        const ssize_t got = ::read(m_output, m_unfolded.data() + filled, size_t(limit - filled));
        if (got > 0) {
            filled += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closeOutput(); // the end of the output, or a pipe that can no longer be read
        break;
    }
    m_unfolded.resize(filled);
}

void ChildProcess::foldOutput(bool toEnd)
{
    m_foldTimer.stop();
    QByteArray chunk = std::exchange(m_unfolded, {});
    const QPointer<ChildProcess> alive(this);
    {
        const LineBatch lines = toEnd ? m_buffer.splitToEnd(chunk) : m_buffer.split(chunk);
        if (!lines.isEmpty())
            Q_EMIT linesReceived(lines);
    }
    // The next reads go into the same memory once nobody holds these lines any more.
    if (alive && chunk.isDetached() && m_unfolded.isEmpty()) {
        chunk.resize(0);
        m_unfolded = std::move(chunk);
    }
}

void ChildProcess::closeOutput()
{
    delete std::exchange(m_outputNotifier, nullptr);
    if (m_output >= 0)
        ::close(std::exchange(m_output, -1));
}

void ChildProcess::childFinished(int exitCode)
{
    if (m_ended)
        return;
    // Whatever is still in the pipe comes before the end.
    readOutput(m_unfolded.size() + finalReadBytes);
    closeOutput();
    m_ended = true;
    const QPointer<ChildProcess> alive(this);
    foldOutput(true);
    if (alive)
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
            Q_EMIT linesReceived(LineBatch({line}));
            Q_EMIT finished(launchFailureCode);
        },
        Qt::QueuedConnection);
}

} // namespace tsn
