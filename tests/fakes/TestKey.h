#pragma once
#include <QByteArray>
#include <QString>

namespace tsn::test {

// A key pair made at test time, for signing and checking tokens in tests only. It is no
// App Store Connect key and never leaves the test process (beyond temporary files).
class TestKey {
public:
    enum class Kind { P256, P384, Rsa };

    static TestKey generate(Kind kind = Kind::P256);

    // PKCS#8 PEM ("BEGIN PRIVATE KEY"), the form of a ".p8" file.
    QByteArray privateKeyPem() const { return m_privatePem; }
    // The traditional form: SEC1 ("BEGIN EC PRIVATE KEY") for EC keys.
    QByteArray traditionalPrivateKeyPem() const { return m_traditionalPem; }
    // PKCS#8 encrypted with the password "test-password".
    QByteArray encryptedPrivateKeyPem() const { return m_encryptedPem; }
    // SubjectPublicKeyInfo PEM ("BEGIN PUBLIC KEY").
    QByteArray publicKeyPem() const { return m_publicPem; }

    // Writes privateKeyPem() to `path`; false when that fails.
    bool writePrivateKey(const QString &path) const;

private:
    QByteArray m_privatePem;
    QByteArray m_traditionalPem;
    QByteArray m_encryptedPem;
    QByteArray m_publicPem;
};

} // namespace tsn::test
