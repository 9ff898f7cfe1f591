#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class QTcpServer;

namespace tsn::test {

// One request as the fake received it.
struct RecordedHttpRequest {
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // The last value of a header (name compared without case), or a null array.
    QByteArray header(const QByteArray &name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 (port chosen at start) for the shell's outbound
// requests: it records every request and answers each with the same response, one request
// per connection. It serves on the thread that created it, which must run an event loop
// (QTRY_* in the tests).
class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // The answer to every later request. Status 0: the connection is closed unanswered.
    void respondWith(int status, QByteArray body = {}, QByteArray contentType = "application/json");

    QList<RecordedHttpRequest> requests() const { return m_requests; }

private:
    void accept();

    std::unique_ptr<QTcpServer> m_server;
    QList<RecordedHttpRequest> m_requests;
    int m_status = 204;
    QByteArray m_body;
    QByteArray m_contentType;
};

} // namespace tsn::test
