#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/JwtSigner.h"
#include "core/support/Files.h"
#include "core/support/Json.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tsn {

Q_LOGGING_CATEGORY(ascStatusLog, "tessarin.asc-status")

namespace {

constexpr qint64 tokenLifetimeSeconds = 15 * 60;

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The whole body as text; empty when it is not valid UTF-8.
QString responseText(const QByteArray &body)
{
    return body.isValidUtf8() ? QString::fromUtf8(body) : QString();
}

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
QString encodeQuery(const ASCClient::QueryItems &query)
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

} // namespace

QUrl ASCClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://api.appstoreconnect.apple.com"));
}

ASCClient::ASCClient() : ASCClient(Config()) {}

ASCClient::ASCClient(Config config)
    : m_config(std::move(config)), m_network(std::make_unique<QNetworkAccessManager>())
{
}

ASCClient::~ASCClient() = default;

QString ASCClient::makeToken(const Credentials &credentials, const QDateTime &now)
{
    const QString path = expandTilde(credentials.p8Path);
    const std::optional<QByteArray> pem = readFile(path);
    if (!pem || !pem->isValidUtf8())
        throw ASCError::missingKeyFile(path);

    const qint64 issuedAt = now.toSecsSinceEpoch();
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("ES256")},
                             {QStringLiteral("kid"), credentials.keyID},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject claims{{QStringLiteral("iss"), credentials.issuerID},
                             {QStringLiteral("iat"), issuedAt},
                             {QStringLiteral("exp"), issuedAt + tokenLifetimeSeconds},
                             {QStringLiteral("aud"), QStringLiteral("appstoreconnect-v1")}};
    const QString signingInput = jwtSegment(header) + u'.' + jwtSegment(claims);
    const std::optional<QByteArray> signature = signEs256(*pem, signingInput.toUtf8());
    if (!signature)
        throw ASCError::invalidKey();
    return signingInput + u'.' + base64Url(*signature);
}

QString ASCClient::jwtSegment(const QJsonObject &object)
{
    return base64Url(jsonBytes(object, JsonStyle::Compact));
}

QUrl ASCClient::apiUrl(const QString &path, const QueryItems &query) const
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

QNetworkRequest ASCClient::apiRequest(const QString &path, const QueryItems &query,
                                      const QString &token) const
{
    QNetworkRequest request(apiUrl(path, query));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // A redirect to another host, port or scheme would carry the token there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

ASCClient::Reply ASCClient::send(QNetworkRequest request, const QByteArray &verb,
                                 const QByteArray &body)
{
    request.setTransferTimeout(int(m_config.timeout.count()));
    std::unique_ptr<QNetworkReply> reply;
    if (verb == "GET")
        reply.reset(m_network->get(request));
    else if (verb == "POST")
        reply.reset(m_network->post(request, body));
    else if (verb == "PUT")
        reply.reset(m_network->put(request, body));
    else if (verb == "DELETE")
        reply.reset(m_network->deleteResource(request));
    else
        reply.reset(m_network->sendCustomRequest(request, verb, body));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Errors below the content range are the connection's own (refused, timed out,
    // redirect refused, proxy); HTTP error statuses come with an answer to read.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if ((error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error != QNetworkReply::NoError && !status.isValid()))
        throwTransportError(*reply);
    return {status.isValid() ? status.toInt() : 0, reply->readAll()};
}

QJsonObject ASCClient::getJSON(const QString &path, const QueryItems &query,
                               const QString &token, CachePolicy cache)
{
    QNetworkRequest request = apiRequest(path, query, token);
    if (cache == CachePolicy::IgnoreLocalCache)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
    const Reply reply = send(request, "GET");
    if (reply.status != 200)
        throw ASCError::http(reply.status);
    return parseObject(reply.body);
}

QJsonObject ASCClient::postJSON(const QString &path, const QJsonObject &body,
                                const QString &token)
{
    QNetworkRequest request = apiRequest(path, {}, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const Reply reply = send(request, "POST", jsonBytes(body, JsonStyle::Compact));
    if (!isSuccess(reply.status))
        throw ASCError::httpBody(reply.status, responseText(reply.body));
    return parseObject(reply.body);
}

void ASCClient::patch(const QString &path, const QString &type, const QString &id,
                      const QJsonObject &attributes, const QString &token)
{
    QNetworkRequest request = apiRequest(path, {}, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject data{{QStringLiteral("type"), type},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("attributes"), attributes}};
    const Reply reply = send(request, "PATCH",
                             jsonBytes(QJsonObject{{QStringLiteral("data"), data}},
                                       JsonStyle::Compact));
    if (!isSuccess(reply.status))
        throw ASCError::httpBody(reply.status, responseText(reply.body));
}

void ASCClient::deleteResource(const QString &path, const QString &token)
{
    const Reply reply = send(apiRequest(path, {}, token), "DELETE");
    if (!isSuccess(reply.status))
        throw ASCError::httpBody(reply.status, responseText(reply.body));
}

void ASCClient::putUploadSlice(const QString &url, const HeaderPairs &headers,
                               const QByteArray &body)
{
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid())
        return;
    QNetworkRequest request(target);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    const Reply reply = send(request, "PUT", body);
    if (!isSuccess(reply.status))
        throw ASCError::httpBody(reply.status, responseText(reply.body));
}

} // namespace tsn
