#pragma once
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace tsn {

// Tells when anything below a set of folders changes on disk: a file written in place or
// replaced by a rename, a file or subfolder added or removed, a folder created where there
// was none. The application is not the only writer of a project's files (the tool, the
// agents, the user's editor), and views follow what these others write.
//
// Each folder is watched with its subfolders down to `depth` levels (0: its own entries)
// and the files in them: a watch on a folder alone misses a file rewritten in place. A
// depth below 0 watches the folders alone: entries coming, going or renamed in them, which
// is how a folder that is renamed or unmounted is seen (its own watch does not tell). A
// folder that does not exist (yet, or any more) is watched through its nearest existing
// parent, so that it is seen when it appears. After each change the watched set is made
// anew. Bursts fold into one `changed()` about 0.3 s after their last event; a writer's
// own writes are reported too, so a listener compares what it reads with what it holds.
// GUI thread only.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMilliseconds = 300;
    // At most this many files are watched (per watcher): a folder of thousands of images
    // must not use up the system's watches; its additions and removals are still seen.
    static constexpr int maxWatchedFiles = 2000;

    explicit FolderWatcher(QObject *parent = nullptr);

    // Watches these folders from now on (replacing any earlier set); empty stops watching.
    void watch(const QStringList &folders, int depth = 1);
    const QStringList &folders() const { return m_folders; }

Q_SIGNALS:
    void changed();

private:
    void rewatch();
    void addTree(const QString &folder, int depth, QStringList &paths, int &files) const;

    QStringList m_folders;
    int m_depth = 1;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace tsn
