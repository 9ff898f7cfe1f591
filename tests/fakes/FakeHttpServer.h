#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of clients that fetch or post a document:
// each request (with its body) is answered by a handler with a status and a body, at once
// or after a delay, or left unanswered (for time-outs), or with a body that never ends. It serves on the thread that
// created it, from its event loop, so a test that waits for an answer also proves that
// the client did not block that thread.
// Header-only: tests include it without linking anything else.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace tsn::test {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body; // as many bytes as Content-Length says; empty without it
};

struct FakeHttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool answer = true; // false: the request stays unanswered until the client gives up
    std::chrono::milliseconds delay{0}; // how long the answer is held back
    QList<std::pair<QByteArray, QByteArray>> headers = {}; // sent besides the usual ones
    // Not empty: in place of the body, this chunk again and again, one every
    // `chunkInterval`, without end (chunked encoding) until the client goes away.
    QByteArray endlessChunk = {};
    std::chrono::milliseconds chunkInterval{0};

    static FakeHttpResponse silence() { return {0, {}, {}, false}; }
    static FakeHttpResponse endless(QByteArray chunk, std::chrono::milliseconds interval = {})
    {
        FakeHttpResponse response;
        response.endlessChunk = std::move(chunk);
        response.chunkInterval = interval;
        return response;
    }
    static FakeHttpResponse redirect(int status, const QByteArray &location)
    {
        FakeHttpResponse response{status, {}, "text/plain"};
        response.headers.append({"Location", location});
        return response;
    }
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &)>;

    explicit FakeHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptAll(); });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("FakeHttpServer: cannot listen on 127.0.0.1");
    }

    // "http://127.0.0.1:<port>"
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    const QList<FakeHttpRequest> &requests() const { return m_requests; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // The head ends at the blank line; a body follows when Content-Length says so.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                FakeHttpRequest request = parse(buffer->left(end));
                const qsizetype length = contentLength(request);
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                m_requests.append(request);
                respond(socket, m_handler(request));
            });
        }
    }

    static FakeHttpRequest parse(const QByteArray &head)
    {
        FakeHttpRequest request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        return request;
    }

    static qsizetype contentLength(const FakeHttpRequest &request)
    {
        for (const auto &[name, value] : request.headers) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                return value.toLongLong();
        }
        return 0;
    }

    static void respond(QTcpSocket *socket, const FakeHttpResponse &response)
    {
        if (!response.answer)
            return;
        if (response.delay.count() > 0) {
            // The socket is the timer's context: a client that gave up meanwhile gets nothing.
            FakeHttpResponse now = response;
            now.delay = {};
            QTimer::singleShot(response.delay, socket, [socket, now] { respond(socket, now); });
            return;
        }
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + " Fake\r\n";
        for (const auto &[name, value] : response.headers)
            bytes += name + ": " + value + "\r\n";
        if (!response.endlessChunk.isEmpty()) {
            socket->write(bytes + "Content-Type: " + response.contentType
                          + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            const QByteArray chunk = QByteArray::number(response.endlessChunk.size(), 16) + "\r\n"
                + response.endlessChunk + "\r\n";
            auto *pump = new QTimer(socket);
            QObject::connect(pump, &QTimer::timeout, socket, [socket, chunk] {
                // Only as fast as the client takes it: the fake itself stays small.
                if (socket->bytesToWrite() < 1024 * 1024)
                    socket->write(chunk);
            });
            pump->start(response.chunkInterval);
            return;
        }
        // 204 and 304 carry no body.
        const bool bodiless = response.status == 204 || response.status == 304;
        if (!bodiless) {
            bytes += "Content-Type: " + response.contentType + "\r\n";
            bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        bytes += "Connection: close\r\n\r\n";
        if (!bodiless)
            bytes += response.body;
        socket->write(bytes);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<FakeHttpRequest> m_requests;
};

} // namespace tsn::test
