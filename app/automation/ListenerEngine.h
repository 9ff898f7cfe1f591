#pragma once
#include "app/automation/RecorderTapEvent.h"

#include <QObject>
#include <QString>
#include <QThread>

class QHostAddress;

namespace tsn {
class ListenerWorker;

// Where the tap listener stands. Two values are equal when kind and message are.
struct ListenerStatus {
    enum class Kind { Idle, Listening, Failed };
    Kind kind = Kind::Idle;
    QString message; // why it failed; empty otherwise

    static ListenerStatus idle() { return {}; }
    static ListenerStatus listening() { return {Kind::Listening, {}}; }
    static ListenerStatus failed(const QString &message) { return {Kind::Failed, message}; }
    bool operator==(const ListenerStatus &) const = default;
};

// The receiving side of the tap protocol: a TCP server on 127.0.0.1 that runs with its
// connections on a thread of its own ("tessarin.recorder.listener"). Each connection
// sends JSON objects, one a line; every line that decodes as a RecorderTapEvent becomes
// eventReceived(), a line that does not is dropped without a word. A peer that is not
// on the loopback interface is closed at once, and so is a connection whose unfinished
// line grows beyond maximumLineLength. The object itself lives on the thread that
// creates it (the GUI thread), where its signals arrive. The listener never sends
// anything.
class ListenerEngine : public QObject {
    Q_OBJECT
public:
    // `port` 0: any free port. `clock` stamps the events (on the listener's thread); by
    // default the current time in UTC.
    explicit ListenerEngine(quint16 port, RecorderTapEvent::Clock clock = {}, QObject *parent = nullptr);
    // Stops as stop() does and waits for the listener's thread to end.
    ~ListenerEngine() override;

    static constexpr qsizetype maximumLineLength = 64 * 1024;

    // Binds and listens; the outcome comes as statusChanged() (listening, then bound(),
    // or failed with the system's description). Once only.
    void start();
    // Closes the server and every open connection (an unfinished line is lost), then
    // reports connectionChanged(false) and the idle status; nothing comes after.
    void stop();

    // Whether a connection from `peer` is taken: loopback addresses only, IPv4 ones in
    // IPv6 form included.
    static bool acceptsPeer(const QHostAddress &peer);

Q_SIGNALS:
    void eventReceived(const tsn::RecorderTapEvent &event);
    void statusChanged(const tsn::ListenerStatus &status);
    // Whether any connection is open.
    void connectionChanged(bool connected);
    void bound(quint16 port);

private:
    QThread m_thread;
    ListenerWorker *m_worker;
    bool m_started = false;
    bool m_stopped = false;
};

} // namespace tsn

Q_DECLARE_METATYPE(tsn::ListenerStatus)
