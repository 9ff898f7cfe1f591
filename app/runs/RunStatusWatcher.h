#pragma once
#include "core/RunStatusRecord.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

namespace tsn {

// Watches the runs folder and reads all its records after each burst of changes: every
// change restarts a 0.3 s wait, so one read follows the last change of a burst. Reads run
// one after the other on a worker of their own; their lists arrive on the GUI thread in
// the order read. Used by RunStatusImporter. GUI thread only.
class RunStatusWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMilliseconds = 300;

    explicit RunStatusWatcher(QString directory, QObject *parent = nullptr);
    ~RunStatusWatcher() override;

    // Watches the folder and reads it once at once. When the folder cannot be watched
    // (missing, unreadable) nothing happens at all, and false is returned.
    bool start();

Q_SIGNALS:
    // Every record of the folder, each list complete in itself.
    void recordsRead(const QList<tsn::RunStatusRecord> &records);

private:
    void readNow();

    QString m_directory;
    QFileSystemWatcher m_watcher;
    QTimer m_pending;
    QThreadPool m_queue; // one thread: reads stay in order
};

} // namespace tsn
