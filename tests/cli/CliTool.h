#pragma once
// Starts the built `tessarin` for its tests.
#include "tests/cli/ImageBytes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

namespace tsn::test {

struct CliResult {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

inline QString tessarinPath()
{
    return buildDir() + QStringLiteral("/libexec/tessarin");
}

inline CliResult runTessarin(const QStringList &args, const QString &workingDirectory = {},
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(tessarinPath(), args);
    CliResult result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.code = process.exitCode();
    return result;
}

inline QByteArray fixtureText(const QString &name)
{
    QFile file(testFixtures() + QStringLiteral("/cli/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` to `path`, creating the folders it needs.
inline bool writeFileIn(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).path()) && writeBytes(path, bytes);
}

// The whole file; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below `folder` by relative path: a file's bytes, "<dir>" for a folder. Two
// snapshots compare equal when a command neither wrote, created nor removed anything.
inline QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(folder.size() + 1);
        tree.insert(relative, it.fileInfo().isDir() ? QByteArray("<dir>") : fileBytes(path));
    }
    return tree;
}

// Runs the tool in `workingDirectory` with "@" in every argument and in `err` standing for
// `folder`, and checks that it failed with `code` and exactly `err` on standard error, wrote
// nothing to standard output and left everything below `folder` as it was.
inline void checkRefusal(const QString &folder, QStringList args, int code, QString err,
                         const QString &workingDirectory = {})
{
    for (QString &arg : args)
        arg.replace('@', folder);
    err.replace('@', folder);
    const auto before = treeSnapshot(folder);
    const CliResult result = runTessarin(args, workingDirectory);
    QCOMPARE(QString::fromUtf8(result.err), err);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, code);
    QCOMPARE(treeSnapshot(folder), before);
}

// Copies a folder tree (files and folders; links are copied as what they point to).
inline bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        const bool ok = it.fileInfo().isDir()
            ? QDir().mkpath(target)
            : QDir().mkpath(QFileInfo(target).path()) && QFile::copy(path, target);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace tsn::test
