#pragma once
#include <QTimer>
#include <functional>

namespace tsn {

// Passes a burst of changes on at a bounded rate: the first change after a quiet spell
// at once, those within the following interval together at its end. A child that prints
// fast changes a model once per read of its pipe; whoever shows the model then does its
// work a few times a second rather than hundreds. Lives on a thread with an event loop;
// `listener` runs there.
class ChangeThrottle {
public:
    // Changes pass on at most once per this many milliseconds: ten times a second is as
    // fast as anyone follows a log, and each pass lays out a screenful of lines anew.
    static constexpr int intervalMilliseconds = 100;

    explicit ChangeThrottle(std::function<void()> listener);

    // Notifies at once, or at the end of the running interval.
    void changed();
    // Notifies at once of a change still waiting (before the state changes for good:
    // its listeners see the last change first); nothing when none waits.
    void flush();
    bool isWaiting() const { return m_waiting; }

private:
    void notify();

    std::function<void()> m_notify;
    QTimer m_interval; // runs for one interval after a notification
    bool m_waiting = false;
};

} // namespace tsn
