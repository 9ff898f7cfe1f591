/*
 * Gives tests their folders, sorted listings of file trees, small file reads and a changed process
 * environment. The folders rest on paths fixed at compile time, and the source walk starts from
 * one of them. Most reading helpers answer a failure with a value the caller can compare, such as
 * -1 or an empty object, while the source walk fails the running test. prependToPath and
 * useFreshHome change the environment of the whole process, and nothing here puts it back.
 */
#include "tests/support/TestSupport.h"

#include "core/support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>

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
    // With PATH unset or empty no ":" is added, because an empty entry in PATH means the current
    // folder.
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir) + (old.isEmpty() ? QByteArray() : ":" + old));
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator gives no fixed order, so without the sort two equal trees could compare as
    // different.
    files.sort();
    return files;
}

QStringList entriesBelow(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so the second test keeps a link to a folder from being listed
        // with "/".
        entries.append(QDir(root).relativeFilePath(path) + (info.isDir() && !info.isSymLink() ? "/" : ""));
    }
    entries.sort();
    return entries;
}

int forEachSourceLine(const QStringList &topFolders,
                      const std::function<void(const QString &file, int number, const QString &line)> &visit)
{
    const QString root = sourceDir();
    QStringList files;
    for (const QString &top : topFolders) {
        QDirIterator it(root + u'/' + top, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(root.size() + 1));
    }
    files.sort();
    for (const QString &file : std::as_const(files)) {
        QFile source(root + u'/' + file);
        if (!source.open(QIODevice::ReadOnly)) {
            // qFail records the failure but does not leave this function, so the return ends the
            // walk. The result is 0 even when earlier files were already visited.
            QTest::qFail(qPrintable(QStringLiteral("cannot read ") + file), __FILE__, __LINE__);
            return 0;
        }
        int number = 0;
        while (!source.atEnd())
            visit(file, ++number, QString::fromUtf8(source.readLine()));
    }
    return int(files.size());
}

int fileMode(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits: 0100644 becomes 0644.
    return int(info.st_mode & 07777);
}

bool useFreshHome(const QString &home)
{
    const QDir folder(home);
    for (const char *name : {"config", "cache", "tmp"}) {
        if (!folder.mkpath(QString::fromLatin1(name)))
            return false;
    }
    // The variables change only after all three folders exist, so a failed call leaves the
    // environment as it was.
    qputenv("HOME", QFile::encodeName(folder.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("cache"))));
    qputenv("TMPDIR", QFile::encodeName(folder.filePath(QStringLiteral("tmp"))));
    return true;
}

QByteArray fileContents(const QString &path)
{
    return readFile(path).value_or(QByteArray("<missing>"));
}

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace tsn::test
