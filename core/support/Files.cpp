#include "core/support/Files.h"
#include "core/support/FileBuffer.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tsn {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool setError(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

bool setSystemError(QString *error, int errorNumber)
{
    return setError(error, systemErrorText(errorNumber));
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" Bytes");
}

QString tooLargeReason(FileKind kind)
{
    return QStringLiteral("zu groß, mehr als %1").arg(sizeText(maxFileBytes(kind)));
}

const QString notRegularReason = QStringLiteral("keine normale Datei");

bool isMissing(int errorNumber)
{
    return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

// What a kind may be besides a regular file.
bool isAcceptedType(mode_t mode, FileKind kind)
{
    if (S_ISREG(mode))
        return true;
    return kind == FileKind::Input && (S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode));
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

// An absolute, cleaned path with every link resolved: the longest part that exists is
// made canonical (".." taken physically, after the links before it) and the rest appended
// as written. With `followLast`, links at the last component are followed first (up to the
// kernel's own limit of 40).
QString resolvedPath(const QString &path, bool followLast)
{
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);
    if (followLast) {
        QFileInfo info(current);
        for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) {
            current = QDir::cleanPath(info.symLinkTarget());
            info.setFile(current);
        }
    }
    if (current == QLatin1String("/"))
        return current;
    QString existing = parentOf(current);
    QStringList rest{lastPathComponent(current)};
    QString canonical = QFileInfo(existing).canonicalFilePath();
    while (canonical.isEmpty() && existing != QLatin1String("/")) {
        rest.prepend(lastPathComponent(existing));
        existing = parentOf(existing);
        canonical = QFileInfo(existing).canonicalFilePath();
    }
    if (canonical.isEmpty())
        canonical = existing;
    return QDir::cleanPath(joined(canonical, rest.join(QLatin1Char('/'))));
}

bool isWithin(const QString &resolved, const QString &root)
{
    if (root == QLatin1String("/"))
        return true;
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

// Writes all of `bytes` to `fd`, however the kernel splits it; false with errno set.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Whether the anchor of a write is there as a folder; false with the reason otherwise.
bool isAnchorThere(const QString &folder, QString *error)
{
    struct stat info;
    if (::stat(native(folder).constData(), &info) != 0)
        return isMissing(errno) ? setError(error, anchorGoneReason()) : setSystemError(error, errno);
    if (!S_ISDIR(info.st_mode))
        return setSystemError(error, ENOTDIR);
    return true;
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto &[permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

} // namespace

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Kein Speicherplatz mehr frei");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung");
    case EROFS:
        return QStringLiteral("Das Dateisystem ist schreibgeschützt");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht gefunden");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang");
    case ELOOP:
        return QStringLiteral("Zu viele Verknüpfungen hintereinander");
    case EFBIG:
        return QStringLiteral("Die Datei wird zu groß");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EEXIST:
        return QStringLiteral("Der Name ist schon vergeben");
    default:
        return QStringLiteral("Systemfehler %1 (%2)")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

std::optional<ReadableFile> ReadableFile::open(const QString &path, FileKind kind, QString *error, bool *missing)
{
    return openAt(AT_FDCWD, native(path).constData(), kind, error, missing);
}

