/*
 * Generates one key pair through OpenSSL and keeps it as four PEM texts: three forms of the
 * private key and the public key. The OpenSSL key itself is freed when generate() returns. Any
 * failure there ends the process, so a caller never gets a half-filled key.
 */
#include "tests/fakes/TestKey.h"

#include "core/support/Files.h"

#include <QtGlobal>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>

namespace tsn::test {

namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// `write` gets a memory BIO and must return 1, as OpenSSL's PEM writers do on success.
template <typename Write>
QByteArray pem(Write write)
{
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get()) != 1)
        qFatal("TestKey: could not write a PEM");
    char *data = nullptr;
    // `data` points into the BIO's own memory, so the bytes are copied before the BIO is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(length));
}

} // namespace

TestKey TestKey::generate(Kind kind)
{
    // The key size is read as a variadic size_t, hence the cast.
    Key key(kind == Kind::Rsa   ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048))
            : kind == Kind::P384 ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384")
                                 : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
            EVP_PKEY_free);
    if (!key)
        qFatal("TestKey: key generation failed");
    static const char password[] = "test-password";
    TestKey result;
    result.m_privatePem = pem([&](BIO *bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr,
                                             nullptr);
    });
    result.m_traditionalPem = pem([&](BIO *bio) {
        return PEM_write_bio_PrivateKey_traditional(bio, key.get(), nullptr, nullptr, 0,
                                                    nullptr, nullptr);
    });
    // The length leaves out the terminating null: 13 of the array's 14 bytes.
    result.m_encryptedPem = pem([&](BIO *bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_256_cbc(),
                                             const_cast<char *>(password),
                                             int(sizeof password - 1), nullptr, nullptr);
    });
    result.m_publicPem = pem([&](BIO *bio) { return PEM_write_bio_PUBKEY(bio, key.get()); });
    return result;
}

bool TestKey::writePrivateKey(const QString &path) const
{
    return writeFileAtomically(path, m_privatePem);
}

} // namespace tsn::test
