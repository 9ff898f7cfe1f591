/*
 * Checks how SettingsStore translates between its properties and the JSON values kept under their
 * keys in UserDefaults. The data-driven tests reach a property by name through the meta object, so
 * one test body serves texts, numbers, flags and enums. Reading is covered for absent, valid and
 * unusable values, writing for the stored form and the change signal. These tests keep the
 * defaults in memory; the last one goes through a file and a second store, as a restart would.
 */
#include "app/model/SettingsStore.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

namespace {

// An unknown name gives index -1 and with it an invalid property, which reads as an invalid
// QVariant. A misspelt row therefore fails its comparison.
QMetaProperty propertyOf(const char *name)
{
    const QMetaObject &meta = SettingsStore::staticMetaObject;
    return meta.property(meta.indexOfProperty(name));
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyDefaultsGiveTheDefaults();
    void storedValues_data();
    void storedValues();
    void assignmentWritesStoredForm_data();
    void assignmentWritesStoredForm();
    void sameValueIsWrittenAgainWithoutNotice();
    void constructionWritesNothing();
    void everySettingSurvivesARestart();
};

void SettingsStoreTest::emptyDefaultsGiveTheDefaults()
{
    // Declared before the store that is built on it, so it is destroyed after the store.
    const auto defaults = UserDefaults::inMemory();
    const SettingsStore store(*defaults);
    QCOMPARE(store.projectsRoot(), QDir::homePath() + QStringLiteral("/workspace"));
    QCOMPARE(store.preferredConnectionMode(), ConnectionMode::Browser);
    QCOMPARE(store.parallelWorkers(), 3);
    QCOMPARE(store.confirmBeforeUpload(), true);
    QCOMPARE(store.ascVersionPreference(), VersionSource::EditableThenLive);
    QCOMPARE(store.preloadStatusOnLaunch(), true);
    QCOMPARE(store.onboardingCompleted(), false);
    // The stored flag says the opposite: with no opt-out under its key, telemetry counts as
    // enabled.
    QCOMPARE(store.telemetryEnabled(), true);
    QCOMPARE(store.translationMasterLanguage(), QStringLiteral("de-DE"));
    QCOMPARE(store.translationUseAgent(), false);
    QCOMPARE(store.translationAgent(), QStringLiteral("claude"));
    QCOMPARE(store.translationLocalURL(), QStringLiteral("http://127.0.0.1:8080/v1"));
    QCOMPARE(store.translationLocalModel(), QString());
    QCOMPARE(store.ascBaseURL(), QStringLiteral("https://api.appstoreconnect.apple.com"));
    QCOMPARE(store.updateConfigURL(), QString());
    QCOMPARE(store.telemetryEndpoint(), QString());
}

void SettingsStoreTest::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // The parameters turn the literals of the rows into the exact column types, which newRow's
    // stream operator needs: a bare literal would not match a QString or QJsonValue column.
    const auto row = [](const char *name, const QString &key, const QJsonValue &stored,
                        const char *property, const QVariant &expected) {
        QTest::newRow(name) << key << stored << QByteArray(property) << expected;
    };
    // The tilde is handed out as stored, not replaced by the home folder.
    row("stored tilde root kept", "projects.root", "~/Projekte", "projectsRoot", QStringLiteral("~/Projekte"));
    // A number where a text belongs is treated like an absent key, so the default folder is
    // returned.
    row("root of wrong kind", "projects.root", 7, "projectsRoot",
        QVariant(QDir::homePath() + QStringLiteral("/workspace")));
    row("connection apiKey", "asc.connectionMode", "apiKey", "preferredConnectionMode",
        QVariant::fromValue(ConnectionMode::ApiKey));
    row("connection browser", "asc.connectionMode", "browser", "preferredConnectionMode",
        QVariant::fromValue(ConnectionMode::Browser));
    // The raw value has to match in case as well. "APIKEY" is unknown and gives the default,
    // Browser; "Live" below falls back in the same way.
    row("connection other case", "asc.connectionMode", "APIKEY", "preferredConnectionMode",
        QVariant::fromValue(ConnectionMode::Browser));
    row("preference live", "asc.versionPreference", "live", "ascVersionPreference",
        QVariant::fromValue(VersionSource::Live));
    row("preference Live", "asc.versionPreference", "Live", "ascVersionPreference",
        QVariant::fromValue(VersionSource::EditableThenLive));
    row("workers integer", "screenshots.parallelWorkers", 6, "parallelWorkers", 6);
    // Text is not parsed as a number: "6" gives the default of 3, not 6.
    row("workers as text", "screenshots.parallelWorkers", "6", "parallelWorkers", 3);
    // A fraction is not rounded to 2 but refused as a whole, which again gives 3.
    row("workers fraction", "screenshots.parallelWorkers", 2.5, "parallelWorkers", 3);
    // Zero and -4 are whole numbers and so are accepted, but then raised to the minimum of 1. They
    // do not fall back to 3 as the unusable values above do.
    row("workers zero reads one", "screenshots.parallelWorkers", 0, "parallelWorkers", 1);
    row("workers negative reads one", "screenshots.parallelWorkers", -4, "parallelWorkers", 1);
    row("confirm false", "upload.confirmBeforeUpload", false, "confirmBeforeUpload", false);
    row("confirm as text", "upload.confirmBeforeUpload", "no", "confirmBeforeUpload", true);
    row("preload false", "asc.preloadStatusOnLaunch", false, "preloadStatusOnLaunch", false);
    row("onboarding done", "app.onboardingCompleted", true, "onboardingCompleted", true);
    row("opted out", "telemetry_opt_out", true, "telemetryEnabled", false);
    // The text "true" is not a boolean, so it does not count as an opt-out and telemetry stays
    // enabled.
    row("opt-out as text", "telemetry_opt_out", "true", "telemetryEnabled", true);
    row("master language", "translation.masterLanguage", "en-US", "translationMasterLanguage",
        QStringLiteral("en-US"));
    row("use agent", "translation.useAgent", true, "translationUseAgent", true);
    row("agent", "translation.agent", "codex", "translationAgent", QStringLiteral("codex"));
    row("local url", "translation.localURL", "http://127.0.0.1:1234/v1", "translationLocalURL",
        QStringLiteral("http://127.0.0.1:1234/v1"));
    row("local model", "translation.localModel", "qwen", "translationLocalModel", QStringLiteral("qwen"));
    row("asc host", "asc.baseURL", "http://127.0.0.1:4000", "ascBaseURL", QStringLiteral("http://127.0.0.1:4000"));
    row("update host", "update.configURL", "http://127.0.0.1:4001", "updateConfigURL",
        QStringLiteral("http://127.0.0.1:4001"));
    row("telemetry host", "telemetry.endpoint", "http://127.0.0.1:4002", "telemetryEndpoint",
        QStringLiteral("http://127.0.0.1:4002"));
}

