#include "app/platform/ChildLifetime.h"

#include <QByteArray>
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>

extern char **environ;
#endif

namespace tsn::ChildLifetime {

namespace {

#ifdef Q_OS_LINUX

// The guard's input holds one line per message: "+<pid>" when the child `pid` starts
// (its group id is its pid), "-<pid>" when the application has reaped it. At the end of
// the input the groups still listed are ended: SIGTERM, the grace period in steps of a
// tenth of a second for as long as any of them has a member, then SIGKILL.
QByteArray guardScript()
{
    return QByteArrayLiteral("exec >/dev/null 2>&1\n"
                             "PATH=/usr/bin:/bin\n"
                             "trap '' HUP INT QUIT TSTP TTIN TTOU\n"
                             "cd /\n"
                             "groups=' '\n"
                             "while read -r entry; do\n"
                             "  case $entry in\n"
                             "  +*) groups=\"$groups${entry#+} \" ;;\n"
                             "  -*) id=${entry#-}\n"
                             "      case $groups in *\" $id \"*) groups=\"${groups%%\" $id \"*} ${groups#*\" $id \"}\" ;; esac ;;\n"
                             "  esac\n"
                             "done\n"
                             "live=\n"
                             "for id in $groups; do\n"
                             "  kill -s TERM -- \"-$id\" && live=\"$live $id\"\n"
                             "done\n"
                             "tries=0\n"
                             "while [ -n \"$live\" ] && [ $tries -lt ")
        + QByteArray::number(terminateGraceMilliseconds / 100)
        + QByteArrayLiteral(" ]; do\n"
                            "  sleep 0.1\n"
                            "  still=\n"
                            "  for id in $live; do kill -s 0 -- \"-$id\" && still=\"$still $id\"; done\n"
                            "  live=$still\n"
                            "  tries=$((tries + 1))\n"
                            "done\n"
                            "for id in $live; do kill -s KILL -- \"-$id\"; done\n");
}

// The application's end of the guard's socket; -1 while there is no guard.
std::atomic<int> guardSocket{-1};

// Starts the guard with the other end of a new socket as its standard input, and keeps
// this end (closed on exec, so no child's program holds it). The guard gets nothing else
// of the application (its script sends its output to the null device), the signals'
// defaults, and a process group of its own, so that what the terminal sends to the
// application's group (Ctrl-C, a hang-up) leaves it to do its work.
void startGuard()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, short(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    QByteArray program("/bin/sh");
    QByteArray option("-c");
    QByteArray script = guardScript();
    QByteArray name("tessarin-guard");
    char *arguments[] = {program.data(), option.data(), script.data(), name.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return;
    }
    guardSocket.store(ends[0]);
}

// Sends "<sign><pid>" and a line feed to the guard. Never waits: a guard that does not
// read loses the message rather than stall a child's start or the GUI thread; one write
// this short is never split or mixed with another. Async-signal-safe.
void tell(int socket, char sign, long long pid)
{
    if (socket < 0 || pid <= 0)
        return;
    char digits[24];
    int count = 0;
    for (; pid > 0; pid /= 10)
        digits[count++] = char('0' + pid % 10);
    char line[32];
    int length = 0;
    line[length++] = sign;
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    while (::send(socket, line, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

#endif

// Set once the application starts to quit.
std::atomic_bool quitting{false};

void markQuitting() { quitting.store(true); }

// Runs when an application object is made: its quit, and at the latest its end, mark it.
void followQuit()
{
    QCoreApplication *application = QCoreApplication::instance();
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &markQuitting,
                     Qt::DirectConnection);
    // Post routines run before the application object waits for the global thread pool,
    // also when the application ends without its event loop.
    qAddPostRoutine(&markQuitting);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(followQuit)

bool isQuitting() { return quitting.load(); }

Plan plan()
{
#ifdef Q_OS_LINUX
    static std::once_flag started;
    std::call_once(started, startGuard);
    return {::getpid(), guardSocket.load()};
#else
    return {::getpid(), -1};
#endif
}

void bindToParent(const Plan &plan)
{
#ifdef Q_OS_LINUX
    const int savedErrno = errno;
    tell(plan.guard, '+', ::getpid());
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != plan.parent)
        ::_exit(127);
    errno = savedErrno;
#else
    Q_UNUSED(plan);
#endif
}

void released(qint64 pid)
{
#ifdef Q_OS_LINUX
    const int savedErrno = errno;
    tell(guardSocket.load(), '-', pid);
    errno = savedErrno;
#else
    Q_UNUSED(pid);
#endif
}

} // namespace tsn::ChildLifetime
