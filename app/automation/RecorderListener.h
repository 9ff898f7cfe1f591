#pragma once
#include "app/automation/ListenerEngine.h"
#include "app/automation/RecorderTapEvent.h"

#include <QList>
#include <QObject>
#include <optional>

namespace tsn {

// The recorder screen's model of the tap listener: starts and stops a ListenerEngine and
// keeps what it reports (status, whether the app under test is connected, the bound
// port) and every tap received since creation, in arrival order. Notifies only real
// changes. GUI thread only.
class RecorderListener : public QObject {
    Q_OBJECT
public:
    using Status = ListenerStatus;

    // `requestedPort` 0: any free port. `clock` stamps the events (see ListenerEngine).
    explicit RecorderListener(quint16 requestedPort = 0, RecorderTapEvent::Clock clock = {}, QObject *parent = nullptr);
    ~RecorderListener() override;

    Status status() const { return m_status; }
    // Never trimmed; a stop keeps them.
    const QList<RecorderTapEvent> &events() const { return m_events; }
    bool isConnected() const { return m_connected; }
    std::optional<quint16> boundPort() const { return m_boundPort; }
    quint16 requestedPort() const { return m_requestedPort; }
    // Between start() and stop(), also when the start failed.
    bool hasEngine() const { return m_engine != nullptr; }

    // Creates and starts an engine, unless there is one.
    void start();
    // Drops the engine (closing its connections): idle, not connected, no port.
    void stop();

Q_SIGNALS:
    void statusChanged();
    // One more event at the end of events().
    void eventReceived(const tsn::RecorderTapEvent &event);
    void isConnectedChanged();
    void boundPortChanged();

private:
    void setStatus(const Status &status);
    void setConnected(bool connected);
    void setBoundPort(std::optional<quint16> port);

    quint16 m_requestedPort;
    RecorderTapEvent::Clock m_clock;
    Status m_status;
    QList<RecorderTapEvent> m_events;
    bool m_connected = false;
    std::optional<quint16> m_boundPort;
    ListenerEngine *m_engine = nullptr;
};

} // namespace tsn
