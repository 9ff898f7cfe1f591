/*
 * Relays what a ListenerEngine reports to the GUI thread and keeps the last known state of it.
 * start() creates one engine and connects it before it runs; stop() deletes it and sets the state
 * back. Each setter compares first and signals only a real change, so slots can read the getters
 * at once.
 */
#include "app/automation/RecorderListener.h"

#include "core/support/AssignIfChanged.h"

namespace tsn {

RecorderListener::RecorderListener(quint16 requestedPort, RecorderTapEvent::Clock clock, QObject *parent)
    : QObject(parent), m_requestedPort(requestedPort), m_clock(std::move(clock))
{
}

RecorderListener::~RecorderListener() { delete m_engine; }

void RecorderListener::start()
{
    if (m_engine)
        return;
    // The engine's signals arrive on this thread; once it is deleted, nothing of it
    // arrives any more.
    m_engine = new ListenerEngine(m_requestedPort, m_clock);
    // Connected before start(), so that no early report is missed. The event joins m_events before
    // the signal goes out: a slot that reads events() already finds it there.
    connect(m_engine, &ListenerEngine::eventReceived, this, [this](const RecorderTapEvent &event) {
        m_events.append(event);
        Q_EMIT eventReceived(event);
    });
    connect(m_engine, &ListenerEngine::statusChanged, this, &RecorderListener::setStatus);
    connect(m_engine, &ListenerEngine::connectionChanged, this, &RecorderListener::setConnected);
    connect(m_engine, &ListenerEngine::bound, this, [this](quint16 port) { setBoundPort(port); });
    m_engine->start();
}

void RecorderListener::stop()
{
    if (m_engine) {
        // Cut off first, so that nothing the engine emits while it is being deleted reaches the
        // setters.
        m_engine->disconnect(this);
        delete m_engine; // stops it and waits for its thread
        m_engine = nullptr;
    }
    setStatus(Status::idle());
    setConnected(false);
    setBoundPort(std::nullopt);
}

void RecorderListener::setStatus(const Status &status)
{
    if (assignIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

void RecorderListener::setConnected(bool connected)
{
    if (assignIfChanged(m_connected, connected))
        Q_EMIT isConnectedChanged();
}

void RecorderListener::setBoundPort(std::optional<quint16> port)
{
    if (assignIfChanged(m_boundPort, port))
        Q_EMIT boundPortChanged();
}

} // namespace tsn
