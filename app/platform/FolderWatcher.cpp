/*
 * Turns raw file system events into one delayed signal. Each event restarts a single timer; when
 * it runs out, the watched paths are worked out afresh from the stored folders and depth, and only
 * then are listeners told. The update compares wanted with current paths, so watches that stay are
 * not touched.
 */
#include "app/platform/FolderWatcher.h"

#include <QDir>
#include <QFileInfo>

namespace tsn {

FolderWatcher::FolderWatcher(QObject *parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Done before the signal, so that a write made while listeners read is already covered by
        // the new watches.
        rewatch();
        Q_EMIT changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
}

void FolderWatcher::watch(const QStringList &folders, int depth)
{
    m_folders = folders;
    m_depth = depth;
    // Drops a pending signal that belongs to the earlier set.
    m_settle.stop();
    rewatch();
}

void FolderWatcher::addTree(const QString &folder, int depth, QStringList &paths, int &files) const
{
    paths.append(folder);
    if (depth < 0)
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // With depth 1, subfolders and their files are added, but not the folders inside
            // those. Symbolic links are not followed, which keeps link loops out.
            if (depth > 0 && !entry.isSymLink())
                addTree(entry.filePath(), depth - 1, paths, files);
        } else if (files < maxWatchedFiles) {
            paths.append(entry.filePath());
            ++files;
        }
    }
}

void FolderWatcher::rewatch()
{
    QStringList wanted;
    // One count for all folders together, so earlier folders use up the limit first.
    int files = 0;
    for (const QString &folder : std::as_const(m_folders)) {
        if (QFileInfo(folder).isDir()) {
            addTree(folder, m_depth, wanted, files);
            continue;
        }
        // Watched through the nearest folder that exists, which changes when it appears.
        QString parent = QFileInfo(folder).absolutePath();
        // If only /a exists of /a/b/c, this climbs from /a/b to /a; the root ends the climb.
        while (!QFileInfo(parent).isDir() && parent != QDir::rootPath())
            parent = QFileInfo(parent).absolutePath();
        wanted.append(parent);
    }
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    QStringList stale;
    for (const QStringList &list : {m_watcher.files(), m_watcher.directories()}) {
        for (const QString &path : list) {
            if (!wantedSet.contains(path))
                stale.append(path);
        }
    }
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    // Read again after the removal. The watcher drops files that were deleted or replaced, so such
    // a path is missing here and gets a new watch below.
    QSet<QString> have;
    for (const QStringList &list : {m_watcher.files(), m_watcher.directories()})
        have.unite(QSet<QString>(list.cbegin(), list.cend()));
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (!have.contains(path))
            added.append(path);
    }
    // A path that cannot be watched (gone in between, no permission) is simply not watched.
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

} // namespace tsn
