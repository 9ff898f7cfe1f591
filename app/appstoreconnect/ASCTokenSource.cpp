/*
 * Signs ES256 JSON Web Tokens from a key file and keeps the latest one for reuse. A request for a
 * token returns the stored one until its renewal time; after that, the key file is read again and
 * a new token is built from two Base64url segments and their signature. The stored token and its
 * renewal time change together, only after signing succeeds.
 */
#include "app/appstoreconnect/ASCTokenSource.h"

#include "app/appstoreconnect/ASCError.h"
#include "app/appstoreconnect/JwtSigner.h"
#include "core/support/Files.h"
#include "core/support/Json.h"

#include <algorithm>

namespace tsn {

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// An empty `now` falls back to the system's UTC clock, so m_now can be called without a check.
ASCTokenSource::ASCTokenSource(ASCCredentials credentials, std::chrono::seconds lifetime, Clock now)
    : m_credentials(std::move(credentials)),
      m_lifetime(lifetime),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString ASCTokenSource::token()
{
    // One clock reading serves the expiry check, the claims and the renewal time, so they cannot
    // disagree.
    const QDateTime now = m_now();
    if (!m_token.isEmpty() && now < m_renewAt)
        return m_token;
    // If this throws, the old token and renewal time stay, and the next call tries to sign again.
    m_token = makeToken(m_credentials, now, m_lifetime);
    // The claims count whole seconds: the token expires `lifetime` after the second it
    // was signed in, which may be up to a second less than `lifetime` from now.
    const std::chrono::milliseconds lifetime = m_lifetime;
    // A lifetime of 900 s gives min(60, 225) = 60 s, so renewal comes 840 s after signing; 120 s
    // gives 30 s, so renewal comes after 90 s.
    const std::chrono::milliseconds margin =
        std::min<std::chrono::milliseconds>(std::chrono::minutes(1), lifetime / 4);
    m_renewAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC)
                    .addMSecs((lifetime - margin).count());
    return m_token;
}

QString ASCTokenSource::makeToken(const ASCCredentials &credentials, const QDateTime &now,
                                  std::chrono::seconds lifetime)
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
                             {QStringLiteral("exp"), issuedAt + qint64(lifetime.count())},
                             {QStringLiteral("aud"), QStringLiteral("appstoreconnect-v1")}};
    // The signature covers exactly these characters, so the same string must go into the result
    // unchanged.
    const QString signingInput = jwtSegment(header) + u'.' + jwtSegment(claims);
    const std::optional<QByteArray> signature = signEs256(*pem, signingInput.toUtf8());
    if (!signature)
        throw ASCError::invalidKey();
    return signingInput + u'.' + base64Url(*signature);
}

QString ASCTokenSource::jwtSegment(const QJsonObject &object)
{
    return base64Url(jsonBytes(object, JsonStyle::Compact));
}

} // namespace tsn
