#pragma once

class QThreadPool;

namespace tsn {

// Ends the life of a thread pool without waiting for its running tasks: queued tasks are
// dropped at once; the pool is deleted now when no task runs, else by a thread of its own
// once the running ones have ended. For owners on the GUI thread, whose destructor must not
// wait for a task that can block (a slow or hung disk). The tasks must need nothing of the
// owner but what they copied; `pool` must not be used afterwards.
void releasePool(QThreadPool *pool);

} // namespace tsn
