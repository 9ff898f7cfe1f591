#include "app/appstoreconnect/ASCTransport.h"

#include "core/support/Json.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

using namespace std::chrono_literals;

// How often a wait looks at the cancel token.
constexpr std::chrono::milliseconds cancelPoll = 25ms;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The top-level object of a JSON answer; an empty object when the top level is an array.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("Die Daten konnten nicht gelesen werden, da sie nicht das "
                                   "korrekte Format haben."));
    return document.object();
}

// Names and values percent-encoded in full: "+", "&" and "=" inside a value stay data.
QString encodeQuery(const ASCTransport::QueryItems &query)
{
    QByteArray encoded;
    for (const auto &[name, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(encoded);
}

[[noreturn]] void throwTransportError(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts the reply
        throw Error(QStringLiteral("Zeitüberschreitung bei der Anforderung."));
    case QNetworkReply::InsecureRedirectError:
        throw Error(QStringLiteral("Umleitung auf eine andere Adresse abgelehnt: ")
                    + reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    default:
        throw Error(QStringLiteral("Netzwerkfehler: ") + reply.errorString());
    }
}

// The wait a Retry-After value names: seconds, or a date; nothing when it names none.
std::optional<std::chrono::milliseconds> retryAfter(const QByteArray &value)
{
    const QString text = QString::fromLatin1(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    if (number)
        return std::chrono::seconds(std::max<qint64>(seconds, 0));
    // An HTTP date ends in "GMT", which the RFC 2822 reading takes only as an offset.
    QString date = text;
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(3) + QLatin1String("+0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(QDateTime::currentDateTimeUtc().msecsTo(at), 0));
}

} // namespace

// One request as the helpers describe it; sent anew, with a current token, on each try.
struct ASCTransport::Call {
    enum class Kind { Api, UploadSlice, Image };
    QByteArray verb;
    QUrl url;
    bool authorized = true; // carries the bearer token
    QByteArray body = {};
    HeaderPairs headers = {}; // set in order
    bool json = false;      // "Content-Type: application/json"
    CachePolicy cache = CachePolicy::Default;
    Kind kind = Kind::Api;

    bool isWrite() const { return verb != "GET"; }
};

QUrl ASCTransport::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://api.appstoreconnect.apple.com"));
}

QString ASCTransport::segment(const QString &identifier)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

ASCTransport::ASCTransport(Config config, ASCTokenSource tokens, ProgressCallback onProgress)
    : m_config(std::move(config)),
      m_tokens(std::move(tokens)),
      m_onProgress(std::move(onProgress)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
}

ASCTransport::~ASCTransport() = default;

void ASCTransport::throwIfCancelled() const
{
    if (m_config.cancel.isCancelled())
        throw Error(QStringLiteral("Die Anfrage an App Store Connect wurde abgebrochen."));
}

QUrl ASCTransport::apiUrl(const QString &path, const QueryItems &query) const
{
    QString base = m_config.baseUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + path, QUrl::StrictMode);
    if (!path.startsWith(u'/') || !url.isValid() || url.host().isEmpty())
        throw Error(QStringLiteral("Ungültige Adresse für App Store Connect: ") + base + path);
    // The token must never travel in the clear; plain http is only for loopback fakes.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https")
        && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        throw Error(QStringLiteral("Die Adresse von App Store Connect muss mit https:// "
                                   "beginnen: ")
                    + base);
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);
    return url;
}

ASCTransport::Reply ASCTransport::send(const Call &call)
{
    for (int retry = 0;; ++retry) {
        Reply reply = sendOnce(call);
        if (reply.status != 429 || retry >= m_config.rateLimitRetries)
            return reply;
        const std::chrono::milliseconds wait = retryWait(reply, retry);
        if (m_onProgress) {
            const qint64 seconds = (wait.count() + 999) / 1000;
            m_onProgress(QStringLiteral("⏳ Zu viele Anfragen an App Store Connect; neuer Versuch "
                                        "in %1 s (%2 von %3) …")
                             .arg(seconds)
                             .arg(retry + 1)
                             .arg(m_config.rateLimitRetries));
        }
        pause(wait);
    }
}

