#include "app/platform/PtyProcess.h"
#include "app/platform/ChildLifetime.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#ifdef Q_OS_MACOS
#include <util.h>
#else
#include <pty.h>
#endif

namespace tsn {

namespace {

// While output flows, a child whose terminal a grandchild keeps open gives no EOF at
// its end; a slow check finds it.
constexpr int alivePollMilliseconds = 500;
// After EOF the child is about to end: check soon, then back off.
constexpr int firstReapMilliseconds = 2;
constexpr int maxReapMilliseconds = 100;
// How often a terminated group is checked for its leader's end.
constexpr int terminatePollMilliseconds = 20;
// Read per wake-up, so that a flood of output still lets the window paint.
constexpr qsizetype readLimit = 256 * 1024;

#ifdef Q_OS_MACOS
const QString utf8Locale = QStringLiteral("en_US.UTF-8");
#else
const QString utf8Locale = QStringLiteral("C.UTF-8");
#endif

struct ChildExit {
    bool exited = false;
    std::optional<int> code; // none when a signal ended it
};

// Whether `pid` has ended. Without `reap` the child stays a zombie, which keeps its
// process id, and so its group's, from being given to anyone else.
ChildExit exitOf(pid_t pid, bool reap)
{
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | (reap ? 0 : WNOWAIT));
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return {true, std::nullopt}; // not our child any more: nothing left to wait for
    if (info.si_pid == 0)
        return {};
    if (info.si_code == CLD_EXITED)
        return {true, info.si_status};
    return {true, std::nullopt};
}

void signalGroup(pid_t group, int signal)
{
    // The child may not have made its session yet; then it is the only member.
    if (::kill(-group, signal) != 0 && errno == ESRCH)
        ::kill(group, signal);
}

// Ends a child's process group after terminate(), on its own, so that the PtyProcess may
// go away meanwhile: SIGHUP and SIGTERM now, SIGKILL to the group after the grace
// period, then the leader is reaped and the object deletes itself. The leader's end is
// reported as soon as it happens, but the leader is reaped only after the kill, so that
// its group id cannot pass to another group while the kill is pending.
class GroupTerminator : public QObject {
public:
    // Owned by the application object, so a terminator still waiting when the
    // application goes away is destroyed with it rather than leaked.
    GroupTerminator(pid_t pid, std::function<void(std::optional<int>)> onExit)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_onExit(std::move(onExit))
    {
        signalGroup(m_pid, SIGHUP);
        signalGroup(m_pid, SIGTERM);
        connect(&m_poll, &QTimer::timeout, this, &GroupTerminator::poll);
        m_poll.start(terminatePollMilliseconds);
        QTimer::singleShot(PtyProcess::terminateGraceMilliseconds, this, &GroupTerminator::kill);
        // Quitting leaves no time for the grace period.
        if (auto *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, &GroupTerminator::kill);
    }

