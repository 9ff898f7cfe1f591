/*
 * Acquires a lock file in steps that each end the attempt on failure: path check, folder creation,
 * then the timed QLockFile attempt, whose error is turned into German text.
 */
#include "core/support/FileLock.h"

#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

namespace tsn {

FileLock::FileLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}

// Defined here, where QLockFile is a complete type; the header only declares it, and destroying
// m_lock releases the lock.
FileLock::~FileLock() = default;

std::unique_ptr<FileLock> FileLock::acquire(const QString &path, std::chrono::milliseconds timeout,
                                            QString *error, const QString &insideFolder)
{
    const auto refuse = [&](const QString &reason) -> std::unique_ptr<FileLock> {
        if (error)
            *error = QStringLiteral("Sperre „%1“ ließ sich nicht setzen: %2")
                         .arg(QDir::toNativeSeparators(path), reason);
        return nullptr;
    };
    QString reason;
    // createFolder() below checks only the parent folder, so the lock file's own path is checked
    // here first.
    if (!insideFolder.isEmpty() && !isInsideFolder(path, insideFolder))
        return refuse(outsideFolderReason(insideFolder));
    if (!createFolder(QFileInfo(path).absolutePath(), &reason, insideFolder))
        return refuse(reason);
    auto lock = std::make_unique<QLockFile>(path);
    // Creating a missing folder can leave ENOENT behind even on success; without the reset it
    // could be reported as the lock's failure.
    errno = 0;
    if (lock->tryLock(int(timeout.count())))
        return std::unique_ptr<FileLock>(new FileLock(std::move(lock)));
    // QLockFile keeps no reason of its own; the system's is still in errno (a full disk
    // shows as a failed write of the lock file's contents).
    const int systemError = errno;
    switch (lock->error()) {
    case QLockFile::LockFailedError:
        return refuse(QStringLiteral("ein anderer Vorgang hält sie noch; bitte gleich noch einmal versuchen"));
    case QLockFile::PermissionError:
        // EROFS keeps its own text; every other errno here reads as missing permission.
        return refuse(systemErrorText(systemError == EROFS ? EROFS : EACCES));
    default:
        return refuse(systemError != 0 ? systemErrorText(systemError) : QStringLiteral("unbekannter Fehler"));
    }
}

} // namespace tsn
