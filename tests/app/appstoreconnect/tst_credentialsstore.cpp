#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/FastlaneAPIKeyFile.h"
#include "app/platform/MemorySecretStore.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QJsonObject>

using namespace tsn;

namespace {

using Environment = QMap<QString, QString>;

const QByteArray pem = "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\n"
                       "-----END PRIVATE KEY-----\n";

} // namespace

class CredentialsStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void firstStartHasDefaults();
    void loadsStoredValues();
    void valueTypedDuringLoadIsKept();
    void isConfigured_data();
    void isConfigured();
    void environmentExpandsTheKeyPath();
    void saveWritesInPlaceInOrder();
    void failedSaveIsReportedAndStops();
    void storedMeansWhatTheNextStartFinds();
    void keyFilesArePrivateAndComplete();
    void keyFileFailuresLeaveNothing_data();
    void keyFileFailuresLeaveNothing();
    void keyFolderOfAnotherKindIsNotUsed();
    void staleKeyFilesAreRemoved();

private:
    // A store over *m_secrets whose load has finished.
    std::unique_ptr<ASCCredentialsStore> loadedStore();
    QString keyFolder() const { return QDir(m_tmp->path()).filePath(QStringLiteral("tessarin-%1").arg(::getuid())); }
    QString instanceFolder() const { return keyFolder() + u'/' + QString::number(QCoreApplication::applicationPid()); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<MemorySecretStore> m_secrets;
    QByteArray m_oldHome;
    QByteArray m_oldTmp;
};

void CredentialsStoreTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_tmp = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    m_oldTmp = qgetenv("TMPDIR");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    m_secrets = std::make_unique<MemorySecretStore>();
}

void CredentialsStoreTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    qputenv("TMPDIR", m_oldTmp);
    QFile::setPermissions(keyFolder(), ownerOnlyFolderPermissions);
}

std::unique_ptr<ASCCredentialsStore> CredentialsStoreTest::loadedStore()
{
    auto store = std::make_unique<ASCCredentialsStore>(*m_secrets);
    if (!QTest::qWaitFor([&] { return store->isLoaded(); }))
        qFatal("the credentials store did not load");
    return store;
}

void CredentialsStoreTest::firstStartHasDefaults()
{
    const auto store = loadedStore();
    QCOMPARE(store->keyID(), QString());
    QCOMPARE(store->issuerID(), QString());
    QCOMPARE(store->p8Path(), m_home->path() + "/.appstoreconnect/private_keys");
    QVERIFY(!store->isConfigured());
    QCOMPARE(store->fastlaneEnvironment(), Environment());
    QCOMPARE(store->writeFastlaneAPIKeyFile(), std::nullopt);
}

void CredentialsStoreTest::loadsStoredValues()
{
    m_secrets->setRawValue("asc.keyID", "2X9R4HXF34");
    m_secrets->setRawValue("asc.issuerID", "\xff\xfe not text");
    m_secrets->setRawValue("asc.p8Path", "~/keys/AuthKey.p8");
    const auto store = loadedStore();
    QCOMPARE(store->keyID(), QStringLiteral("2X9R4HXF34"));
    // An item that is not UTF-8 reads as missing.
    QCOMPARE(store->issuerID(), QString());
    QCOMPARE(store->p8Path(), QStringLiteral("~/keys/AuthKey.p8"));
    QCOMPARE(m_secrets->calls(),
             QStringList({"read asc.keyID", "read asc.issuerID", "read asc.p8Path"}));
}

void CredentialsStoreTest::valueTypedDuringLoadIsKept()
{
    m_secrets->setRawValue("asc.keyID", "STORED");
    m_secrets->setRawValue("asc.issuerID", "stored-issuer");
    ASCCredentialsStore store(*m_secrets);
    QSignalSpy keyChanges(&store, &ASCCredentialsStore::keyIDChanged);
    store.setKeyID(QStringLiteral("TYPED"));
    QVERIFY(QTest::qWaitFor([&] { return store.isLoaded(); }));
    QCOMPARE(store.keyID(), QStringLiteral("TYPED"));
    QCOMPARE(store.issuerID(), QStringLiteral("stored-issuer"));
    QCOMPARE(keyChanges.size(), 1);
    store.setKeyID(QStringLiteral("TYPED")); // the same value notifies nobody
    QCOMPARE(keyChanges.size(), 1);
}

