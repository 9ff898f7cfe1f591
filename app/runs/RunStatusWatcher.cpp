/*
 * Turns folder changes into lists of run records: a change starts the timer, its timeout starts a
 * read on the worker, and the result is emitted from this object's thread.
 */
#include "app/runs/RunStatusWatcher.h"

#include "core/RunStatusChannel.h"

#include <QtConcurrentRun>

namespace tsn {

RunStatusWatcher::RunStatusWatcher(QString directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory))
{
    m_queue.setMaxThreadCount(1);
    m_pending.setSingleShot(true);
    m_pending.setInterval(debounceMilliseconds);
    connect(&m_pending, &QTimer::timeout, this, &RunStatusWatcher::readNow);
    // A record is replaced by renaming a temporary file over it, which changes the folder.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_pending.start(); });
}

// Blocks until a read in progress is done, so no worker outlives the pool.
RunStatusWatcher::~RunStatusWatcher() { m_queue.waitForDone(); }

bool RunStatusWatcher::start()
{
    if (!m_watcher.addPath(m_directory))
        return false;
    readNow();
    return true;
}

void RunStatusWatcher::readNow()
{
    // The folder is copied into the task, which therefore never touches this object.
    QtConcurrent::run(&m_queue, [directory = m_directory] { return RunStatusChannel::list(directory); })
        .then(this, [this](const QList<RunStatusRecord> &records) { Q_EMIT recordsRead(records); });
}

} // namespace tsn
