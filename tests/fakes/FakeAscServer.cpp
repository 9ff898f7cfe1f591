/*
 * Turns each HTTP request into a FakeAscRequest, lets answer() choose the reply, records the
 * request and sends the reply. The library gets one catch-all handler, so the matching of paths to
 * routes happens here. A request passes the stages in a fixed order: injection taken, delay, token
 * check, API check, injected failure, route handler. Routes, injections, recorded requests and
 * problems are shared between the test and the server threads under one mutex, which is free again
 * while a handler runs.
 */
#include "tests/fakes/FakeAscServer.h"

#include "core/support/Files.h"
#include "tests/fakes/AscApiReference.h"
#include "tests/fakes/JwtVerifier.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <httplib.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tsn::test {

namespace {

// The size is passed along, so zero bytes inside a body survive; image data would otherwise end at
// the first one. toStd() does the same the other way.
QByteArray toBytes(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }

std::string toStd(const QByteArray &bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

// Cuts the target at the first raw question mark and decodes the two halves separately. For
// "/v1/apps?limit=5" the mark is at index 8, which gives the path "/v1/apps" and the query item
// limit = 5.
FakeAscRequest toRequest(const httplib::Request &raw)
{
    FakeAscRequest request;
    request.method = toBytes(raw.method);
    request.target = toBytes(raw.target);
    const qsizetype question = request.target.indexOf('?');
    // Decoding comes after the cut, so an encoded %3F stays a character of the path and does not
    // start a query.
    request.path = QUrl::fromPercentEncoding(request.target.left(question < 0 ? request.target.size() : question));
    if (question >= 0) {
        const QUrlQuery query(QString::fromLatin1(request.target.mid(question + 1)));
        // Full decoding turns filter%5BbundleId%5D into filter[bundleId], the form in which
        // handlers look names up. A plus sign stays a plus sign, since QUrlQuery does not read it
        // as a space.
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
            request.query.append({name, value});
    }
    for (const auto &[name, value] : raw.headers)
        request.headers.append({toBytes(name), toBytes(value)});
    request.body = toBytes(raw.body);
    return request;
}

// Serves the injected failures as well as the 401 and 404 that answer() gives by itself, so a
// client cannot tell the two apart.
FakeAscResponse failureResponse(FakeAscFailure failure)
{
    switch (failure) {
    case FakeAscFailure::Unauthorized:
        return FakeAscResponse::errors(401, QStringLiteral("NOT_AUTHORIZED"),
                                       QStringLiteral("Authentication credentials are missing or invalid."));
    case FakeAscFailure::Forbidden:
        return FakeAscResponse::errors(403, QStringLiteral("FORBIDDEN_ERROR"),
                                       QStringLiteral("This request is forbidden for security reasons"));
    case FakeAscFailure::NotFound:
        return FakeAscResponse::errors(404, QStringLiteral("NOT_FOUND"),
                                       QStringLiteral("The specified resource does not exist"));
    case FakeAscFailure::TooManyRequests:
        return FakeAscResponse::errors(429, QStringLiteral("RATE_LIMIT_EXCEEDED"),
                                       QStringLiteral("The request rate limit has been reached."));
    case FakeAscFailure::ServerError:
        return FakeAscResponse::errors(500, QStringLiteral("UNEXPECTED_ERROR"),
                                       QStringLiteral("An unexpected error occurred."));
    case FakeAscFailure::MalformedJson:
        // The document breaks off inside an object while the status says success, so only a client
        // that checks the parse result notices.
        return {200, QByteArrayLiteral("{\"data\": [{\"type\": \"apps\", \"id\": "), "application/json", {}};
    case FakeAscFailure::DroppedConnection:
        // The body must have bytes: serve() looks at the drop flag only in the content provider,
        // which it does not use for an empty body.
        return {200, QByteArrayLiteral("{}"), "application/json", {}, true};
    }
    return {};
}

} // namespace

QString FakeAscRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

QByteArray FakeAscRequest::header(const QByteArray &name) const
{
    // The loop runs to the end so that a repeated header yields its last value.
    QByteArray found;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found = value;
    }
    return found;
}

bool FakeAscRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &pair) {
        return pair.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

FakeAscResponse FakeAscResponse::json(const QJsonObject &document, int status)
{
    return {status, QJsonDocument(document).toJson(QJsonDocument::Compact), "application/json", {}};
}

FakeAscResponse FakeAscResponse::fixture(const QString &relativePath, int status)
{
    const QString path = QDir(testFixtures()).filePath(relativePath);
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        qFatal("FakeAscServer: fixture %s not found", qPrintable(path));
    return {status, *bytes, "application/json", {}};
}

FakeAscResponse FakeAscResponse::errors(int status, const QString &code, const QString &title)
{
    // The ID is a new UUID for each error, so two answers to the same fault differ in their bytes.
    // The title also serves as the detail.
    const QJsonObject error{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                            {QStringLiteral("status"), QString::number(status)},
                            {QStringLiteral("code"), code},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("detail"), title}};
    return json(QJsonObject{{QStringLiteral("errors"), QJsonArray{error}}}, status);
}

