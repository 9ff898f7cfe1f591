/*
 * Turns a process id into a text that changes when the id is taken over by a later process, read
 * from /proc on Linux and through sysctl on macOS; other systems give nothing. On Linux the boot
 * id goes in front of the tick count, because the ticks start again at each boot. A read or parse
 * that fails gives nothing, not a partial text.
 */
#include "core/support/ProcessStart.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#ifdef Q_OS_MACOS
#include <sys/types.h>
#include <sys/proc.h>
#include <sys/sysctl.h>
#endif

namespace tsn::ProcessStart {

namespace {

#ifdef Q_OS_LINUX

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(4096);
}

// Fields 3 onwards of /proc/<pid>/stat, after the command name in parentheses (which may
// itself hold blanks and parentheses).
std::optional<QList<QByteArray>> statFields(qint64 pid)
{
    const std::optional<QByteArray> stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat)
        return std::nullopt;
    // The last parenthesis ends the name: "7 (a) b) S 1" leaves "S 1", so index 0 is field 3.
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    return stat->mid(close + 1).simplified().split(' ');
}

#endif

} // namespace

std::optional<QString> of(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
#if defined(Q_OS_LINUX)
    // Field 3 is the state, field 22 the start in clock ticks since boot.
    constexpr qsizetype stateIndex = 0;
    // Index 19, so the list needs at least 20 entries.
    constexpr qsizetype startIndex = 22 - 3;
    const std::optional<QList<QByteArray>> fields = statFields(pid);
    if (!fields || fields->size() <= startIndex)
        return std::nullopt;
    const QByteArray &state = fields->at(stateIndex);
    if (state == "Z" || state == "X")
        return std::nullopt;
    bool ok = false;
    const qulonglong ticks = fields->at(startIndex).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    const std::optional<QByteArray> boot = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!boot || boot->trimmed().isEmpty())
        return std::nullopt;
    return QString::fromLatin1(boot->trimmed()) + u'/' + QString::number(ticks);
#elif defined(Q_OS_MACOS)
    int request[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, int(pid)};
    struct kinfo_proc info = {};
    size_t size = sizeof info;
    // For an unknown id sysctl can succeed and return no entry, which shows as size 0.
    if (::sysctl(request, 4, &info, &size, nullptr, 0) != 0 || size == 0 || info.kp_proc.p_pid != pid
        || info.kp_proc.p_stat == SZOMB)
        return std::nullopt;
    const struct timeval start = info.kp_proc.p_starttime;
    // Padded to six digits: 5 s and 42 µs give "5.000042", not "5.42".
    return QStringLiteral("%1.%2").arg(qint64(start.tv_sec)).arg(qint64(start.tv_usec), 6, 10, QLatin1Char('0'));
#else
    return std::nullopt;
#endif
}

} // namespace tsn::ProcessStart