    // Without an event loop left to finish the grace period: kill and reap at once, so
    // no zombie outlives the application.
    ~GroupTerminator() override
    {
        if (m_reaped)
            return;
        signalGroup(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        ChildLifetime::released(m_pid);
    }

private:
    void kill()
    {
        if (m_killed)
            return;
        m_killed = true;
        signalGroup(m_pid, SIGKILL);
        poll();
    }

    void poll()
    {
        const ChildExit end = exitOf(m_pid, m_killed);
        if (!end.exited)
            return;
        if (m_onExit) {
            auto report = std::move(m_onExit);
            m_onExit = nullptr;
            report(end.code);
        }
        if (m_killed) {
            m_reaped = true;
            ChildLifetime::released(m_pid);
            m_poll.stop();
            deleteLater();
        }
    }

    pid_t m_pid;
    std::function<void(std::optional<int>)> m_onExit;
    QTimer m_poll;
    bool m_killed = false;
    bool m_reaped = false;
};

// Stops watching the master before it is closed; the notifier may be the sender of the
// signal being handled, so it goes later.
void dropNotifier(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

// What the child needs after the fork, built before it: from there until exec only
// async-signal-safe calls are allowed (another thread may hold the allocator's lock).
struct ChildPlan {
    QByteArray program;
    QByteArray folder;
    std::vector<QByteArray> argumentBytes;
    std::vector<QByteArray> environmentBytes;
    std::vector<char *> argv;
    std::vector<char *> envp;
    QByteArray programMissing;
    QByteArray programDenied;
    QByteArray programFailed;
    QByteArray folderFailed;
    int maxDescriptor = 1024;
    ChildLifetime::Plan lifetime;
};

[[noreturn]] void runChild(const ChildPlan &plan)
{
    // The child leads its own session, and so its group: it goes with the application.
    ChildLifetime::bindToParent(plan.lifetime);

    // Signal dispositions and the mask survive exec; the program gets the defaults.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);

    // Line editing in the terminal's cooked mode erases whole UTF-8 characters.
    termios attributes{};
    if (::tcgetattr(STDIN_FILENO, &attributes) == 0) {
        attributes.c_iflag |= IUTF8;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &attributes);
    }

    // No descriptor of the application reaches the program, another terminal's master
    // least of all: it would keep that terminal from hanging up.
#if defined(SYS_close_range)
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
        for (int fd = 3; fd < plan.maxDescriptor; ++fd)
            ::close(fd);

    if (!plan.folder.isEmpty() && ::chdir(plan.folder.constData()) != 0) {
        writeAll(STDOUT_FILENO, plan.folderFailed);
        ::_exit(PtyProcess::launchFailureCode);
    }
    ::execve(plan.program.constData(), plan.argv.data(), plan.envp.data());
    writeAll(STDOUT_FILENO, errno == ENOENT   ? plan.programMissing
                            : errno == EACCES ? plan.programDenied
                                              : plan.programFailed);
    ::_exit(PtyProcess::launchFailureCode);
}

winsize toWinsize(PtyProcess::WindowSize size)
{
    winsize result{};
    result.ws_col = static_cast<unsigned short>(std::clamp(size.columns, 1, 0xFFFF));
    result.ws_row = static_cast<unsigned short>(std::clamp(size.rows, 1, 0xFFFF));
    result.ws_xpixel = static_cast<unsigned short>(std::clamp(size.pixelWidth, 0, 0xFFFF));
    result.ws_ypixel = static_cast<unsigned short>(std::clamp(size.pixelHeight, 0, 0xFFFF));
    return result;
}

} // namespace

PtyProcess::PtyProcess(QObject *parent) : QObject(parent)
{
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &PtyProcess::pollChild);
}

PtyProcess::~PtyProcess()
{
    terminate();
    closeMaster();
}