FakeAscResponse FakeAscResponse::redirect(const QString &location)
{
    return {302, {}, "text/plain", {{"Location", location.toUtf8()}}};
}

// The state behind the server. The options and the port are set before the constructor returns and
// only read afterwards; what follows the mutex is changed by both the test and the server threads,
// so it is touched under the lock.
struct FakeAscServer::Impl {
    struct Route {
        QByteArray method;
        QString pathTemplate;
        Handler handler;
    };
    struct Injection {
        QByteArray method;
        QString pathTemplate;
        // Empty for a pure delay: the request then goes on to its route after the wait.
        std::optional<FakeAscFailure> failure;
        std::chrono::milliseconds wait{0};
        // How many requests it still applies to: -1 means without end, 0 means used up. With 2,
        // two matching requests count it down to 0 and the third passes it by.
        int remaining = -1;
    };

    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    // Wakes delayed answers when the server is being destroyed; `stopping` is the condition they
    // check.
    std::condition_variable stopped;
    bool stopping = false;
    bool recordBodies = true;
    QList<Route> routes;
    QList<Injection> injections;
    QList<FakeAscRequest> requests;
    QStringList apiProblems;

    // The first injection for the request, used up by one; nothing when none applies.
    std::optional<Injection> takeInjection(const FakeAscRequest &request)
    {
        // Injections are tried in the order they were added and only one applies to a request. A
        // delay followed by a failure for the same route therefore gives delays until the delay is
        // used up, then failures.
        for (Injection &injection : injections) {
            if (injection.remaining == 0 || injection.method != request.method
                || !pathMatchesTemplate(request.path, injection.pathTemplate))
                continue;
            if (injection.remaining > 0)
                --injection.remaining;
            // Returned as a copy, so the caller can use it after the lock is released, even if the
            // list grows meanwhile.
            return injection;
        }
        return std::nullopt;
    }

    // Picks the reply for one request and fills in its tokenProblem. The injection is taken first,
    // so a request that is then refused for its token or its form has still used up one of the
    // counted times.
    FakeAscResponse answer(FakeAscRequest &request)
    {
        std::optional<Injection> injection;
        {
            std::lock_guard lock(mutex);
            injection = takeInjection(request);
        }
        if (injection && injection->wait.count() > 0) {
            std::unique_lock lock(mutex);
            // The wait releases the mutex, so other requests go on meanwhile. The predicate ends
            // it at once if shutdown began before the wait, and keeps a spurious wakeup from
            // cutting it short.
            stopped.wait_for(lock, injection->wait, [this] { return stopping; });
        }
        // Other paths, such as the upload and image addresses of the store, need neither a token
        // nor an entry in the API reference.
        const bool isApi = request.path.startsWith(QLatin1String("/v1/"))
            || request.path == QLatin1String("/v1");
        if (isApi) {
            const QByteArray authorization = request.header("Authorization");
            if (!authorization.startsWith("Bearer ")) {
                request.tokenProblem = QStringLiteral("no bearer token");
            } else {
                // mid(7) drops the seven characters of "Bearer ", leaving the bare token.
                request.tokenProblem = verifyAscToken(QString::fromLatin1(authorization.mid(7)),
                                                      options.publicKeyPem, options.keyID,
                                                      options.issuerID,
                                                      QDateTime::currentSecsSinceEpoch())
                                           .problem;
            }
            if (!request.tokenProblem.isEmpty())
                return failureResponse(FakeAscFailure::Unauthorized);
            // The check is skipped when there is no shared reference.
            if (const AscApiReference *reference = AscApiReference::shared()) {
                const QStringList problems = reference->requestProblems(
                    request.method, request.path, request.query, request.body);
                if (!problems.isEmpty()) {
                    // Noted as well as answered with 400, so the test can still fail on it when
                    // the client swallows the error.
                    std::lock_guard lock(mutex);
                    apiProblems += problems;
                    return FakeAscResponse::errors(400, QStringLiteral("PARAMETER_ERROR.INVALID"),
                                                   problems.join(QLatin1String("; ")));
                }
            }
        }
        // Comes after the checks, so an injected failure does not hide a bad token or a malformed
        // request.
        if (injection && injection->failure)
            return failureResponse(*injection->failure);
        // The handler is copied out under the lock and called without it. It may then use the
        // server's own methods, which lock the same non-recursive mutex, and a slow one does not
        // block the others.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Searched from the newest route back, so a test can override one route of a scenario
            // by adding its own afterwards.
            for (auto route = routes.crbegin(); route != routes.crend(); ++route) {
                if (route->method == request.method
                    && pathMatchesTemplate(request.path, route->pathTemplate)) {
                    handler = route->handler;
                    break;
                }
            }
        }
        if (!handler)
            return failureResponse(FakeAscFailure::NotFound);
        return handler(request);
    }

    // Records the request after answer(), so the entry carries its tokenProblem, but before the
    // reply is sent, so a client that has its answer finds the request in requests().
    void serve(const httplib::Request &raw, httplib::Response &out)
    {
        FakeAscRequest request = toRequest(raw);
        const FakeAscResponse response = answer(request);
        {
            std::lock_guard lock(mutex);
            // Dropped only now, since the handler has needed the full body.
            if (!recordBodies)
                request.body.clear();
            requests.append(request);
        }
        out.status = response.status;
        for (const auto &[name, value] : response.headers)
            out.set_header(toStd(name), toStd(value));
        // Answers leave as they are. Given as a body, a JSON answer would be compressed
        // whenever the client accepts it, and the library compresses each one with
        // Brotli at its highest quality: several million instructions for an answer of a
        // few hundred bytes, so that the fake, not the client, would set the pace of
        // every call. A provider of known length is sent uncompressed.
        if (response.body.isEmpty()) {
            out.set_content(std::string(), toStd(response.contentType));
            return;
        }
        // Shared with the provider, which runs after this function has returned and the response
        // object is gone.
        auto body = std::make_shared<const std::string>(toStd(response.body));
        // A provider that gives up closes the connection once the headers are out.
        out.set_content_provider(
            body->size(), toStd(response.contentType),
            [body, drop = response.dropConnection](size_t offset, size_t length, httplib::DataSink &sink) {
                return !drop && sink.write(body->data() + offset, length);
            });
    }
};