std::optional<ReadableFile> ReadableFile::openAt(int folderHandle, const char *name, FileKind kind, QString *error,
                                                 bool *missing, bool listedAsFile)
{
    if (missing)
        *missing = false;
    const auto failed = [&](int errorNumber) -> std::optional<ReadableFile> {
        if (missing)
            *missing = isMissing(errorNumber);
        setSystemError(error, errorNumber);
        return std::nullopt;
    };
    const auto refused = [&](const QString &reason) -> std::optional<ReadableFile> {
        setError(error, reason);
        return std::nullopt;
    };
    // Looked at before opening: opening a FIFO waits for a writer, and opening a device may
    // do anything the device does. A listed regular file was looked at by the listing;
    // should the entry have become a link since, it is not followed, and opened without
    // blocking, a FIFO or folder in its place fails the reads.
    struct stat before;
    if (!listedAsFile) {
        if (::fstatat(folderHandle, name, &before, 0) != 0)
            return failed(errno);
        if (!isAcceptedType(before.st_mode, kind))
            return refused(S_ISDIR(before.st_mode) ? systemErrorText(EISDIR) : notRegularReason);
        if (S_ISREG(before.st_mode) && before.st_size > maxFileBytes(kind))
            return refused(tooLargeReason(kind));
    }

    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY
        | (listedAsFile ? O_NONBLOCK | O_NOFOLLOW : S_ISREG(before.st_mode) ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::openat(folderHandle, name, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed(errno);
    ReadableFile file(fd, 0, kind);
    if (listedAsFile)
        return std::optional<ReadableFile>(std::move(file));
    // The path may have been swapped between the look and the open.
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        return failed(errno);
    if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino || !isAcceptedType(opened.st_mode, kind))
        return refused(notRegularReason);
    if (S_ISREG(opened.st_mode)) {
        if (opened.st_size > maxFileBytes(kind))
            return refused(tooLargeReason(kind));
        file.m_size = opened.st_size;
    }
    return std::optional<ReadableFile>(std::move(file));
}

ReadableFile::ReadableFile(ReadableFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_kind(other.m_kind)
{
}

ReadableFile &ReadableFile::operator=(ReadableFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_kind = other.m_kind;
    }
    return *this;
}

ReadableFile::~ReadableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Everything of `fd` (`size` as stat gave it, 0 for pipes) up to the cap of `kind` into
// `bytes`, whose memory is reused when it holds enough.
bool readAllInto(int fd, qint64 size, FileKind kind, QByteArray &bytes, QString *error)
{
    const qint64 cap = maxFileBytes(kind);
    // One buffer of the file's size (one byte more shows growth): growing it step by step
    // would map large buffers afresh on every read. A buffer that is large enough already
    // keeps its memory.
    bytes.resize(qMax<qint64>(size + 1, 4096));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > cap)
                break;
            bytes.resize(qMin<qint64>(bytes.size() * 2, cap + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setSystemError(error, errno);
            bytes.truncate(0);
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > cap) {
        setError(error, tooLargeReason(kind));
        bytes.truncate(0);
        return false;
    }
    bytes.truncate(filled);
    return true;
}

} // namespace

std::optional<QByteArray> ReadableFile::readAll(QString *error)
{
    QByteArray bytes;
    if (!readAllInto(m_fd, m_size, m_kind, bytes, error))
        return std::nullopt;
    return bytes;
}

bool readFileInto(const QString &path, QByteArray &bytes, FileKind kind, QString *error)
{
    std::optional<ReadableFile> file = ReadableFile::open(path, kind, error);
    if (!file) {
        bytes.truncate(0);
        return false;
    }
    struct stat info;
    const qint64 size = ::fstat(file->handle(), &info) == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
    return readAllInto(file->handle(), size, kind, bytes, error);
}

FileRead readFileChecked(const QString &path, FileKind kind)
{
    FileRead result;
    bool missing = false;
    std::optional<ReadableFile> file = ReadableFile::open(path, kind, &result.error, &missing);
    if (!file) {
        result.status = missing ? FileRead::Status::Missing : FileRead::Status::Failed;
        return result;
    }
    std::optional<QByteArray> bytes = file->readAll(&result.error);
    if (!bytes) {
        result.status = FileRead::Status::Failed;
        return result;
    }
    result.status = FileRead::Status::Read;
    result.bytes = std::move(*bytes);
    return result;
}

