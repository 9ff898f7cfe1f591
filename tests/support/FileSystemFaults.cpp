/*
 * Makes real file system faults with Linux mounts, or fakes them for child processes where
 * mounting is refused. A full disk is built first, then filled, and processes started with its
 * environment see it either way: the kernel reports ENOSPC on a tmpfs, the preloaded library
 * otherwise. Tests of this process's own code run again in a child, which can carry that
 * environment or the prefix that drops root's privileges.
 */
#include "tests/support/FileSystemFaults.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tsn::test {

namespace {

bool mountTmpfs(const QString &folder, const QByteArray &options, unsigned long flags = 0)
{
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, options.constData()) == 0;
}

} // namespace

FullDisk::FullDisk(Kind kind, const QString &folder) : m_kind(kind), m_folder(QDir::cleanPath(folder))
{
    QDir().mkpath(m_folder);
    if (m_kind == Kind::Tmpfs) {
        m_mounted = mountTmpfs(m_folder, "size=256k,mode=0777");
        if (!m_mounted) {
            qInfo("Cannot mount a tmpfs here (%s); the full disk is faked with the preloaded library.",
                  std::strerror(errno));
            // From here on fill() and environment() take the preload path, and kind() reports it.
            m_kind = Kind::Preload;
        }
    }
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        unmount(m_folder);
}

bool FullDisk::fill()
{
    if (m_kind == Kind::Preload)
        return true;
    QFile filler(m_folder + QStringLiteral("/.filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    // Raw writes bypass QFile's buffer, so errno tells why one failed. At most 64 blocks of 4096
    // bytes fit into 256k. The filler file stays behind to hold the space.
    const QByteArray block(4096, 'x');
    const int fd = filler.handle();
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    if (errno != ENOSPC)
        return false;
    // Whatever partial page is left goes too.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    return errno == ENOSPC;
}

QProcessEnvironment FullDisk::environment(QProcessEnvironment base) const
{
    if (m_kind == Kind::Preload) {
        base.insert(QStringLiteral("LD_PRELOAD"), enospcShim());
#ifdef __SANITIZE_ADDRESS__
        // The shim comes before the sanitizer's runtime in the preload order, which the
        // runtime refuses unless told; its interceptors still see every call the shim passes on.
        const QString options = base.value(QStringLiteral("ASAN_OPTIONS"));
        // Options already set are kept: "a=1" becomes "a=1:verify_asan_link_order=0".
        base.insert(QStringLiteral("ASAN_OPTIONS"),
                    (options.isEmpty() ? QString() : options + QLatin1Char(':'))
                        + QStringLiteral("verify_asan_link_order=0"));
#endif
        // The library compares this with paths read from /proc/self/fd, which have symbolic links
        // resolved; an unresolved folder would not match.
        base.insert(QStringLiteral("TSN_ENOSPC_UNDER"), QFileInfo(m_folder).canonicalFilePath());
    }
    return base;
}

bool mountReadOnlyTmpfs(const QString &folder, const std::function<void()> &populate)
{
    if (!mountTmpfs(folder, "size=1m,mode=0777"))
        return false;
    populate();
    return mountTmpfs(folder, "size=1m", MS_REMOUNT | MS_RDONLY);
}

bool unmount(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A mount still in use refuses the plain call; MNT_DETACH takes it out of the tree at once and
    // frees it after its last use.
    return ::umount(path.constData()) == 0 || ::umount2(path.constData(), MNT_DETACH) == 0;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

QStringList unprivileged(const QStringList &command)
{
    if (!isRoot())
        return command;
    // The user id stays 0; the command loses these capabilities when setpriv executes it, as the
    // bounding set limits what root gains there.
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner")}
        + command;
}

// Gives -1 when the child cannot start, crashes or runs past 60 seconds.
int runTestChild(const QString &testFunction, QProcessEnvironment environment, const QStringList &prefix)
{
    environment.insert(QStringLiteral("TSN_TEST_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = prefix + QStringList{QCoreApplication::applicationFilePath(), testFunction};
    // The first item, the prefix's program if there is one, is run; the rest become its arguments.
    child.start(command.takeFirst(), command);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) {
        qWarning("%s", child.readAll().constData());
        return -1;
    }
    if (child.exitCode() != 0)
        qWarning("%s", child.readAll().constData());
    return child.exitCode();
}

bool isTestChild()
{
    return qEnvironmentVariableIsSet("TSN_TEST_CHILD");
}

} // namespace tsn::test
