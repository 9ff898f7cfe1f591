/*
 * Takes TCP connections from the own machine, cuts their bytes into lines and emits an event for
 * each line that decodes. ListenerEngine is the front on its creator's thread; ListenerWorker does
 * the work on m_thread and owns the sockets. Calls reach the worker as queued invocations, and its
 * signals come back through signal-to-signal connections, queued because the two objects live on
 * different threads. An engine runs once: start() after stop() does nothing.
 */
#include "app/automation/ListenerEngine.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tsn {

// The part of the engine that lives on the listener's thread: the server, the open
// connections and their unfinished lines. Touched only on that thread.
class ListenerWorker : public QObject {
    Q_OBJECT
public:
    ListenerWorker(quint16 port, RecorderTapEvent::Clock clock) : m_port(port), m_clock(std::move(clock)) {}

    void start()
    {
        // Created here rather than in the constructor, so that the server and its sockets belong
        // to the listener's thread, where this call runs.
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &ListenerWorker::accept);
        connect(m_server, &QTcpServer::acceptError, this, [this] {
            Q_EMIT statusChanged(ListenerStatus::failed(m_server->errorString()));
        });
        if (!m_server->listen(QHostAddress::LocalHost, m_port)) {
            Q_EMIT statusChanged(ListenerStatus::failed(m_server->errorString()));
            return;
        }
        Q_EMIT statusChanged(ListenerStatus::listening());
        // With port 0 the system picks the port, so the real number is known only after listen().
        Q_EMIT bound(m_server->serverPort());
    }

    void stop()
    {
        // Works on a copy of the keys. Disconnecting comes before abort(), which emits
        // disconnected() at once and would otherwise run close() for the socket and change
        // m_buffers in mid-loop.
        const auto sockets = m_buffers.keys();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
        m_buffers.clear();
        m_connections = 0;
        // Asked before the server is deleted. After a failed listen() no idle status follows, so
        // the failure stays the last status reported.
        const bool wasListening = m_server && m_server->isListening();
        delete m_server;
        m_server = nullptr;
        Q_EMIT connectionChanged(false);
        if (wasListening)
            Q_EMIT statusChanged(ListenerStatus::idle());
    }

Q_SIGNALS:
    void eventReceived(const tsn::RecorderTapEvent &event);
    void statusChanged(const tsn::ListenerStatus &status);
    void connectionChanged(bool connected);
    void bound(quint16 port);

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            if (!ListenerEngine::acceptsPeer(socket->peerAddress())) {
                socket->abort();
                delete socket;
                continue;
            }
            // The entry must exist before read() is called below, since read() ignores sockets
            // without one.
            m_buffers.insert(socket, QByteArray());
            ++m_connections;
            Q_EMIT connectionChanged(true);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
            read(socket); // what came with the connection
        }
    }

    void read(QTcpSocket *socket)
    {
        auto buffer = m_buffers.find(socket);
        if (buffer == m_buffers.end())
            return;
        while (socket->bytesAvailable() > 0) {
            // Chunks need not end at a line: "ab\ncd" decodes "ab" and keeps "cd" until its
            // newline comes.
            buffer->append(socket->read(64 * 1024));
            qsizetype end;
            while ((end = buffer->indexOf('\n')) >= 0) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 1);
                if (std::optional<RecorderTapEvent> event = RecorderTapEvent::decode(line, now()))
                    Q_EMIT eventReceived(*event);
            }
            // Checked after the complete lines are taken out, so the unfinished rest alone counts:
            // 65536 bytes pass, 65537 close the connection. close() removes the entry behind
            // `buffer`, hence the return.
            if (buffer->size() > ListenerEngine::maximumLineLength) {
                close(socket); // a line that long is no tap
                return;
            }
        }
    }

    void close(QTcpSocket *socket)
    {
        // The entry marks a connection as open; a second call for the same socket stops here and
        // does not count it down twice.
        if (!m_buffers.remove(socket))
            return;
        socket->disconnect(this);
        socket->abort();
        // Deferred, because close() can run inside one of this socket's own signals.
        socket->deleteLater();
        m_connections = std::max(0, m_connections - 1);
        Q_EMIT connectionChanged(m_connections > 0);
    }

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    quint16 m_port;
    RecorderTapEvent::Clock m_clock;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers; // the open connections and their unfinished lines
    int m_connections = 0;
};

// The worker gets no parent: moveToThread() refuses an object that has one. The destructor deletes
// it instead.
ListenerEngine::ListenerEngine(quint16 port, RecorderTapEvent::Clock clock, QObject *parent)
    : QObject(parent), m_worker(new ListenerWorker(port, std::move(clock)))
{
    m_thread.setObjectName(QStringLiteral("tessarin.recorder.listener"));
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &ListenerWorker::eventReceived, this, &ListenerEngine::eventReceived);
    connect(m_worker, &ListenerWorker::statusChanged, this, &ListenerEngine::statusChanged);
    connect(m_worker, &ListenerWorker::connectionChanged, this, &ListenerEngine::connectionChanged);
    connect(m_worker, &ListenerWorker::bound, this, &ListenerEngine::bound);
}

ListenerEngine::~ListenerEngine()
{
    // The order matters: stop() queues the shutdown, wait() lets it finish, and the worker is
    // deleted after that. If the engine was never started, stop() and wait() return at once.
    stop();
    m_thread.wait();
    delete m_worker; // its thread has ended
}

void ListenerEngine::start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &ListenerWorker::start, Qt::QueuedConnection);
}

void ListenerEngine::stop()
{
    // m_stopped is set only once started, so a stop() before start() does not block a later one.
    if (!m_started || std::exchange(m_stopped, true))
        return;
    ListenerWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            // Both steps run in one queued call, behind the queued start(), so the event loop
            // quits only after the sockets and the server are gone.
            worker->stop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

bool ListenerEngine::acceptsPeer(const QHostAddress &peer)
{
    if (peer.isLoopback())
        return true;
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4); // also the IPv4 one in IPv6 form
    return isIpv4 && (ipv4 >> 24) == 127;
}

} // namespace tsn

#include "ListenerEngine.moc"
