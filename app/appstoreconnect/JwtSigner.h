#pragma once
#include <QByteArray>
#include <optional>

namespace tsn {

// The ES256 signature (ECDSA over P-256 with SHA-256) of `message` in the raw form API
// tokens carry: r then s, 32 bytes each. `pem` holds the private key as PKCS#8 (the
// ".p8" file) or SEC1 PEM. Nothing when it holds no unencrypted P-256 private key: an
// encrypted key is refused, never asked a password for. Thread-safe.
std::optional<QByteArray> signEs256(const QByteArray &pem, const QByteArray &message);

} // namespace tsn
