#pragma once
#include <QFuture>
#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace tsn {

// Waits for something without blocking the thread: runs `check` soon, then again after
// each pause of `interval`, at most `pauses` pauses, on `context`'s thread. A check
// that answers true or false ends the wait with that answer; after the last pause the
// answer is false. When `context` goes away the future is cancelled.
QFuture<bool> poll(QObject *context, std::chrono::milliseconds interval, int pauses,
                   std::function<std::optional<bool>()> check);

} // namespace tsn
