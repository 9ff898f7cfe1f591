// The one key-file chooser of the key page and the onboarding, and the addresses of the
// App Store Connect website.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/AppStoreConnectWebsite.h"
#include "app/appstoreconnect/KeyFileChooser.h"
#include "app/platform/MemorySecretStore.h"
#include "app/shell/TessarinStudioApp.h"
#include "tests/support/Gallery.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

// Each test function and each data row runs with HOME pointing to a fresh temporary folder, so the
// real key folder of whoever runs the tests is neither read nor changed. The dialogs are real
// widgets that are shown, which is why the tests wait for visibility and deletion instead of
// checking at once.
class KeyFileChooserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsInTheKeyFolderOrAtHome_data();
    void startsInTheKeyFolderOrAtHome();
    void chosenFileGoesIntoTheStore();
    void cancelChangesNothing();
    void websiteAddresses_data();
    void websiteAddresses();

private:
    // The home folder of the current run. init() replaces it, and that deletes the folder of the
    // run before.
    std::unique_ptr<QTemporaryDir> m_home;
    // The HOME value found by init(), which cleanup() puts back.
    QByteArray m_oldHome;
};

// The chooser as the user sees it, in German.
void KeyFileChooserTest::initTestCase() { QVERIFY(TessarinStudioApp::loadQtTranslations(QLocale::system())); }

void KeyFileChooserTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    // On Unix, Qt reads HOME anew when asked for the home folder, so changing the variable is
    // enough to redirect it. encodeName gives the bytes the file system expects.
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

// QtTest calls this after a failed test function too, so a check that returns early does not leave
// HOME redirected.
void KeyFileChooserTest::cleanup() { qputenv("HOME", m_oldHome); }

void KeyFileChooserTest::startsInTheKeyFolderOrAtHome_data()
{
    QTest::addColumn<bool>("keyFolderExists");
    QTest::addColumn<QString>("picture");
    QTest::newRow("key folder exists") << true << u"appstoreconnect-key-chooser-key-folder"_s;
    QTest::newRow("no key folder") << false << u"appstoreconnect-key-chooser-home"_s;
}

void KeyFileChooserTest::startsInTheKeyFolderOrAtHome()
{
    QFETCH(bool, keyFolderExists);
    QFETCH(QString, picture);
    // The default folder follows HOME, so this must be asked after init() has changed it.
    const QString keys = ASCCredentialsStore::defaultKeyFolder();
    QCOMPARE(keys, m_home->path() + u"/.appstoreconnect/private_keys"_s);
    if (keyFolderExists) {
        QVERIFY(QDir().mkpath(keys));
        // With a matching key in the folder, the check for an empty name field below also covers a
        // chooser that would preselect the file.
        QFile key(keys + u"/AuthKey_2X9R4HXF34.p8"_s);
        QVERIFY(key.open(QIODevice::WriteOnly));
    }
    // The working folder is never where it starts.
    const QString oldWorkingFolder = QDir::currentPath();
    QTemporaryDir working;
    QVERIFY(QDir::setCurrent(working.path()));
    // Declared after the temporary folder and so run before that folder is removed: the process
    // has left it by the time it is deleted.
    const auto restoreWorkingFolder = qScopeGuard([&] { QDir::setCurrent(oldWorkingFolder); });
    QWidget parent;
    parent.resize(900, 600);
    // The QPointer becomes null when the dialog is destroyed, which the last check of this test
    // waits for.
    QPointer<QFileDialog> dialog = makeKeyFileChooser(&parent);
    QCOMPARE(dialog->parentWidget(), &parent);
    QCOMPARE(dialog->windowTitle(), u"App-Store-Connect-API-Key wählen"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), QStringList{u"API-Key (*.p8)"_s});
    QCOMPARE(QDir(dialog->directory()).absolutePath(), keyFolderExists ? keys : m_home->path());
    parent.show();
    dialog->open();
    QTRY_VERIFY(dialog->isVisible());
    // Nothing is typed into the name field for the user, whichever folder it starts in.
    const auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    // The object names belong to Qt's own dialog. A native file dialog has no such child widgets,
    // and the test would stop here.
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
    // The folder shown is the start folder, and the chooser speaks German.
    const auto *lookIn = dialog->findChild<QComboBox *>(u"lookInCombo"_s);
    QVERIFY(lookIn);
    QCOMPARE(lookIn->currentText(), QDir::toNativeSeparators(keyFolderExists ? keys : m_home->path()));
    const auto *lookInLabel = dialog->findChild<QLabel *>(u"lookInLabel"_s);
    QVERIFY(lookInLabel);
    QCOMPARE(lookInLabel->text(), u"Suchen in:"_s);
    // Qt's own dialog, not checked for layout: its "Suchen in:" box cuts the test's long
    // temporary paths as Qt draws it, however the chooser is opened.
    shoot(dialog, picture);
    dialog->reject();
    // The deletion needs the event loop, so a single check right after reject() could still find
    // the dialog alive.
    QTRY_VERIFY(!dialog); // deleted when closed
}

