/*
 * Repeats a check on a single-shot timer and delivers the first answer, or false once the pauses
 * are used up, through a future.
 */
#include "app/automation/Polling.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace tsn {

QFuture<bool> poll(QObject *context, std::chrono::milliseconds interval, int pauses,
                   std::function<std::optional<bool>()> check)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // The timer holds the promise: when the context deletes it, the promise goes and
    // the future is cancelled.
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, promise, interval, left = pauses, check = std::move(check)]() mutable {
                         std::optional<bool> answer = check();
                         // Counted down only without an answer. With 2 pauses, `left` is 2, 1 and
                         // 0 at the three checks, and the third gives false.
                         if (!answer && left-- <= 0)
                             answer = false;
                         if (answer) {
                             promise->addResult(*answer);
                             promise->finish();
                             timer->deleteLater();
                             return;
                         }
                         // Restarted after the check has returned, so a slow check delays the next
                         // one instead of overlapping it.
                         timer->start(interval);
                     });
    timer->start(0);
    return future;
}

} // namespace tsn