ASCTransport::Reply ASCTransport::sendOnce(const Call &call)
{
    // A write is followed by hand, and only where it stays what it was (307 or 308 to
    // the same origin); Qt would re-send a POST answered 302 as a GET.
    constexpr int mostWriteRedirects = 5;
    Call current = call;
    for (int redirects = 0;; ++redirects) {
        Reply reply = sendOne(current);
        if (!current.isWrite() || reply.status < 300 || reply.status > 399 || reply.location.isEmpty())
            return reply;
        const QUrl target = current.url.resolved(QUrl::fromEncoded(reply.location));
        if (redirects >= mostWriteRedirects
            || !BoundedReply::isWriteRedirectAllowed(reply.status, current.url, target))
            throw Error(BoundedReply::refusedWriteRedirectMessage(reply.status, target));
        current.url = target;
    }
}

ASCTransport::Reply ASCTransport::sendOne(const Call &call)
{
    throwIfCancelled();
    QNetworkRequest request(call.url);
    if (call.authorized) {
        request.setRawHeader("Authorization", "Bearer " + m_tokens.token().toUtf8());
        // A redirect to another host, port or scheme would carry the token there.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
    }
    if (call.isWrite())
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : call.headers)
        request.setRawHeader(name, value);
    if (call.json)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (call.cache == CachePolicy::IgnoreLocalCache)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(m_config.timeout.count()));

    QNetworkAccessManager &network = networkFor(call);
    std::unique_ptr<QNetworkReply> reply;
    if (call.verb == "GET")
        reply.reset(network.get(request));
    else if (call.verb == "POST")
        reply.reset(network.post(request, call.body));
    else if (call.verb == "PUT")
        reply.reset(network.put(request, call.body));
    else if (call.verb == "DELETE")
        reply.reset(network.deleteResource(request));
    else
        reply.reset(network.sendCustomRequest(request, call.verb, call.body));
    BoundedReply *bounded = BoundedReply::watch(reply.get(), limits(call));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelWatch;
    cancelWatch.setInterval(cancelPoll);
    QObject::connect(&cancelWatch, &QTimer::timeout, reply.get(), [this, &reply] {
        if (m_config.cancel.isCancelled())
            reply->abort();
    });
    if (!reply->isFinished()) {
        cancelWatch.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    throwIfCancelled();
    if (bounded->overrun() != BoundedReply::Overrun::None)
        throw Error(bounded->overrunMessage());

    // Errors below the content range are the connection's own (refused, timed out,
    // redirect refused, proxy); HTTP error statuses come with an answer to read.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!bounded->isCut()
        && ((error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
            || (error != QNetworkReply::NoError && !status.isValid())))
        throwTransportError(*reply);
    return {status.isValid() ? status.toInt() : 0, bounded->takeBody(), reply->rawHeader("Retry-After"),
            reply->rawHeader("Location")};
}

QNetworkAccessManager &ASCTransport::networkFor(const Call &call)
{
    // Slices travel on connections of their own, apart from the API calls, as they do
    // wherever the upload addresses name another host than the API (the service's do).
    // Qt's HTTP client sends with Nagle's algorithm on: on a connection that has just
    // carried a slice, the commit after it is held back until the peer acknowledges, and
    // slices that share their connections with the calls never get a fresh one, on which
    // the peer acknowledges at once. Against a fake on loopback, where both share one
    // address, that cost an upload of a hundred screenshots about a tenth of its time.
    if (call.kind != Call::Kind::UploadSlice)
        return *m_network;
    if (!m_uploadNetwork)
        m_uploadNetwork = std::make_unique<QNetworkAccessManager>();
    return *m_uploadNetwork;
}

