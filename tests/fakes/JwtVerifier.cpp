/*
 * Takes a token apart and checks it step by step, stopping at the first thing wrong. The text is
 * split and its segments decoded, then the signature is verified over the first two segments, and
 * only then are the header and claims compared with the expected values and the caller's clock.
 * OpenSSL verifies DER signatures, so the raw one is converted on the way. The only state kept
 * between calls is a key cache of one entry per thread.
 */
#include "tests/fakes/JwtVerifier.h"

#include <QJsonDocument>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>
#include <optional>

namespace tsn::test {

namespace {

// In seconds: with `now` 1000, an "iat" of 1060 passes and 1061 does not. "exp" gets no such
// allowance.
constexpr qint64 allowedClockSkew = 60;
// Measured from "iat" to "exp", not from the moment of the check: 1200 seconds pass, 1201 fail.
constexpr qint64 longestLifetime = 20 * 60;

std::optional<QByteArray> decodeSegment(const QByteArray &segment)
{
    // The decoder accepts correct padding, so "=" has to be refused before it runs.
    if (segment.contains('='))
        return std::nullopt;
    // Without the abort flag, characters outside the URL alphabet would be skipped and a damaged
    // segment could still decode.
    auto decoded = QByteArray::fromBase64Encoding(
        segment, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// The raw r || s signature back in DER, as OpenSSL verifies it.
QByteArray derSignature(const QByteArray &raw)
{
    // Needs 64 bytes, which signatureMatches() checks first: r is bytes 0 to 31, s is bytes 32 to
    // 63, both big-endian.
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(ECDSA_SIG_new(),
                                                                    ECDSA_SIG_free);
    BIGNUM *r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM *s = BN_bin2bn(bytes + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so this failure path is the
    // one place that frees them. BN_free accepts null.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    // Given a null pointer, i2d_ECDSA_SIG allocates the buffer itself, and it must be freed once
    // its bytes are copied.
    unsigned char *der = nullptr;
    const int length = i2d_ECDSA_SIG(signature.get(), &der);
    if (length <= 0)
        return {};
    QByteArray result(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return result;
}

// The key of `pem`, read once per thread: reading a PEM key costs OpenSSL several times
// what the verification itself does, and a fake verifies every request it is sent.
std::shared_ptr<EVP_PKEY> publicKey(const QByteArray &pem)
{
    // A different PEM replaces the remembered key, while shared ownership keeps the old one alive
    // for a caller still using it. A PEM that cannot be read leaves the cache as it was.
    thread_local QByteArray cachedPem;
    thread_local std::shared_ptr<EVP_PKEY> cachedKey;
    if (cachedKey && cachedPem == pem)
        return cachedKey;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                  BIO_free);
    std::shared_ptr<EVP_PKEY> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                                  EVP_PKEY_free);
    if (!key)
        return nullptr;
    cachedPem = pem;
    cachedKey = key;
    return key;
}

bool signatureMatches(const QByteArray &publicKeyPem, const QByteArray &input,
                      const QByteArray &rawSignature)
{
    if (rawSignature.size() != 64)
        return false;
    const std::shared_ptr<EVP_PKEY> key = publicKey(publicKeyPem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    const QByteArray der = derSignature(rawSignature);
    // Evaluated left to right, so a null key or context or an empty DER never reaches the
    // verification. SHA-256 is fixed here, whatever the token's header names.
    const bool ok = key && context && !der.isEmpty()
        && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(der.constData()),
                            size_t(der.size()),
                            reinterpret_cast<const unsigned char *>(input.constData()),
                            size_t(input.size()))
            == 1;
    // Failures leave entries in this thread's OpenSSL error queue, where later code could take
    // them for its own.
    ERR_clear_error();
    return ok;
}

bool isInteger(const QJsonValue &value)
{
    // toInteger() gives 0 for a number with a fraction, so 1.5 is compared with 0 and refused.
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

} // namespace

JwtCheck verifyAscToken(const QString &token, const QByteArray &publicKeyPem,
                        const QString &keyID, const QString &issuerID, qint64 now)
{
    JwtCheck check;
    auto fail = [&](const char *problem) {
        check.problem = QString::fromLatin1(problem);
        return check;
    };
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return fail("token does not have three segments");
    const auto header = decodeSegment(parts[0]);
    const auto claims = decodeSegment(parts[1]);
    const auto signature = decodeSegment(parts[2]);
    if (!header || !claims || !signature)
        return fail("segment is not Base64url without padding");
    // Filled in before the signature is checked, so a result that fails from here on still shows
    // what the token said.
    check.headerJson = *header;
    check.claimsJson = *claims;
    // Malformed JSON gives an empty object, which then fails at the "alg" or "aud" comparison.
    check.header = QJsonDocument::fromJson(*header).object();
    check.claims = QJsonDocument::fromJson(*claims).object();
    // The signature covers the encoded segments and the dot between them, exactly as received, not
    // the decoded JSON.
    if (!signatureMatches(publicKeyPem, parts[0] + '.' + parts[1], *signature))
        return fail("signature does not verify");
    if (check.header.value(QLatin1String("alg")).toString() != QLatin1String("ES256")
        || check.header.value(QLatin1String("typ")).toString() != QLatin1String("JWT"))
        return fail("header is not ES256/JWT");
    if (check.header.value(QLatin1String("kid")).toString() != keyID)
        return fail("kid does not name the key");
    if (check.claims.value(QLatin1String("aud")).toString() != QLatin1String("appstoreconnect-v1"))
        return fail("wrong audience");
    if (check.claims.value(QLatin1String("iss")).toString() != issuerID)
        return fail("wrong issuer");
    const QJsonValue iat = check.claims.value(QLatin1String("iat"));
    const QJsonValue exp = check.claims.value(QLatin1String("exp"));
    if (!isInteger(iat) || !isInteger(exp))
        return fail("iat or exp is not an integer");
    if (iat.toInteger() > now + allowedClockSkew)
        return fail("token issued in the future");
    if (exp.toInteger() <= now)
        return fail("token expired");
    if (exp.toInteger() - iat.toInteger() > longestLifetime)
        return fail("token lives longer than 20 minutes");
    return check;
}

} // namespace tsn::test