void KeyFileChooserTest::chosenFileGoesIntoTheStore()
{
    MemorySecretStore secrets;
    ASCCredentialsStore store(secrets);
    // Wait for the store to finish loading, so that the values compared below come from the
    // chooser.
    QTRY_VERIFY(store.isLoaded());
    QWidget parent;
    parent.show();
    QFileDialog *dialog = openKeyFileChooser(store, &parent);
    QTRY_VERIFY(dialog->isVisible());
    // Emitting the signal by hand tests the link from dialog to store without clicking through the
    // dialog, and the file does not have to exist.
    Q_EMIT dialog->fileSelected(u"/keys/AuthKey_ABC123.p8"_s);
    QCOMPARE(store.p8Path(), u"/keys/AuthKey_ABC123.p8"_s);
    // The key ID is taken from the file name: "AuthKey_ABC123.p8" gives "ABC123".
    QCOMPARE(store.keyID(), u"ABC123"_s);
    // Choosing a file fills in the store's fields but writes nothing to the secret store.
    QVERIFY(secrets.calls().filter(u"write"_s).isEmpty());
}

void KeyFileChooserTest::cancelChangesNothing()
{
    MemorySecretStore secrets;
    ASCCredentialsStore store(secrets);
    QTRY_VERIFY(store.isLoaded());
    // The name "old.p8" yields no key ID, so the ID must still be empty after the cancel.
    store.setP8Path(u"/keys/old.p8"_s);
    QWidget parent;
    parent.show();
    QPointer<QFileDialog> dialog = openKeyFileChooser(store, &parent);
    QTRY_VERIFY(dialog->isVisible());
    dialog->reject();
    QTRY_VERIFY(!dialog);
    QCOMPARE(store.p8Path(), u"/keys/old.p8"_s);
    QCOMPARE(store.keyID(), QString());
}

void KeyFileChooserTest::websiteAddresses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address"); // empty: no address
    QTest::newRow("API keys") << AppStoreConnectWebsite::apiKeysPath
                              << u"https://appstoreconnect.apple.com/access/integrations/api"_s;
    QTest::newRow("an app") << u"/apps/1234567890/distribution"_s
                            << u"https://appstoreconnect.apple.com/apps/1234567890/distribution"_s;
    QTest::newRow("apps without an ID") << u"/apps"_s << u"https://appstoreconnect.apple.com/apps"_s;
    // A "path" that would make another host of it gives no address.
    QTest::newRow("user part") << u"@example.org/x"_s << QString();
    // This path starts with a slash, so the host has already ended and the rest stays a path,
    // doubled slash included. The address is therefore valid.
    QTest::newRow("host after the slash") << u"//example.org/x"_s << u"https://appstoreconnect.apple.com//example.org/x"_s;
    // After the host name, ":8443" would be read as a port.
    QTest::newRow("port") << u":8443/x"_s << QString();
    // A blank is refused and not rewritten as "%20".
    QTest::newRow("space") << u"/apps/a b"_s << QString();
}

void KeyFileChooserTest::websiteAddresses()
{
    QFETCH(QString, path);
    QFETCH(QString, address);
    const QUrl url = AppStoreConnectWebsite::url(path);
    QCOMPARE(url.isValid(), !address.isEmpty());
    if (!address.isEmpty())
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
    // Does not depend on the row; it ties the ready-made page address to the one the first row
    // builds from apiKeysPath.
    QCOMPARE(AppStoreConnectWebsite::apiKeysPage().toString(),
             u"https://appstoreconnect.apple.com/access/integrations/api"_s);
}

// The chooser is a widget, so this test needs the full application object and not the core one.
QTEST_MAIN(KeyFileChooserTest)
#include "tst_keyfilechooser.moc"
