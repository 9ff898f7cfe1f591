// The Keychain backend against a real Secret Service: the runner starts a D-Bus session
// with an unlocked gnome-keyring of its own, so the user's keyring is never touched.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/platform/KeychainSecretStore.h"
#include "tests/support/TestSupport.h"

#include <QUuid>
#include <qt6keychain/keychain.h>
#include <QSignalSpy>

using namespace tsn;
using namespace std::chrono_literals;

namespace {

// Waits with the event loop running: QtKeychain answers through it.
template <typename T>
T resultOf(QFuture<T> future)
{
    // qWaitFor keeps processing events, whereas blocking on the future would also hold up the
    // answer it waits for. Running out of time aborts the whole test program, because QVERIFY's
    // bare return does not fit a function that returns T.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30'000))
        qFatal("a secret store call did not finish");
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace

// Each test stores real items under the service name in m_service and reads them back through
// KeychainSecretStore, or through ASCCredentialsStore on top of it. The calls return futures,
// which resultOf turns into plain values.
class KeychainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void writeReadReplaceRemove();
    void itemThatIsNotTextReadsAsMissing();
    void credentialsSurviveARestart();
    void unansweredJobsEndAtTheirTimeout();

private:
    QString m_service;
};

void KeychainTest::init()
{
    // Qt Test calls init() before each test function, so the random part keeps items of other
    // tests and earlier runs out of sight. That matters because nothing clears the items away
    // afterwards.
    m_service = QStringLiteral("de.tessarin.studio.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void KeychainTest::writeReadReplaceRemove()
{
    KeychainSecretStore store(m_service);
    // An empty optional means no value when it comes from read(), but no error when it comes from
    // write().
    QCOMPARE(resultOf(store.read("asc.keyID")), std::nullopt);
    QCOMPARE(resultOf(store.write("asc.keyID", "FIRST")), std::nullopt);
    QCOMPARE(resultOf(store.write("asc.keyID", QStringLiteral("ZWEITER – ä"))), std::nullopt);
    QCOMPARE(resultOf(store.read("asc.keyID")), std::optional(QStringLiteral("ZWEITER – ä")));
    QCOMPARE(resultOf(store.write("asc.issuerID", "")), std::nullopt);
    QCOMPARE(resultOf(store.read("asc.issuerID")), std::optional(QString("")));

    resultOf(store.remove("asc.keyID"));
    QCOMPARE(resultOf(store.read("asc.keyID")), std::nullopt);
    // Another service does not see this one's items.
    QCOMPARE(resultOf(KeychainSecretStore(m_service + ".other").read("asc.issuerID")), std::nullopt);
}

void KeychainTest::itemThatIsNotTextReadsAsMissing()
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey("asc.p8Path");
    // The bytes 0xff and 0xfe never occur in UTF-8. The explicit length keeps the zero byte,
    // giving three bytes where a plain C string would end after two.
    job->setBinaryData(QByteArray("\xff\xfe\x00", 3));
    QSignalSpy done(job, &QKeychain::Job::finished);
    job->start();
    QVERIFY(done.wait(30'000));
    // The job deletes itself through the event loop once it has finished, so its error has to be
    // read before events run again.
    QCOMPARE(job->error(), QKeychain::NoError);
    QCOMPARE(resultOf(KeychainSecretStore(m_service).read("asc.p8Path")), std::nullopt);
}

void KeychainTest::credentialsSurviveARestart()
{
    KeychainSecretStore secrets(m_service);
    {
        ASCCredentialsStore store(secrets);
        // Loading starts with construction and ends later. Without the wait, an empty key ID could
        // just mean that nothing has arrived yet.
        QVERIFY(QTest::qWaitFor([&] { return store.isLoaded(); }));
        QCOMPARE(store.keyID(), QString());
        store.setKeyID("2X9R4HXF34");
        store.setIssuerID("57246542-96fe-1a63-e053-0824d011072a");
        store.setP8Path("~/keys/AuthKey_2X9R4HXF34.p8");
        QCOMPARE(resultOf(store.save()), std::nullopt);
        // Only the key ID changes before the second save, so the comparison at the end also shows
        // that the issuer ID and path from the first save are kept.
        store.setKeyID("3Y0S5IYG45");
        QCOMPARE(resultOf(store.save()), std::nullopt);
    }
    ASCCredentialsStore restarted(secrets);
    QVERIFY(QTest::qWaitFor([&] { return restarted.isLoaded(); }));
    QCOMPARE(restarted.credentials(),
             (ASCCredentials{"3Y0S5IYG45", "57246542-96fe-1a63-e053-0824d011072a",
                             "~/keys/AuthKey_2X9R4HXF34.p8"}));
}

void KeychainTest::unansweredJobsEndAtTheirTimeout()
{
    // With a limit of zero, time is up before the keychain can answer.
    KeychainSecretStore impatient(m_service, 0ms);
    const std::optional<KeychainError> error = resultOf(impatient.write("asc.keyID", "LATE"));
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), KeychainError::timedOutCode);
    QCOMPARE(error->message(), QStringLiteral("Speichern in der Keychain fehlgeschlagen: Die Keychain hat nicht "
                                              "rechtzeitig geantwortet (Fehler -1)."));
    // read() returns just an optional text, so a timeout looks the same as a missing item, while
    // write() above reports it with a code.
    QCOMPARE(resultOf(impatient.read("asc.keyID")), std::nullopt);
    // The late jobs still run to their end; a patient store then sees the value.
    QTRY_COMPARE(resultOf(KeychainSecretStore(m_service).read("asc.keyID")),
                 std::optional(QStringLiteral("LATE")));
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "keychain_test.moc"
