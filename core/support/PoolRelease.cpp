#include "core/support/PoolRelease.h"

#include <QThreadPool>

#include <thread>

namespace tsn {

void releasePool(QThreadPool *pool)
{
    if (!pool)
        return;
    pool->clear();
    if (pool->activeThreadCount() == 0) {
        delete pool;
        return;
    }
    // Deleting a pool waits for its tasks; a thread of its own does the waiting.
    std::thread([pool] { delete pool; }).detach();
}

} // namespace tsn