std::optional<QByteArray> readFile(const QString &path, FileKind kind, QString *error)
{
    FileRead read = readFileChecked(path, kind);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool isInsideFolder(const QString &path, const QString &folder, bool followLast)
{
    return isWithin(resolvedPath(path, followLast), resolvedPath(folder, true));
}

QString outsideFolderReason(const QString &folder)
{
    return QStringLiteral("führt über eine Verknüpfung aus „%1“ hinaus").arg(QDir::toNativeSeparators(folder));
}

std::optional<QString> writeTemporaryFile(const QString &target, const QByteArray &bytes, QString *error,
                                          std::optional<QFileDevice::Permissions> permissions)
{
    const auto failed = [error](int errorNumber) -> std::optional<QString> {
        setSystemError(error, errorNumber);
        return std::nullopt;
    };
    mode_t mode = 0666; // less the umask, applied by open()
    bool keepMode = false;
    struct stat existing;
    if (::stat(native(target).constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        keepMode = true;
    }
    if (permissions) {
        mode = modeOf(*permissions);
        keepMode = true;
    }

    QString path;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = joined(parentOf(target), QLatin1Char('.') + lastPathComponent(target)) + QStringLiteral(".tsn-")
            + QString::number(QRandomGenerator::global()->generate64(), 36);
        // With explicit permissions the file is never readable by others, not even empty.
        fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    permissions ? mode : mode_t(0666));
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return failed(errno);
    }
    if (fd < 0)
        return failed(EEXIST);

    const auto cancel = [&](int errorNumber) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(native(path).constData());
        return failed(errorNumber);
    };
    if (keepMode && ::fchmod(fd, mode) != 0)
        return cancel(errno);
    if (!writeAll(fd, bytes))
        return cancel(errno);
    // A full disk may only show when the data reaches it.
    if (::fsync(fd) != 0)
        return cancel(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return cancel(errno);
    return path;
}

namespace {

// Hidden temporary files of our own writers (".<name>.tsn-<random>") that a kill or a power
// loss left beside their target. Only those older than this are taken for left over: a
// writer in another thread or process may be between its first byte and its rename.
constexpr qint64 staleTemporarySeconds = 10 * 60;

bool isOwnTemporaryName(const char *name)
{
    if (name[0] != '.')
        return false;
    const char *marker = std::strstr(name + 1, ".tsn-");
    if (!marker || marker == name + 1)
        return false;
    const char *tail = marker + 5;
    if (!*tail)
        return false;
    for (; *tail; ++tail) {
        if (!((*tail >= '0' && *tail <= '9') || (*tail >= 'a' && *tail <= 'z')))
            return false;
    }
    return true;
}

} // namespace

