#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tsn::test {

// One request as the fake received it.
struct FakeAscRequest {
    QByteArray method;
    QString path;      // percent-decoded
    QByteArray target; // path and query exactly as sent
    QList<std::pair<QString, QString>> query; // decoded, in the order sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString tokenProblem; // why the bearer token was refused; empty when it passed

    // The first value of a query item, or a null string.
    QString queryValue(const QString &name) const;
    // The last value of a header (name compared without case), or a null array.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct FakeAscResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The connection closes after the status line and headers, before the body.
    bool dropConnection = false;

    static FakeAscResponse json(const QJsonObject &document, int status = 200);
    // The file tests/fixtures/<relativePath>; a missing fixture ends the test program.
    static FakeAscResponse fixture(const QString &relativePath, int status = 200);
    // A JSON:API errors document as App Store Connect sends it.
    static FakeAscResponse errors(int status, const QString &code, const QString &title);
    // A redirect to `location` (status 302).
    static FakeAscResponse redirect(const QString &location);
};

enum class FakeAscFailure {
    Unauthorized,    // 401
    Forbidden,       // 403
    NotFound,        // 404
    TooManyRequests, // 429
    ServerError,     // 500
    MalformedJson,   // 200 with a body that is not JSON
    DroppedConnection, // the request is read, then the connection closes without the answer's body
};

// A fake App Store Connect API on 127.0.0.1, port chosen at start, serving on its own
// threads. Every request to "/v1/…" must carry a bearer token that verifyAscToken()
// accepts with the given public key, key ID and issuer ID (else 401), and must name an
// operation, query parameters and body attributes that the published API has (else
// 400); so must the routes added (see apiProblems()). Requests are answered by the
// first injected failure or delay that applies, then by the routes, newest first;
// requests without a route get 404. Every request is recorded. Set up routes before
// the client runs; handlers run on server threads. Scenarios (an app with versions,
// screenshot sets …) are functions that add routes with fixtures from tests/fixtures/asc.
class FakeAscServer {
public:
    struct Options {
        QByteArray publicKeyPem;
        QString keyID;
        QString issuerID;
    };
    using Handler = std::function<FakeAscResponse(const FakeAscRequest &)>;

    explicit FakeAscServer(Options options);
    ~FakeAscServer(); // stops serving; delayed answers are cut short
    FakeAscServer(const FakeAscServer &) = delete;
    FakeAscServer &operator=(const FakeAscServer &) = delete;

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Answers `method` requests whose path matches `pathTemplate` ("/v1/apps/{id}").
    void on(const QByteArray &method, const QString &pathTemplate, Handler handler);
    void respond(const QByteArray &method, const QString &pathTemplate, FakeAscResponse response);
    // Makes the next `times` matching requests (every one with -1) fail or wait first.
    void fail(const QByteArray &method, const QString &pathTemplate, FakeAscFailure failure,
              int times = -1);
    void delay(const QByteArray &method, const QString &pathTemplate,
               std::chrono::milliseconds wait, int times = -1);

    QList<FakeAscRequest> requests() const;
    // The recorded requests for which `keep` is true, in the order they came.
    QList<FakeAscRequest> requests(const std::function<bool(const FakeAscRequest &)> &keep) const;
    // Whether recorded requests keep their bodies (default true); a benchmark that sends
    // hundreds of megabytes turns it off.
    void setRecordBodies(bool record);
    // Routes and requests the published API would not understand, one line each.
    QStringList apiProblems() const;
    // The routes added so far, as (method, path template).
    QList<std::pair<QByteArray, QString>> routes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tsn::test
