#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace tsn {

// Hands a future's result to `receiver` on its thread, or drops it when the receiver
// is gone first. The watcher is the receiver's child, so destroying the receiver
// detaches it from the future; QFuture::then(context, …) instead asserts the context
// is still alive when the work finishes, which a closed window need not be.
template <typename T, typename Fn>
void onResult(const QFuture<T> &future, QObject *receiver, Fn &&fn)
{
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, fn = std::forward<Fn>(fn)]() mutable {
                         watcher->deleteLater();
                         if (watcher->future().isCanceled() && watcher->future().resultCount() == 0)
                             return;
                         fn(watcher->future().result());
                     });
    watcher->setFuture(future);
}

} // namespace tsn
