/*
 * Tries mkdir first and then checks whatever is at the path, so a new and an existing folder pass
 * the same tests.
 */
#include "core/support/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tsn {

bool ensurePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat info {};
    // lstat does not follow a link.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

} // namespace tsn
