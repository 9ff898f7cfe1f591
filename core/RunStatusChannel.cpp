/*
 * Keeps one JSON file per run in a folder that is worked out anew on each call, from an
 * environment variable or the home folder. Writing makes the folder first and then replaces the
 * record's file; listing reads each file back and skips what does not decode. Cleaning up is built
 * on listing and removing. The record's id gives the file name, so writing the same id again
 * replaces the earlier state.
 */
#include "core/RunStatusChannel.h"

#include "core/support/Files.h"
#include "core/support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tsn::RunStatusChannel {

QString directory()
{
    const QString fromEnvironment = qEnvironmentVariable("TESSARIN_RUNS_DIR");
    // A relative value is resolved against the current working directory, so changing that
    // directory moves the channel.
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(fromEnvironment));
    return QDir::homePath() + QStringLiteral("/.tessarin/runs");
}

bool ensureDirectory()
{
    const QString target = directory();
    if (QFileInfo(target).isDir())
        return true;
    // Walk down from the first missing folder so that every folder made here, the
    // ".tessarin" parent included, is private to the user from the start.
    QStringList missing;
    QString path = target;
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        // Prepending puts the outermost folder first, the order in which mkdir needs them.
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this stop the walk would never end.
        if (parent == path)
            break;
        path = parent;
    }
    QDir root;
    for (const QString &folder : std::as_const(missing)) {
        // mkdir also fails when another process has just made the folder, so only a path that is
        // still no folder counts as failure.
        if (!root.mkdir(folder, ownerOnlyFolderPermissions) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(target).isDir();
}

QString url(const QUuid &id) { return directory() + QLatin1Char('/') + runStatusIdString(id) + QStringLiteral(".json"); }

void write(const RunStatusRecord &record)
{
    ensureDirectory();
    const auto object = toJson(record);
    // A record that has no JSON form is not written, and an earlier file of the same id stays.
    if (!object)
        return;
    writeFileAtomically(url(record.id), jsonBytes(*object, JsonStyle::Compact), nullptr,
                        WriteOptions::inside(directory()));
}

std::optional<RunStatusRecord> read(const QString &path)
{
    const auto bytes = readFile(path, FileKind::RunRecord);
    if (!bytes)
        return std::nullopt;
    const std::optional<QJsonObject> object = jsonObject(*bytes);
    if (!object)
        return std::nullopt;
    return runStatusRecordFromJson(*object);
}

QList<RunStatusRecord> list() { return list(directory()); }

QList<RunStatusRecord> list(const QString &path)
{
    QList<RunStatusRecord> records;
    const QDir folder(path);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        // The size test leaves out a file named just ".json", which is 5 characters long and has
        // no id.
        if (!name.endsWith(QLatin1String(".json")) || name.size() <= 5)
            continue;
        // One unreadable record costs only itself; the others are still returned, in no set order.
        if (auto record = read(folder.filePath(name)))
            records.append(std::move(*record));
    }
    return records;
}

void remove(const QUuid &id) { QFile::remove(url(id)); }

void cleanupStale(double seconds)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto limit = qint64(seconds * 1000.0);
    for (const RunStatusRecord &record : list()) {
        // Ages are in milliseconds: a limit of 1.5 seconds is 1500, and a record exactly that old
        // is kept.
        if (now - record.updatedAt.toMSecsSinceEpoch() > limit)
            remove(record.id);
    }
}

} // namespace tsn::RunStatusChannel
