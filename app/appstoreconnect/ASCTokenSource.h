#pragma once
#include "app/appstoreconnect/ASCCredentials.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>

namespace tsn {

// The API tokens of one client: signs the first when a request first needs one, and a
// new one once the current one comes within its renewal margin of expiry, so that an
// operation may outlast any one token (a long upload does). The margin is a quarter of
// the lifetime, at most a minute. Used by one thread at a time.
class ASCTokenSource {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr std::chrono::seconds defaultLifetime{15 * 60};

    explicit ASCTokenSource(ASCCredentials credentials,
                            std::chrono::seconds lifetime = defaultLifetime, Clock now = {});

    // The token for the next request. Reads the key file whenever it signs; throws
    // ASCError::missingKeyFile when it cannot be read as UTF-8 text and
    // ASCError::invalidKey when it holds no P-256 key.
    QString token();
    std::chrono::seconds lifetime() const { return m_lifetime; }

    // The signed API token (ES256 JSON Web Token) for `credentials`, valid for
    // `lifetime` from `now` (whole seconds). Throws as token() does.
    static QString makeToken(const ASCCredentials &credentials, const QDateTime &now,
                             std::chrono::seconds lifetime = defaultLifetime);
    // One token segment: `object` as JSON with sorted keys, in Base64url without "=".
    static QString jwtSegment(const QJsonObject &object);

private:
    ASCCredentials m_credentials;
    std::chrono::seconds m_lifetime;
    Clock m_now;
    QString m_token;
    QDateTime m_renewAt;
};

} // namespace tsn