void CredentialsStoreTest::isConfigured_data()
{
    QTest::addColumn<QString>("keyID");
    QTest::addColumn<QString>("issuerID");
    QTest::addColumn<QString>("p8Path");
    QTest::addColumn<bool>("configured");
    QTest::newRow("all filled") << "K" << "I" << "/k.p8" << true;
    QTest::newRow("blanks count as filled") << " " << "\t" << " " << true;
    QTest::newRow("no key ID") << "" << "I" << "/k.p8" << false;
    QTest::newRow("no issuer") << "K" << "" << "/k.p8" << false;
    QTest::newRow("no path") << "K" << "I" << "" << false;
}

void CredentialsStoreTest::isConfigured()
{
    QFETCH(QString, keyID);
    QFETCH(QString, issuerID);
    QFETCH(QString, p8Path);
    QFETCH(bool, configured);
    const auto store = loadedStore();
    store->setKeyID(keyID);
    store->setIssuerID(issuerID);
    store->setP8Path(p8Path);
    QCOMPARE(store->isConfigured(), configured);
    QCOMPARE(store->fastlaneEnvironment().size(), configured ? 3 : 0);
}

void CredentialsStoreTest::environmentExpandsTheKeyPath()
{
    const auto store = loadedStore();
    store->setKeyID(QStringLiteral("2X9R4HXF34"));
    store->setIssuerID(QStringLiteral("57246542-96fe-1a63-e053-0824d011072a"));
    // Still the default folder: configured, and the environment names it.
    QCOMPARE(store->fastlaneEnvironment().value("APP_STORE_CONNECT_API_KEY_KEY_FILEPATH"),
             ASCCredentialsStore::defaultKeyFolder());
    store->setP8Path(QStringLiteral("~/keys/AuthKey.p8"));
    QCOMPARE(store->fastlaneEnvironment(),
             (Environment{{"APP_STORE_CONNECT_API_KEY_KEY_ID", "2X9R4HXF34"},
                          {"APP_STORE_CONNECT_API_KEY_ISSUER_ID",
                           "57246542-96fe-1a63-e053-0824d011072a"},
                          {"APP_STORE_CONNECT_API_KEY_KEY_FILEPATH",
                           m_home->path() + "/keys/AuthKey.p8"}}));
}

void CredentialsStoreTest::saveWritesInPlaceInOrder()
{
    const auto store = loadedStore();
    store->setKeyID(QStringLiteral("FIRST"));
    store->setIssuerID(QString());
    store->setP8Path(QStringLiteral("~/keys/AuthKey.p8"));
    QFuture<std::optional<KeychainError>> first = store->save();
    store->setKeyID(QStringLiteral("SECOND"));
    QFuture<std::optional<KeychainError>> second = store->save();
    QTRY_VERIFY(second.isFinished());
    QCOMPARE(first.result(), std::nullopt);
    QCOMPARE(second.result(), std::nullopt);

    QCOMPARE(m_secrets->rawValue("asc.keyID"), std::optional(QByteArray("SECOND")));
    // Empty values are saved as empty items, the path with its "~".
    QCOMPARE(m_secrets->rawValue("asc.issuerID"), std::optional(QByteArray("")));
    QCOMPARE(m_secrets->rawValue("asc.p8Path"), std::optional(QByteArray("~/keys/AuthKey.p8")));
    const QStringList writes{"write asc.keyID", "write asc.issuerID", "write asc.p8Path"};
    QCOMPARE(m_secrets->calls().mid(3), writes + writes);
}