// Returns only when the server is listening, so baseUrl() can be used at once. The handlers are
// set before the listening thread starts.
FakeAscServer::FakeAscServer(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    // The raw pointer stays valid because the Impl sits on the heap and the destructor joins the
    // thread before freeing it.
    const auto handler = [impl = d.get()](const httplib::Request &request,
                                          httplib::Response &response) {
        impl->serve(request, response);
    };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Patch(".*", handler);
    d->server.Delete(".*", handler);
    // A client that keeps its connection open must not hold up the shutdown for long.
    d->server.set_keep_alive_timeout(1);
    // Headers and body leave in separate writes; without this every answer waits for the
    // client's delayed acknowledgement (about 40 ms).
    d->server.set_tcp_nodelay(true);
    // Binding here and not on the thread makes the port known before the constructor returns.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        qFatal("FakeAscServer: could not bind a loopback port");
    d->thread = std::thread([impl = d.get()] { impl->server.listen_after_bind(); });
    // stop() does nothing before the server runs, so a fake stopped at once would never end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->server.is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            qFatal("FakeAscServer: the server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The order matters: delayed answers are woken first, then listening ends, then the thread is
// joined. Without the wakeup the join would last as long as the longest delay still running.
FakeAscServer::~FakeAscServer()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    d->thread.join();
}

QString FakeAscServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

void FakeAscServer::on(const QByteArray &method, const QString &pathTemplate, Handler handler)
{
    std::lock_guard lock(d->mutex);
    // A route the published API does not have is reported even if no request uses it.
    const AscApiReference *reference = AscApiReference::shared();
    // Templates outside "/v1/" are not looked up. An unknown operation is only noted; the route is
    // added all the same.
    if (reference && pathTemplate.startsWith(QLatin1String("/v1/"))
        && !reference->operation(method, pathTemplate))
        d->apiProblems.append(QStringLiteral("route %1 %2: no such operation")
                                  .arg(QString::fromLatin1(method), pathTemplate));
    d->routes.append({method, pathTemplate, std::move(handler)});
}

void FakeAscServer::respond(const QByteArray &method, const QString &pathTemplate,
                            FakeAscResponse response)
{
    // The response is captured by value, so each matching request gets the same one.
    on(method, pathTemplate, [response](const FakeAscRequest &) { return response; });
}

void FakeAscServer::fail(const QByteArray &method, const QString &pathTemplate,
                         FakeAscFailure failure, int times)
{
    std::lock_guard lock(d->mutex);
    d->injections.append({method, pathTemplate, failure, std::chrono::milliseconds(0), times});
}

void FakeAscServer::delay(const QByteArray &method, const QString &pathTemplate,
                          std::chrono::milliseconds wait, int times)
{
    std::lock_guard lock(d->mutex);
    d->injections.append({method, pathTemplate, std::nullopt, wait, times});
}

QList<FakeAscRequest> FakeAscServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<FakeAscRequest> FakeAscServer::requests(const std::function<bool(const FakeAscRequest &)> &keep) const
{
    QList<FakeAscRequest> kept;
    // Works on a copy of the list, so `keep` runs without the lock and may call the server itself.
    for (const FakeAscRequest &request : requests()) {
        if (keep(request))
            kept.append(request);
    }
    return kept;
}

void FakeAscServer::setRecordBodies(bool record)
{
    std::lock_guard lock(d->mutex);
    // Takes effect for requests recorded from now on; earlier ones keep the bodies they have.
    d->recordBodies = record;
}

QStringList FakeAscServer::apiProblems() const
{
    std::lock_guard lock(d->mutex);
    return d->apiProblems;
}

QList<std::pair<QByteArray, QString>> FakeAscServer::routes() const
{
    std::lock_guard lock(d->mutex);
    QList<std::pair<QByteArray, QString>> result;
    for (const Impl::Route &route : d->routes)
        result.append({route.method, route.pathTemplate});
    return result;
}

} // namespace tsn::test
