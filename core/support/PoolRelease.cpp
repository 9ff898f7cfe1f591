#include "core/support/PoolRelease.h"

#include <QThreadPool>

#include <thread>

namespace tsn {

void releasePool(QThreadPool *pool)
{
    if (!pool)
        return;
    // Queued tasks are not taken off the queue: a mapped computation's engine is such a
    // task, and one removed before it runs never frees itself. The owner has cancelled
    // what it no longer wants; a cancelled engine ends as soon as it starts.
    if (pool->waitForDone(0)) {
        delete pool;
        return;
    }
    // Deleting a pool waits for its tasks; a thread of its own does the waiting.
    std::thread([pool] { delete pool; }).detach();
}

} // namespace tsn
