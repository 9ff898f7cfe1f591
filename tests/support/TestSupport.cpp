#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <sys/stat.h>

namespace tsn::test {

QString sharedDir() { return QDir::cleanPath(QStringLiteral(TSN_SHARED_DIR)); }
QString sharedFixtures() { return sharedDir() + QStringLiteral("/fixtures"); }
QString sourceDir() { return QStringLiteral(TSN_SOURCE_DIR); }
QString testFixtures() { return QStringLiteral(TSN_SOURCE_DIR "/tests/fixtures"); }
QString stubsDir() { return QStringLiteral(TSN_SOURCE_DIR "/tests/stubs"); }
QString buildDir() { return QStringLiteral(TSN_BINARY_DIR); }
QString enospcShim() { return buildDir() + QStringLiteral("/tests/support/libtsn-enospc.so"); }

void prependToPath(const QString &dir)
{
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir) + (old.isEmpty() ? QByteArray() : ":" + old));
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

int fileMode(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace tsn::test