void CredentialsStoreTest::failedSaveIsReportedAndStops()
{
    m_secrets->setRawValue("asc.keyID", "OLDKEY");
    m_secrets->setRawValue("asc.p8Path", "/old/AuthKey.p8");
    const auto store = loadedStore();
    QSignalSpy errorChanges(store.get(), &ASCCredentialsStore::saveErrorChanged);
    store->setKeyID(QStringLiteral("NEWKEY"));
    store->setIssuerID(QStringLiteral("new-issuer"));
    store->setP8Path(QStringLiteral("/new/AuthKey.p8"));
    m_secrets->failWrites("asc.issuerID", 5);

    QFuture<std::optional<KeychainError>> failed = store->save();
    QTRY_VERIFY(failed.isFinished());
    QVERIFY(failed.result().has_value());
    QCOMPARE(failed.result()->code(), 5);
    const QString message = QStringLiteral("Speichern in der Keychain fehlgeschlagen: Kein Keychain-Dienst erreichbar "
                                           "(unter Linux: ein Secret Service wie gnome-keyring oder KWallet) (Fehler 5).");
    QCOMPARE(failed.result()->message(), message);
    QCOMPARE(store->saveError(), message);
    QCOMPARE(errorChanges.size(), 1);
    // The key ID written before the failure stays; the path keeps its old value.
    QCOMPARE(m_secrets->rawValue("asc.keyID"), std::optional(QByteArray("NEWKEY")));
    QCOMPARE(m_secrets->rawValue("asc.p8Path"), std::optional(QByteArray("/old/AuthKey.p8")));
    QVERIFY(store->isConfigured());
    QVERIFY(!store->isStored());

    m_secrets->failWrites("asc.issuerID", 0);
    QFuture<std::optional<KeychainError>> retried = store->save();
    QTRY_VERIFY(retried.isFinished());
    QCOMPARE(retried.result(), std::nullopt);
    QCOMPARE(store->saveError(), QString());
    QCOMPARE(m_secrets->rawValue("asc.p8Path"), std::optional(QByteArray("/new/AuthKey.p8")));
    QVERIFY(store->isStored());
}

void CredentialsStoreTest::storedMeansWhatTheNextStartFinds()
{
    m_secrets->setRawValue("asc.keyID", "2X9R4HXF34");
    m_secrets->setRawValue("asc.issuerID", "issuer");
    // No path item: the next start takes the default folder, as this one did.
    auto store = loadedStore();
    QVERIFY(store->isStored());
    QSignalSpy storedChanges(store.get(), &ASCCredentialsStore::storedChanged);

    store->setKeyID(QStringLiteral("TYPED"));
    QVERIFY(!store->isStored());
    store->setKeyID(QStringLiteral("2X9R4HXF34"));
    QVERIFY(store->isStored());

    store->setIssuerID(QStringLiteral("other"));
    QFuture<std::optional<KeychainError>> saved = store->save();
    QTRY_VERIFY(saved.isFinished());
    QVERIFY(store->isStored());
    QCOMPARE(storedChanges.size(), 1); // only the issuer differed

    store->removeStored();
    QVERIFY(!store->isStored());
    store = loadedStore();
    QVERIFY(!store->isConfigured());
    QVERIFY(!store->isStored());
}

void CredentialsStoreTest::keyFilesArePrivateAndComplete()
{
    QVERIFY(QDir(m_home->path()).mkpath("keys"));
    QVERIFY(writeFileAtomically(m_home->path() + "/keys/AuthKey.p8", pem));
    const auto store = loadedStore();
    store->setKeyID(QStringLiteral("2X9R4HXF34"));
    store->setIssuerID(QStringLiteral("57246542-96fe-1a63-e053-0824d011072a"));
    store->setP8Path(QStringLiteral("~/keys/AuthKey.p8"));

    const std::optional<QString> first = store->writeFastlaneAPIKeyFile();
    const std::optional<QString> second = store->writeFastlaneAPIKeyFile();
    QVERIFY(first && second);
    QVERIFY(*first != *second);
    const QRegularExpression name(
        "^tsn-asc-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$");
    for (const QString &path : {*first, *second}) {
        QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), instanceFolder());
        QCOMPARE(test::fileMode(path), 0600);
    }
    QCOMPARE(test::fileMode(keyFolder()), 0700);
    QCOMPARE(test::fileMode(instanceFolder()), 0700);
    QCOMPARE(readFile(*first), readFile(*second));

    const QJsonObject json = QJsonDocument::fromJson(*readFile(*first)).object();
    QCOMPARE(json, (QJsonObject{{"key_id", "2X9R4HXF34"},
                                {"issuer_id", "57246542-96fe-1a63-e053-0824d011072a"},
                                {"key", QString::fromLatin1(pem)},
                                {"in_house", false},
                                {"is_key_content_base64", false}}));
    // Compact, with the line breaks of the PEM as JSON escapes.
    QVERIFY(!readFile(*first)->contains('\n'));
    QVERIFY(readFile(*first)->contains("-----\\nMIGT"));
}

