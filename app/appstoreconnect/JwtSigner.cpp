/*
 * Turns a PEM private key and a message into a 64-byte ECDSA signature through OpenSSL.
 * signEs256() chains three steps: readP256Key() parses and checks the key, derSignature() signs
 * the message, and rawSignature() re-encodes the result. A step that fails yields an empty value,
 * which ends the chain and reaches the caller as nothing. OpenSSL objects are held in unique_ptr
 * aliases, so the early returns free them.
 */
#include "app/appstoreconnect/JwtSigner.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <cstring>
#include <memory>

namespace tsn {

namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T *p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using PrivateKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using EcdsaSignature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;

constexpr int coordinateBytes = 32;

// Refuses to decrypt: the default callback would ask for a password on the terminal.
int refusePassword(char *, int, int, void *) { return -1; }

PrivateKey readP256Key(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return {};
    PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassword, nullptr));
    // The "EC" test lets other curves through; a P-384 key, for one, is turned away by the group
    // name below.
    if (!key || !EVP_PKEY_is_a(key.get(), "EC"))
        return {};
    char group[64] = {};
    size_t length = 0;
    if (!EVP_PKEY_get_group_name(key.get(), group, sizeof group, &length)
        || std::strcmp(group, "prime256v1") != 0)
        return {};
    return key;
}

std::optional<QByteArray> derSignature(EVP_PKEY *key, const QByteArray &message)
{
    DigestContext context(EVP_MD_CTX_new());
    size_t length = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
    // Signing with a null output buffer only reports an upper bound for the size, which the buffer
    // below is allocated with.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, data, size_t(message.size())) != 1)
        return std::nullopt;
    QByteArray der(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(der.data()), &length,
                       data, size_t(message.size()))
        != 1)
        return std::nullopt;
    // DER integers vary in length, so the second call may write fewer bytes than the bound and
    // lowers `length` to match.
    der.truncate(qsizetype(length));
    return der;
}

// DER SEQUENCE { r, s } to the fixed-width r || s of JSON Web Signatures.
std::optional<QByteArray> rawSignature(const QByteArray &der)
{
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_ECDSA_SIG() advances the pointer it is given, hence a cursor of its own.
    EcdsaSignature signature(d2i_ECDSA_SIG(nullptr, &cursor, long(der.size())));
    if (!signature)
        return std::nullopt;
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    // r and s still belong to `signature` and must not be freed here.
    ECDSA_SIG_get0(signature.get(), &r, &s);
    QByteArray raw(2 * coordinateBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    // Pads with zeros on the left: a 31-byte r becomes 00 followed by its 31 bytes. A number too
    // large for 32 bytes gives -1 and so no signature.
    if (BN_bn2binpad(r, out, coordinateBytes) != coordinateBytes
        || BN_bn2binpad(s, out + coordinateBytes, coordinateBytes) != coordinateBytes)
        return std::nullopt;
    return raw;
}

} // namespace

std::optional<QByteArray> signEs256(const QByteArray &pem, const QByteArray &message)
{
    std::optional<QByteArray> result;
    if (PrivateKey key = readP256Key(pem)) {
        if (const auto der = derSignature(key.get(), message))
            result = rawSignature(*der);
    }
    // The error queue is per thread; leave nothing behind for the next OpenSSL user.
    ERR_clear_error();
    return result;
}

} // namespace tsn
