/*
 * Calls the listener straight away while the timer rests, and otherwise notes the change for the
 * timeout or flush().
 */
#include "app/runs/ChangeThrottle.h"

namespace tsn {

ChangeThrottle::ChangeThrottle(std::function<void()> listener) : m_notify(std::move(listener))
{
    m_interval.setSingleShot(true);
    m_interval.setInterval(intervalMilliseconds);
    QObject::connect(&m_interval, &QTimer::timeout, &m_interval, [this] {
        if (m_waiting)
            notify();
    });
}

void ChangeThrottle::changed()
{
    if (m_interval.isActive())
        m_waiting = true;
    else
        notify();
}

void ChangeThrottle::flush()
{
    if (m_waiting)
        notify();
}

void ChangeThrottle::notify()
{
    // Flag and timer are set before the listener runs, so a changed() from inside it waits and
    // does not recurse.
    m_waiting = false;
    m_interval.start();
    m_notify();
}

} // namespace tsn
