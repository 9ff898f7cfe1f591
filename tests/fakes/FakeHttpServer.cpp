/*
 * Records each HTTP request that reaches a free loopback port and answers it with one preset
 * status and body. The event loop of the server's thread drives it: accept() gives every
 * connection its own buffer, parse() is retried as bytes arrive, and a complete request is stored
 * before the answer is written. respondWith() sets the answer for all later requests until it is
 * called again. Each connection serves one request and is then closed.
 */
#include "tests/fakes/FakeHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

namespace tsn::test {

namespace {

constexpr QByteArrayView headerEnd = "\r\n\r\n";

// The request at the start of `buffer` once it is complete: head and body.
std::optional<RecordedHttpRequest> parse(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf(headerEnd);
    if (end < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // here and from the header values below.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedHttpRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    const qsizetype bodyStart = end + headerEnd.size();
    // With the blank line at offset 40 and a Content-Length of 10, the body starts at 44 and 54
    // bytes are needed; at 50 the caller keeps its buffer and waits.
    if (buffer.size() < bodyStart + length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    return request;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    default:
        return status >= 500 ? "Server Error" : "Status";
    }
}

} // namespace

QByteArray RecordedHttpRequest::header(const QByteArray &name) const
{
    // The last match wins when a header is repeated; without a match the result is empty.
    QByteArray found;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found = value;
    }
    return found;
}

FakeHttpServer::FakeHttpServer() : m_server(std::make_unique<QTcpServer>())
{
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { accept(); });
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const { return m_server->serverPort(); }

QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeHttpServer::respondWith(int status, QByteArray body, QByteArray contentType)
{
    m_status = status;
    m_body = std::move(body);
    m_contentType = std::move(contentType);
}

void FakeHttpServer::accept()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            std::optional<RecordedHttpRequest> request = parse(*buffer);
            if (!request)
                return;
            buffer->clear();
            m_requests.append(std::move(*request));
            // Status 0 means no answer: the request is recorded and the connection closes without
            // a byte sent.
            if (m_status != 0) {
                QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonOf(m_status) + "\r\n";
                if (!m_body.isEmpty())
                    answer += "Content-Type: " + m_contentType + "\r\n";
                answer += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
                socket->write(answer + m_body);
            }
            // Closing waits until the written bytes have gone out, so the answer is not cut short.
            socket->disconnectFromHost();
        });
    }
}

} // namespace tsn::test