void removeStaleTemporaryFiles(const QString &folder, const QDateTime &now)
{
    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return;
    const int handle = ::dirfd(dir);
    const qint64 cutoff = now.toSecsSinceEpoch() - staleTemporarySeconds;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name))
            continue;
        // Only a regular file, and the entry itself: a link of that name is not ours.
        struct stat info;
        if (::fstatat(handle, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (qint64(info.st_mtim.tv_sec) < cutoff)
            ::unlinkat(handle, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool setModificationTime(const QString &path, const QDateTime &time)
{
    if (!time.isValid())
        return false;
    const qint64 milliseconds = time.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = time_t(milliseconds / 1000);
    times[1].tv_nsec = long(milliseconds % 1000) * 1000000;
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
    return ::utimensat(AT_FDCWD, native(path).constData(), times, 0) == 0;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder; the rename has happened all the same.
    ::fsync(fd);
    ::close(fd);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, const WriteOptions &options)
{
    if (!options.insideFolder.isEmpty() && !isAnchorThere(options.insideFolder, error))
        return false;
    const QString target = resolvedPath(path, true);
    if (!options.insideFolder.isEmpty() && !isWithin(target, resolvedPath(options.insideFolder, true)))
        return setError(error, outsideFolderReason(options.insideFolder));
    const QByteArray targetName = native(target);
    struct stat existing;
    if (::stat(targetName.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return setSystemError(error, EISDIR);
        // A file its owner made read-only stays as it is.
        if (::access(targetName.constData(), W_OK) != 0)
            return setSystemError(error, errno);
    }
    const std::optional<QString> temporary = writeTemporaryFile(target, bytes, error, options.permissions);
    if (!temporary)
        return false;
    if (std::rename(native(*temporary).constData(), targetName.constData()) != 0) {
        const int renameError = errno;
        ::unlink(native(*temporary).constData());
        return setSystemError(error, renameError);
    }
    // The new name reaches the disk only with its folder: without this a power loss may
    // bring back the old file, or none.
    const QString folder = parentOf(target);
    syncFolder(folder);
    removeStaleTemporaryFiles(folder);
    return true;
}

bool createFolder(const QString &path, QString *error, const QString &insideFolder)
{
    if (!insideFolder.isEmpty() && !isAnchorThere(insideFolder, error))
        return false;
    if (!insideFolder.isEmpty() && !isInsideFolder(path, insideFolder))
        return setError(error, outsideFolderReason(insideFolder));
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QStringList missing;
    QString existing = clean;
    struct stat info;
    while (::stat(native(existing).constData(), &info) != 0) {
        if (!isMissing(errno))
            return setSystemError(error, errno);
        missing.prepend(lastPathComponent(existing));
        const QString parent = parentOf(existing);
        if (parent == existing)
            break;
        existing = parent;
    }
    if (!S_ISDIR(info.st_mode))
        return setSystemError(error, ENOTDIR);
    // The anchor may have gone since it was looked at: then the first folder that exists
    // lies above it, and creating the missing ones would make the anchor anew.
    if (!missing.isEmpty() && !insideFolder.isEmpty() && !isInsideFolder(existing, insideFolder))
        return setError(error, anchorGoneReason());
    QString current = existing;
    for (const QString &name : std::as_const(missing)) {
        current = joined(current, name);
        if (::mkdir(native(current).constData(), 0777) != 0 && errno != EEXIST)
            return setSystemError(error, errno);
    }
    if (::stat(native(clean).constData(), &info) != 0)
        return setSystemError(error, errno);
    if (!S_ISDIR(info.st_mode))
        return setSystemError(error, ENOTDIR);
    return true;
}

QString anchorGoneReason()
{
    return QStringLiteral("der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt)");
}

QString fastlaneWriteAnchor(const QString &fastlaneFolder, bool fastlaneWasThere)
{
    if (fastlaneWasThere || QFileInfo(fastlaneFolder).isDir())
        return fastlaneFolder;
    return parentOf(QDir::cleanPath(QDir::current().absoluteFilePath(fastlaneFolder)));
}

bool isProjectFolderGone(const QString &fastlaneFolder)
{
    return !QFileInfo(fastlaneWriteAnchor(fastlaneFolder)).isDir();
}

QStringList projectFolderHolders(const QString &projectFolder, const QString &fastlaneFolder)
{
    QStringList holders;
    for (const QString &folder : {projectFolder, fastlaneFolder}) {
        if (folder.isEmpty())
            continue;
        const QString holder = parentOf(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
        if (!holders.contains(holder))
            holders.append(holder);
    }
    return holders;
}

bool removeFile(const QString &path, const QString &insideFolder, QString *error)
{
    if (!insideFolder.isEmpty() && !isInsideFolder(path, insideFolder, false))
        return setError(error, outsideFolderReason(insideFolder));
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        return setSystemError(error, errno);
    return true;
}

QString setAsideNotice(const QString &path, const QString &reason, const QString &newPath)
{
    const QFileInfo file(path);
    return QStringLiteral("„%1“ in „%2“ war nicht lesbar (%3) und wurde in „%4“ umbenannt.")
        .arg(file.fileName(), file.absolutePath(), reason, QFileInfo(newPath).fileName());
}

std::optional<QString> moveAside(const QString &path, QString *error, const QDateTime &now)
{
    const QString stem =
        path + QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = native(path);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString candidate = attempt == 1 ? stem : stem + QLatin1Char('-') + QString::number(attempt);
        // Never over an earlier broken file: each one is kept.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, native(candidate).constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            setSystemError(error, errno);
            return std::nullopt;
        }
        // A file system without the no-replace rename: look, then rename.
        struct stat taken;
        if (::lstat(native(candidate).constData(), &taken) == 0)
            continue;
        if (std::rename(from.constData(), native(candidate).constData()) == 0)
            return candidate;
        setSystemError(error, errno);
        return std::nullopt;
    }
    setSystemError(error, EEXIST);
    return std::nullopt;
}

} // namespace tsn
