/*
 * Tests how the signed tokens for App Store Connect are made from a private key file and when they
 * are renewed. One generated key pair serves as the accepted key: a test writes it to a temporary
 * folder in some form, has ASCTokenSource sign with it and lets verifyAscToken() check the result
 * against the public half. Unusable files must instead lead to one of two error kinds, each with
 * its exact message. The renewal test replaces the clock, so it needs no waiting.
 */
#include "app/appstoreconnect/ASCError.h"
#include "app/appstoreconnect/ASCTokenSource.h"
#include "core/support/Files.h"
#include "tests/fakes/JwtVerifier.h"
#include "tests/fakes/TestKey.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;

namespace {

// The same text is repeated in the expected header of tokenVerifiesWithSortedSegments(), which has
// to change along with it.
const QString tokenKeyID = QStringLiteral("2X9R4HXF34");
const QString tokenIssuerID = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");

} // namespace

class TokenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tokenVerifiesWithSortedSegments();
    void acceptedKeyForms_data();
    void acceptedKeyForms();
    void tildePathIsReadFromHome();
    void unusableKeyFiles_data();
    void unusableKeyFiles();
    void sourceSignsAgainBeforeExpiry_data();
    void sourceSignsAgainBeforeExpiry();

private:
    QString writeKey(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    // Generated once with the test object, so the data functions and the tests they feed see the
    // same key pair.
    TestKey m_key = TestKey::generate();
};

void TokenTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Ends the whole run with qFatal() if the write fails, since a test that went on would report a
// misleading key error. A name with a folder in it needs that folder to be made first.
QString TokenTest::writeKey(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    if (!writeFileAtomically(path, bytes))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

void TokenTest::tokenVerifiesWithSortedSegments()
{
    const QString path = writeKey(QStringLiteral("AuthKey.p8"), m_key.privateKeyPem());
    // The fraction of a second is cut off, not rounded.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-01-15T10:20:30.999Z"),
                                                Qt::ISODateWithMs);
    const QString token = ASCTokenSource::makeToken({tokenKeyID, tokenIssuerID, path}, now);

    const JwtCheck check = verifyAscToken(token, m_key.publicKeyPem(), tokenKeyID, tokenIssuerID,
                                          now.toSecsSinceEpoch());
    QVERIFY2(check.isValid(), qPrintable(check.problem));
    // Compared byte for byte, which fixes the order of the members as well: alg, kid, typ here and
    // aud, exp, iat, iss in the claims.
    QCOMPARE(check.headerJson, QByteArray("{\"alg\":\"ES256\",\"kid\":\"2X9R4HXF34\",\"typ\":\"JWT\"}"));
    const qint64 iat = now.toSecsSinceEpoch();
    const QByteArray claims = "{\"aud\":\"appstoreconnect-v1\",\"exp\":"
        + QByteArray::number(iat + 900) + ",\"iat\":" + QByteArray::number(iat)
        + ",\"iss\":\"" + tokenIssuerID.toLatin1() + "\"}";
    QCOMPARE(check.claimsJson, claims);
    // The segments of a token use the URL form of Base64, which has "-" and "_" for "+" and "/"
    // and, in a JWT, no "=" padding.
    QVERIFY(!token.contains(u'=') && !token.contains(u'+') && !token.contains(u'/'));

    // The check is real: another key's public half does not verify the token.
    const JwtCheck foreign = verifyAscToken(token, TestKey::generate().publicKeyPem(), tokenKeyID,
                                            tokenIssuerID, iat);
    QVERIFY(!foreign.isValid());
}

void TokenTest::acceptedKeyForms_data()
{
    QTest::addColumn<QByteArray>("pem");
    QTest::newRow("PKCS#8 (.p8)") << m_key.privateKeyPem();
    QTest::newRow("SEC1") << m_key.traditionalPrivateKeyPem();
    // replace() changes the array it is called on, so it works on a copy.
    QTest::newRow("CRLF line ends") << QByteArray(m_key.privateKeyPem()).replace("\n", "\r\n");
}

void TokenTest::acceptedKeyForms()
{
    QFETCH(QByteArray, pem);
    const QString path = writeKey(QStringLiteral("form.p8"), pem);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString token =
        ASCTokenSource::makeToken({tokenKeyID, tokenIssuerID, path}, QDateTime::fromSecsSinceEpoch(now));
    const JwtCheck check = verifyAscToken(token, m_key.publicKeyPem(), tokenKeyID, tokenIssuerID, now);
    QVERIFY2(check.isValid(), qPrintable(check.problem));
}

void TokenTest::tildePathIsReadFromHome()
{
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    // The environment belongs to the whole process. The guard puts HOME back even when a failed
    // check leaves the function early, so later tests are not affected.
    auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("keys")));
    writeKey(QStringLiteral("keys/AuthKey_2X9R4HXF34.p8"), m_key.privateKeyPem());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(!ASCTokenSource::makeToken({tokenKeyID, tokenIssuerID, QStringLiteral("~/keys/AuthKey_2X9R4HXF34.p8")},
                                  now)
                 .isEmpty());
    try {
        ASCTokenSource::makeToken({tokenKeyID, tokenIssuerID, QStringLiteral("~/keys/missing.p8")}, now);
        QFAIL("a missing key file was accepted");
    } catch (const ASCError &error) {
        QCOMPARE(error.kind(), ASCError::Kind::MissingKeyFile);
        // The message names the path after "~" was replaced, so the user sees where the file was
        // looked for.
        QCOMPARE(error.message(),
                 QStringLiteral("p8-Datei nicht gefunden: ") + m_dir.path() + "/keys/missing.p8");
    }
}