void SettingsStoreTest::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    const auto defaults = UserDefaults::inMemory();
    // The value is stored before the store exists, so the row holds whether the store reads at
    // construction or at each call.
    defaults->setValue(key, stored);
    SettingsStore store(*defaults);
    QCOMPARE(propertyOf(property.constData()).read(&store), expected);
}

void SettingsStoreTest::assignmentWritesStoredForm_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");

    QTest::newRow("root, unchecked") << QByteArray("projectsRoot") << QVariant(QStringLiteral("~/x"))
                                     << "projects.root" << QJsonValue("~/x");
    // The setter writes -2 as it is; the minimum of 1 is applied when the value is read, as the
    // rows for stored values show.
    QTest::newRow("workers, unchecked") << QByteArray("parallelWorkers") << QVariant(-2)
                                        << "screenshots.parallelWorkers" << QJsonValue(-2);
    QTest::newRow("preference as raw value")
        << QByteArray("ascVersionPreference") << QVariant::fromValue(VersionSource::Live)
        << "asc.versionPreference" << QJsonValue("live");
    // Turning telemetry off stores true, because the key records the opt-out.
    QTest::newRow("telemetry inverted") << QByteArray("telemetryEnabled") << QVariant(false)
                                        << "telemetry_opt_out" << QJsonValue(true);
    QTest::newRow("empty model kept as text") << QByteArray("translationLocalModel") << QVariant(QString(""))
                                              << "translation.localModel" << QJsonValue("");
    QTest::newRow("onboarding") << QByteArray("onboardingCompleted") << QVariant(true)
                                << "app.onboardingCompleted" << QJsonValue(true);
    QTest::newRow("asc host") << QByteArray("ascBaseURL") << QVariant(QStringLiteral("http://127.0.0.1:9"))
                              << "asc.baseURL" << QJsonValue("http://127.0.0.1:9");
}