void CredentialsStoreTest::keyFileFailuresLeaveNothing_data()
{
    QTest::addColumn<QString>("keyID");
    QTest::addColumn<QString>("p8Path");
    QTest::addColumn<QByteArray>("content"); // null: nothing written at the path
    QTest::newRow("default key folder") << "K" << "" << QByteArray();
    QTest::newRow("missing file") << "K" << "~/absent.p8" << QByteArray();
    QTest::newRow("not UTF-8") << "K" << "~/latin1.p8" << QByteArray("\xff\xfe\n");
    QTest::newRow("not configured") << "" << "~/AuthKey.p8" << pem;
}

void CredentialsStoreTest::keyFileFailuresLeaveNothing()
{
    QFETCH(QString, keyID);
    QFETCH(QString, p8Path);
    QFETCH(QByteArray, content);
    QVERIFY(QDir(m_home->path()).mkpath(".appstoreconnect/private_keys"));
    const auto store = loadedStore();
    store->setKeyID(keyID);
    store->setIssuerID(QStringLiteral("issuer"));
    if (!p8Path.isEmpty())
        store->setP8Path(p8Path);
    if (!content.isNull())
        QVERIFY(writeFileAtomically(expandTilde(p8Path), content));
    QCOMPARE(store->writeFastlaneAPIKeyFile(), std::nullopt);
    QVERIFY(QDir(keyFolder()).isEmpty());
}

void CredentialsStoreTest::keyFolderOfAnotherKindIsNotUsed()
{
    const ASCCredentials credentials{"K", "I", m_home->path() + "/AuthKey.p8"};
    QVERIFY(writeFileAtomically(credentials.p8Path, pem));

    // A link planted under the folder's name is not followed.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), keyFolder()));
    QCOMPARE(FastlaneAPIKeyFile::write(credentials), std::nullopt);
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(QFile::remove(keyFolder()));

    // Our own folder opened to others is closed again before a key goes in.
    QVERIFY(QDir().mkdir(keyFolder()));
    QVERIFY(QFile::setPermissions(keyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(FastlaneAPIKeyFile::write(credentials));
    QCOMPARE(test::fileMode(keyFolder()), 0700);
}

void CredentialsStoreTest::staleKeyFilesAreRemoved()
{
    FastlaneAPIKeyFile::removeStale(); // no folder yet: nothing to do
    const std::optional<QString> folder = FastlaneAPIKeyFile::folder();
    QVERIFY(folder);
    for (const char *name : {"tsn-asc-0A1B.json", "tsn-asc-FFFF.json", "notes.json", "tsn-asc-x.txt"})
        QVERIFY(writeFileAtomically(QDir(*folder).filePath(name), "{}"));

    // The files of another instance: one still running, one gone. A folder under this
    // instance's own id is an earlier instance's that had it.
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    const auto stopRunning = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished();
    });
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForFinished());
    const QString alive = QDir(*folder).filePath(QString::number(running.processId()));
    const QString gone = QDir(*folder).filePath(QString::number(ended.processId()));
    for (const QString &instance : {alive, gone, instanceFolder()}) {
        QVERIFY(QDir().mkdir(instance, ownerOnlyFolderPermissions));
        QVERIFY(writeFileAtomically(instance + QStringLiteral("/tsn-asc-1C2D.json"), "{}"));
    }

    FastlaneAPIKeyFile::removeStale();
    QCOMPARE(QDir(*folder).entryList(QDir::Files, QDir::Name),
             QStringList({"notes.json", "tsn-asc-x.txt"}));
    QCOMPARE(QDir(alive).entryList(QDir::Files), QStringList{"tsn-asc-1C2D.json"});
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!QFileInfo::exists(instanceFolder()));
}

QTEST_GUILESS_MAIN(CredentialsStoreTest)
#include "tst_credentialsstore.moc"
