#pragma once

class QThreadPool;

namespace tsn {

// Ends the life of a thread pool without waiting for its tasks: the pool is deleted now
// when no task runs or waits, else by a thread of its own once they have ended (queued
// tasks still run; cancel first what is no longer wanted). For owners on the GUI thread,
// whose destructor must not wait for a task that can block (a slow or hung disk). The
// tasks must need nothing of the owner but what they copied; `pool` must not be used
// afterwards.
void releasePool(QThreadPool *pool);

} // namespace tsn