void SettingsStoreTest::assignmentWritesStoredForm()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);

    const auto defaults = UserDefaults::inMemory();
    SettingsStore store(*defaults);
    const QMetaProperty meta = propertyOf(property.constData());
    // notifySignal gives the property's own change signal, so the same spy code works for each
    // row.
    QSignalSpy changed(&store, meta.notifySignal());
    // Has to be read before the write, since afterwards the old value is gone. A row whose value
    // equals the current one expects no signal but must still be stored.
    const bool differs = meta.read(&store) != value;
    QVERIFY(meta.write(&store, value));
    QCOMPARE(changed.count(), differs ? 1 : 0);
    QCOMPARE(defaults->value(key), stored);
    // The next start reads what was written.
    const SettingsStore reread(*defaults);
    // Both stores are compared through the getter, so an unchecked value such as -2 has to read
    // the same before and after a restart.
    QCOMPARE(meta.read(&reread), meta.read(&store));
}

void SettingsStoreTest::sameValueIsWrittenAgainWithoutNotice()
{
    const auto defaults = UserDefaults::inMemory();
    defaults->setBoolean(QStringLiteral("telemetry_opt_out"), false);
    SettingsStore store(*defaults);
    QSignalSpy changed(&store, &SettingsStore::telemetryEnabledChanged);
    // With the key removed behind the store's back, finding it again after the next assignment
    // proves that something was written.
    defaults->remove(QStringLiteral("telemetry_opt_out"));

    store.setTelemetryEnabled(true);
    // Telemetry was already on, so there is no signal, yet the key is back with the value false.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(defaults->value(QStringLiteral("telemetry_opt_out")), QJsonValue(false));

    store.setTelemetryEnabled(false);
    store.setTelemetryEnabled(false);
    // Of the two assignments of false only the first changes the value, so one signal is expected.
    QCOMPARE(changed.count(), 1);
}

void SettingsStoreTest::constructionWritesNothing()
{
    const auto defaults = UserDefaults::inMemory();
    const SettingsStore store(*defaults);
    // An absent key and a stored default look alike through the getters, so the defaults
    // themselves are asked whether a key exists.
    for (const QString &key :
         {SettingsStore::projectsRootKey, SettingsStore::connectionModeKey, SettingsStore::parallelWorkersKey,
          SettingsStore::versionPreferenceKey, SettingsStore::telemetryOptOutKey, SettingsStore::ascBaseURLKey})
        QVERIFY2(!defaults->contains(key), qPrintable(key));
}

// Each writable setting changed away from its default, written to a settings file, and
// read back by a new store over a new reading of the same file, as at the next start.
void SettingsStoreTest::everySettingSurvivesARestart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The config folder does not exist yet, so the first write has to create it.
    const QString file = folder.filePath(QStringLiteral("config/defaults.json"));
    const QMetaObject &meta = SettingsStore::staticMetaObject;
    QMap<QByteArray, QVariant> written;
    {
        // The inner block ends the first store and its defaults before the file is opened again,
        // so the values read later come from the file.
        const auto defaults = UserDefaults::atFile(file);
        SettingsStore store(*defaults);
        // Starting at propertyOffset leaves out what QObject declares, such as objectName.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            if (!property.isWritable())
                continue;
            // The new value is derived from the current one so that it surely differs: a flag is
            // flipped, a worker count of 3 becomes 5, and a text gets the property's name. With
            // the name in it, two settings sharing one key would be noticed. The umlaut also has
            // to survive the file.
            const QVariant current = property.read(&store);
            QVariant changed;
            if (current.typeId() == QMetaType::Bool)
                changed = !current.toBool();
            else if (current.typeId() == QMetaType::Int)
                changed = current.toInt() + 2;
            else if (current.typeId() == QMetaType::QString)
                changed = QString(QStringLiteral("geändert-") + QString::fromLatin1(property.name()));
            else if (current.canConvert<VersionSource>())
                changed = QVariant::fromValue(current.value<VersionSource>() == VersionSource::Live
                                                  ? VersionSource::EditableThenLive
                                                  : VersionSource::Live);
            // A writable setting of a type not handled above leaves the variant invalid and fails
            // here under its name. A new type needs a branch of its own.
            QVERIFY2(changed.isValid(), property.name());
            QVERIFY2(property.write(&store, changed), property.name());
            // Keeps what the getter returns and not what was assigned, because a getter may adjust
            // the value it hands out.
            written.insert(property.name(), property.read(&store));
        }
        QVERIFY(defaults->lastWriteError().isEmpty());
    }
    // Guards against a loop that found no writable property, in which case the comparison below
    // would pass without checking anything.
    QVERIFY(written.contains("translationUseAgent"));
    const auto reread = UserDefaults::atFile(file);
    const SettingsStore restarted(*reread);
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        QCOMPARE(propertyOf(it.key().constData()).read(&restarted), it.value());
}

// A core application is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
