// The German messages of a failed save to the secret store. A message bus without a Secret
// Service answers in English that no service provides the name: the user reads "no
// service", as where no bus runs at all.
#include "app/platform/SecretStore.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

namespace {

const QString noService = QStringLiteral(
    "Speichern in der Keychain fehlgeschlagen: Kein Keychain-Dienst erreichbar (unter Linux: ein Secret Service wie "
    "gnome-keyring oder KWallet) (Fehler 5).");

} // namespace

class KeychainErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
};

void KeychainErrorTest::messages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("meaning");
    QTest::newRow("no .service file for the Secret Service")
        << 7 << "The name org.freedesktop.secrets was not provided by any .service files" << noService << 5;
    QTest::newRow("the bus's error name")
        << 7 << "org.freedesktop.DBus.Error.ServiceUnknown: The name is not activatable" << noService << 5;
    QTest::newRow("no such object") << 7 << "No such object path '/org/freedesktop/secrets/aliases/default'"
                                    << noService << 5;
    QTest::newRow("no backend") << 5 << "" << noService << 5;
    QTest::newRow("another store text stays in parentheses")
        << 7 << "Unknown error. "
        << "Speichern in der Keychain fehlgeschlagen: Die Keychain meldet einen Fehler (Fehler 7: Unknown error)." << 7;
    QTest::newRow("a code that explains itself")
        << 4 << "Access denied"
        << "Speichern in der Keychain fehlgeschlagen: Zugriff verweigert, ist die Keychain gesperrt? (Fehler 4)." << 4;
}

void KeychainErrorTest::messages()
{
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    QFETCH(int, meaning);
    const KeychainError error(code, detail);
    QCOMPARE(error.message(), message);
    QCOMPARE(error.code(), meaning);
}

QTEST_MAIN(KeychainErrorTest)
#include "tst_keychainerror.moc"
