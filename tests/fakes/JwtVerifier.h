#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tsn::test {

// What a JSON Web Token holds and whether it would pass App Store Connect's checks.
struct JwtCheck {
    QString problem;       // empty when the token is valid
    QByteArray headerJson; // the decoded segments, as signed
    QByteArray claimsJson;
    QJsonObject header;
    QJsonObject claims;

    bool isValid() const { return problem.isEmpty(); }
};

// Checks `token` as an App Store Connect API token: three Base64url segments without
// padding, an ES256 signature (raw r || s) that `publicKeyPem` verifies, header "alg"
// ES256, "typ" JWT and "kid" `keyID`, claims "aud" appstoreconnect-v1, "iss" `issuerID`,
// integer "iat" not in the future and "exp" after `now`, at most 20 minutes after "iat".
// Thread-safe.
JwtCheck verifyAscToken(const QString &token, const QByteArray &publicKeyPem,
                        const QString &keyID, const QString &issuerID, qint64 now);

} // namespace tsn::test