QProcessEnvironment PtyProcess::childEnvironment(const std::optional<QProcessEnvironment> &environment)
{
    QProcessEnvironment env = environment.value_or(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (env.value(QStringLiteral("LANG")).isEmpty())
        env.insert(QStringLiteral("LANG"), utf8Locale);
    env.remove(QStringLiteral("COLUMNS"));
    env.remove(QStringLiteral("LINES"));
    return env;
}

bool PtyProcess::start(const QString &executable, const QStringList &arguments,
                       const std::optional<QProcessEnvironment> &environment, const QString &workingFolder,
                       WindowSize size)
{
    if (m_pid != 0) {
        m_errorString = QStringLiteral("Der Prozess wurde bereits gestartet.");
        return false;
    }
    const QProcessEnvironment env = childEnvironment(environment);
    QString program = executable;
    if (!program.contains(QLatin1Char('/'))) {
        const QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (const QString found = QStandardPaths::findExecutable(program, path); !found.isEmpty())
            program = found;
    }

    ChildPlan plan;
    plan.program = QFile::encodeName(program);
    plan.folder = QFile::encodeName(workingFolder);
    plan.argumentBytes.push_back(QFile::encodeName(executable));
    for (const QString &argument : arguments)
        plan.argumentBytes.push_back(argument.toUtf8());
    for (const QString &entry : env.toStringList())
        plan.environmentBytes.push_back(entry.toUtf8());
    for (QByteArray &bytes : plan.argumentBytes)
        plan.argv.push_back(bytes.data());
    plan.argv.push_back(nullptr);
    for (QByteArray &bytes : plan.environmentBytes)
        plan.envp.push_back(bytes.data());
    plan.envp.push_back(nullptr);
    const QString failure = QStringLiteral("Konnte %1 nicht starten").arg(executable);
    plan.programMissing = (failure + QStringLiteral(": Programm nicht gefunden.\n")).toUtf8();
    plan.programDenied = (failure + QStringLiteral(": keine Berechtigung.\n")).toUtf8();
    plan.programFailed = (failure + QStringLiteral(".\n")).toUtf8();
    plan.folderFailed =
        (failure + QStringLiteral(": Der Arbeitsordner %1 ist nicht erreichbar.\n").arg(workingFolder)).toUtf8();
    plan.maxDescriptor = int(std::clamp(::sysconf(_SC_OPEN_MAX), 256L, 65536L));
    plan.lifetime = ChildLifetime::plan();

    winsize windowSize = toWinsize(size);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &windowSize);
    if (pid < 0) {
        m_errorString = QStringLiteral("Konnte kein Pseudo-Terminal öffnen: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pid == 0)
        runChild(plan);

    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_pid = pid;
    m_running = true;
    m_readNotifier = new QSocketNotifier(qintptr(master), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::readAvailable);
    m_writeNotifier = new QSocketNotifier(qintptr(master), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushWrites);
    m_pollTimer->start(alivePollMilliseconds);
    return true;
}

void PtyProcess::write(const QByteArray &bytes)
{
    if (m_master < 0 || !m_readNotifier || bytes.isEmpty())
        return;
    m_pendingWrites += bytes;
    flushWrites();
}

void PtyProcess::flushWrites()
{
    while (m_master >= 0 && !m_pendingWrites.isEmpty()) {
        const ssize_t written = ::write(m_master, m_pendingWrites.constData(), size_t(m_pendingWrites.size()));
        if (written > 0) {
            m_pendingWrites.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_pendingWrites.clear(); // the terminal hung up
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyProcess::setWindowSize(WindowSize size)
{
    if (m_master < 0)
        return;
    const winsize windowSize = toWinsize(size);
    ::ioctl(m_master, TIOCSWINSZ, &windowSize);
}

void PtyProcess::readAvailable()
{
    if (m_master < 0)
        return;
    QByteArray data;
    bool ended = false;
    char buffer[65536];
    while (data.size() < readLimit) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            data.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // EOF, or EIO once no one holds the terminal open
        break;
    }
    const QPointer<PtyProcess> self(this);
    if (!data.isEmpty())
        Q_EMIT dataReceived(data);
    if (self && ended && m_master >= 0)
        outputEnded();
}

void PtyProcess::outputEnded()
{
    dropNotifier(m_readNotifier);
    m_pendingWrites.clear();
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    m_pollInterval = firstReapMilliseconds;
    m_pollTimer->start(m_pollInterval);
}

void PtyProcess::pollChild()
{
    if (!m_running || m_terminating)
        return;
    const ChildExit end = exitOf(pid_t(m_pid), true);
    if (!end.exited) {
        if (!m_readNotifier) {
            m_pollInterval = std::min(m_pollInterval * 2, maxReapMilliseconds);
            m_pollTimer->start(m_pollInterval);
        }
        return;
    }
    m_pollTimer->stop();
    ChildLifetime::released(m_pid);
    // What the child wrote before it ended comes before its end.
    const QPointer<PtyProcess> self(this);
    if (m_readNotifier)
        readAvailable();
    if (!self || !m_running || m_terminating)
        return;
    closeMaster();
    childExited(end.code);
}

void PtyProcess::terminate()
{
    if (!m_running || m_terminating)
        return;
    m_terminating = true;
    m_pollTimer->stop();
    closeMaster();
    new GroupTerminator(pid_t(m_pid), [self = QPointer<PtyProcess>(this)](std::optional<int> code) {
        if (self)
            self->childExited(code);
    });
}

void PtyProcess::closeMaster()
{
    dropNotifier(m_readNotifier);
    dropNotifier(m_writeNotifier);
    m_pendingWrites.clear();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PtyProcess::childExited(std::optional<int> exitCode)
{
    if (!m_running)
        return;
    m_running = false;
    m_pollTimer->stop();
    Q_EMIT finished(exitCode);
}

bool PtyProcess::isRunning() const { return m_running; }

qint64 PtyProcess::processId() const { return m_pid; }

QString PtyProcess::errorString() const { return m_errorString; }

} // namespace tsn