BoundedReply::Limits ASCTransport::limits(const Call &call) const
{
    switch (call.kind) {
    case Call::Kind::UploadSlice:
        return m_config.uploadSlice;
    case Call::Kind::Image:
        return m_config.image;
    case Call::Kind::Api:
        break;
    }
    return m_config.apiCall;
}

std::chrono::milliseconds ASCTransport::retryWait(const Reply &reply, int retry) const
{
    std::chrono::milliseconds wait = retryAfter(reply.retryAfter)
                                         .value_or(m_config.rateLimitBackoff * (qint64(1) << std::min(retry, 20)));
    return std::clamp(wait, std::chrono::milliseconds(0), m_config.longestRetryWait);
}

void ASCTransport::pause(std::chrono::milliseconds wait) const
{
    const QDeadlineTimer deadline(wait);
    while (!deadline.hasExpired() && !m_config.cancel.isCancelled())
        QThread::msleep(ulong(std::min<qint64>(cancelPoll.count(), deadline.remainingTime())));
    throwIfCancelled();
}

ASCError ASCTransport::refusal(const Call &call, const Reply &reply)
{
    // Only the API checks the token; upload storage that answers 401 knows no key.
    if (call.authorized && reply.status == 401)
        return ASCError::keyRefused(reply.body);
    if (call.verb == "GET")
        return ASCError::http(reply.status);
    return ASCError::httpBody(reply.status, reply.body);
}

QJsonObject ASCTransport::getJSON(const QString &path, const QueryItems &query, CachePolicy cache)
{
    const Call call{.verb = "GET", .url = apiUrl(path, query), .cache = cache};
    const Reply reply = send(call);
    if (reply.status != 200)
        throw refusal(call, reply);
    return parseObject(reply.body);
}

QJsonObject ASCTransport::postJSON(const QString &path, const QJsonObject &body)
{
    const Call call{.verb = "POST", .url = apiUrl(path), .body = jsonBytes(body, JsonStyle::Compact), .json = true};
    const Reply reply = send(call);
    if (!isSuccess(reply.status))
        throw refusal(call, reply);
    return parseObject(reply.body);
}

void ASCTransport::patch(const QString &path, const QString &type, const QString &id,
                         const QJsonObject &attributes)
{
    const QJsonObject data{{QStringLiteral("type"), type},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("attributes"), attributes}};
    const Call call{.verb = "PATCH",
                    .url = apiUrl(path),
                    .body = jsonBytes(QJsonObject{{QStringLiteral("data"), data}}, JsonStyle::Compact),
                    .json = true};
    const Reply reply = send(call);
    if (!isSuccess(reply.status))
        throw refusal(call, reply);
}

void ASCTransport::deleteResource(const QString &path)
{
    const Call call{.verb = "DELETE", .url = apiUrl(path)};
    const Reply reply = send(call);
    if (!isSuccess(reply.status))
        throw refusal(call, reply);
}

void ASCTransport::putUploadSlice(const QString &url, const HeaderPairs &headers,
                                  const QByteArray &body)
{
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid())
        return;
    const Call call{.verb = "PUT",
                    .url = target,
                    .authorized = false,
                    .body = body,
                    .headers = headers,
                    .kind = Call::Kind::UploadSlice};
    const Reply reply = send(call);
    if (!isSuccess(reply.status))
        throw refusal(call, reply);
}

ASCTransport::Fetched ASCTransport::fetch(const QUrl &url)
{
    Reply reply = send({.verb = "GET", .url = url, .authorized = false, .kind = Call::Kind::Image});
    if (reply.status != 200)
        return {reply.status, {}};
    return {reply.status, std::move(reply.body)};
}

bool ASCTransport::isAllowedServerUrl(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Fakes on this machine speak plain http; nothing else may.
    return scheme == QLatin1String("http")
        && m_config.baseUrl.scheme().toLower() == QLatin1String("http")
        && isLoopbackHost(m_config.baseUrl.host());
}

} // namespace tsn