void TokenTest::unusableKeyFiles_data()
{
    QTest::addColumn<QString>("name");
    // QByteArray() is null and QByteArray("") is empty but not null. That difference separates a
    // file that does not exist from one that exists without content.
    QTest::addColumn<QByteArray>("content"); // null: nothing is written at `name`
    QTest::addColumn<bool>("missing");       // missingKeyFile, else invalidKey

    QTest::newRow("missing file") << "absent.p8" << QByteArray() << true;
    // An empty name makes filePath() return the temporary folder itself, so the key path points to
    // a folder.
    QTest::newRow("folder") << "" << QByteArray() << true;
    // The bytes 0xFF and 0xFE never occur in UTF-8. A file that cannot be read as text is reported
    // like a missing one, not as an invalid key.
    QTest::newRow("not UTF-8") << "latin1.p8" << QByteArray("-----BEGIN \xff\xfe") << true;
    QTest::newRow("empty") << "empty.p8" << QByteArray("") << false;
    QTest::newRow("garbage") << "garbage.p8" << QByteArray("not a key\n") << false;
    QTest::newRow("public key only") << "public.p8" << m_key.publicKeyPem() << false;
    QTest::newRow("encrypted") << "encrypted.p8" << m_key.encryptedPrivateKeyPem() << false;
    // This key and the RSA key below are well formed, but ES256 signs with a P-256 key, so they
    // have to be refused too.
    QTest::newRow("P-384") << "p384.p8" << TestKey::generate(TestKey::Kind::P384).privateKeyPem()
                           << false;
    QTest::newRow("RSA") << "rsa.p8" << TestKey::generate(TestKey::Kind::Rsa).privateKeyPem()
                         << false;
}

void TokenTest::unusableKeyFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    const QString path = m_dir.filePath(name);
    if (!content.isNull())
        writeKey(name, content);
    try {
        ASCTokenSource::makeToken({tokenKeyID, tokenIssuerID, path}, QDateTime::currentDateTimeUtc());
        QFAIL("the key file was accepted");
    } catch (const ASCError &error) {
        if (missing) {
            QCOMPARE(error.kind(), ASCError::Kind::MissingKeyFile);
            // The first message includes the path; the one for an invalid key does not.
            QCOMPARE(error.message(), QStringLiteral("p8-Datei nicht gefunden: ") + path);
        } else {
            QCOMPARE(error.kind(), ASCError::Kind::InvalidKey);
            QCOMPARE(error.message(), QStringLiteral("p8-Key konnte nicht gelesen werden"));
        }
    }
}

void TokenTest::sourceSignsAgainBeforeExpiry_data()
{
    QTest::addColumn<int>("lifetime"); // seconds
    QTest::addColumn<int>("renewal");  // seconds after the first signature
    // A quarter of the lifetime before expiry, at most a minute.
    QTest::newRow("15 minutes") << 900 << 840;
    // A quarter of 4 seconds is 1, below the limit, so renewal is due at 4 - 1 = 3.
    QTest::newRow("4 seconds") << 4 << 3;
}

void TokenTest::sourceSignsAgainBeforeExpiry()
{
    QFETCH(int, lifetime);
    QFETCH(int, renewal);
    const QString path = writeKey(QStringLiteral("AuthKey.p8"), m_key.privateKeyPem());
    const QDateTime start = QDateTime::fromString(QStringLiteral("2026-01-15T10:20:30Z"), Qt::ISODate);
    QDateTime now = start;
    // The clock returns the local variable by reference to it, so assigning to now moves the time
    // the source sees.
    ASCTokenSource tokens({tokenKeyID, tokenIssuerID, path}, std::chrono::seconds(lifetime), [&now] { return now; });

    const QString first = tokens.token();
    // One millisecond before the limit, at 839.999 seconds for the first row, the same token has
    // to come back; exactly at the limit a new one is due.
    now = start.addMSecs(renewal * 1000 - 1);
    QCOMPARE(tokens.token(), first);
    now = start.addSecs(renewal);
    const QString second = tokens.token();
    QVERIFY(second != first);
    const JwtCheck check =
        verifyAscToken(second, m_key.publicKeyPem(), tokenKeyID, tokenIssuerID, now.toSecsSinceEpoch());
    QVERIFY2(check.isValid(), qPrintable(check.problem));
    // The new token counts from the moment of renewal and has the full lifetime again, not the
    // rest of the first one's.
    QCOMPARE(check.claims.value("iat").toInteger(), now.toSecsSinceEpoch());
    QCOMPARE(check.claims.value("exp").toInteger(), now.toSecsSinceEpoch() + lifetime);
}

QTEST_GUILESS_MAIN(TokenTest)
#include "tst_token.moc"
