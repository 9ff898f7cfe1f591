// The key connection page over a credentials store in memory: fields, buttons, saving,
// removing, the key-file chooser, and a picture of the page in the gallery.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/ConnectionView.h"
#include "app/kit/Colors.h"
#include "app/kit/GlassCard.h"
#include "app/kit/SymbolLabel.h"
#include "app/platform/MemorySecretStore.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

class ConnectionViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void fieldsEditTheStoreAndFollowIt();
    void actionsFollowTheValuesInMemory_data();
    void actionsFollowTheValuesInMemory();
    void saveWritesTheKeychainThenLoadsStatuses();
    void markShowsOnlyWhatIsStored();
    void failedSaveIsShownAndStillLoadsStatuses();
    void disabledButtonsLookDisabled();
    void removeDeletesTheItemsAndKeepsThePath();
    void chooseKeyFile_data();
    void chooseKeyFile();
    void cancelledChooserChangesNothing();
    void consoleLinkOpensTheKeysPage();
    void galleryPage();

private:
    // The file dialog the page has open, or null.
    QFileDialog *openChooser();

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    RecordingDesktop m_desktop;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<ASCCredentialsStore> m_store;
    std::unique_ptr<ConnectionView> m_view;
    int m_statusLoads = 0;
    // What the Keychain held for the key ID when the statuses were asked for.
    std::optional<QByteArray> m_keyIDAtLoad;
};

void ConnectionViewTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    m_secrets = std::make_unique<MemorySecretStore>();
    m_store = std::make_unique<ASCCredentialsStore>(*m_secrets);
    QTRY_VERIFY(m_store->isLoaded());
    m_statusLoads = 0;
    m_keyIDAtLoad.reset();
    m_view = std::make_unique<ConnectionView>(*m_store, m_desktop, [this] {
        ++m_statusLoads;
        m_keyIDAtLoad = m_secrets->rawValue(ASCCredentialsStore::keyIDAccount);
    });
    m_view->resize(800, 640);
}

void ConnectionViewTest::cleanup()
{
    m_view.reset();
    m_store.reset();
    qputenv("HOME", m_oldHome);
}

QFileDialog *ConnectionViewTest::openChooser()
{
    m_view->show();
    QTest::mouseClick(m_view->chooseButton(), Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    [&] { QTRY_VERIFY((dialog = m_view->findChild<QFileDialog *>()) && dialog->isVisible()); }();
    return dialog;
}

void ConnectionViewTest::fieldsEditTheStoreAndFollowIt()
{
    QTest::keyClicks(m_view->keyIDField(), u"ABC"_s);
    QCOMPARE(m_store->keyID(), u"ABC"_s);
    QTest::keyClicks(m_view->issuerIDField(), u" 69a6de70 "_s);
    QCOMPARE(m_store->issuerID(), u" 69a6de70 "_s); // never trimmed
    m_store->setP8Path(u"/keys/AuthKey_ABC.p8"_s);
    QCOMPARE(m_view->p8PathField()->text(), u"/keys/AuthKey_ABC.p8"_s);
    QCOMPARE(m_view->p8PathField()->placeholderText(), u"~/.appstoreconnect/private_keys/AuthKey_XXXX.p8"_s);
    QVERIFY(QRegularExpression(u"^z\\. B\\. [A-Z0-9]{10}$"_s).match(m_view->keyIDField()->placeholderText()).hasMatch());
    QCOMPARE(m_view->issuerIDField()->placeholderText(), u"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"_s);
    // Typing is not saving.
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());
}

void ConnectionViewTest::actionsFollowTheValuesInMemory_data()
{
    QTest::addColumn<QString>("keyID");
    QTest::addColumn<QString>("issuerID");
    QTest::addColumn<QString>("p8Path");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("configured"); // "Entfernen" enabled; typed is not stored: no "hinterlegt"
    QTest::newRow("nothing but a path") << QString() << QString() << u"/k.p8"_s << false << false;
    QTest::newRow("key ID only") << u"K"_s << QString() << u"/k.p8"_s << false << false;
    QTest::newRow("both IDs, no path") << u"K"_s << u"I"_s << QString() << true << false;
    QTest::newRow("both IDs, default folder") << u"K"_s << u"I"_s << ASCCredentialsStore::defaultKeyFolder() << true << true;
}

void ConnectionViewTest::actionsFollowTheValuesInMemory()
{
    QFETCH(QString, keyID);
    QFETCH(QString, issuerID);
    QFETCH(QString, p8Path);
    QFETCH(bool, canSave);
    QFETCH(bool, configured);
    m_store->setKeyID(keyID);
    m_store->setIssuerID(issuerID);
    m_store->setP8Path(p8Path);
    QCOMPARE(m_view->saveButton()->isEnabled(), canSave);
    QCOMPARE(m_view->removeButton()->isEnabled(), configured);
    QVERIFY(!m_view->configuredMark()->isVisibleTo(m_view.get()));
    QVERIFY(m_view->chooseButton()->isEnabled());
}

void ConnectionViewTest::saveWritesTheKeychainThenLoadsStatuses()
{
    QTest::keyClicks(m_view->keyIDField(), u"2X9R4HXF34"_s);
    QTest::keyClicks(m_view->issuerIDField(), u"69a6de70-03db-47e3-e053-5b8c7c11a4d1"_s);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_statusLoads, 1);
    QCOMPARE(m_keyIDAtLoad, std::optional(QByteArray("2X9R4HXF34")));
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::issuerIDAccount),
             std::optional(QByteArray("69a6de70-03db-47e3-e053-5b8c7c11a4d1")));
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::p8PathAccount),
             std::optional(ASCCredentialsStore::defaultKeyFolder().toUtf8()));
    QVERIFY(m_view->saveErrorLabel()->isHidden());
}

// "hinterlegt" says what the next start finds: not values typed before any save, and not
// a value changed after it.
void ConnectionViewTest::markShowsOnlyWhatIsStored()
{
    m_store->setKeyID(u"K"_s);
    m_store->setIssuerID(u"I"_s);
    QVERIFY(m_store->isConfigured());
    QVERIFY(!m_view->configuredMark()->isVisibleTo(m_view.get()));
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(m_view->configuredMark()->isVisibleTo(m_view.get()));
    QTest::keyClicks(m_view->keyIDField(), u"2"_s);
    QVERIFY(!m_view->configuredMark()->isVisibleTo(m_view.get()));
}

void ConnectionViewTest::failedSaveIsShownAndStillLoadsStatuses()
{
    m_secrets->failWrites(ASCCredentialsStore::issuerIDAccount, 5);
    m_store->setKeyID(u"K"_s);
    m_store->setIssuerID(u"I"_s);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_statusLoads, 1);
    QVERIFY(!m_view->saveErrorLabel()->isHidden());
    QCOMPARE(m_view->saveErrorLabel()->text(), KeychainError(5).message());
    QVERIFY(m_view->saveErrorLabel()->text().contains(u"Kein Keychain-Dienst erreichbar"_s));
    QCOMPARE(m_store->issuerID(), u"I"_s); // kept as typed
    // Configured in memory, yet nothing is stored: no "hinterlegt" while the failure stands.
    QVERIFY(m_store->isConfigured());
    QVERIFY(!m_view->configuredMark()->isVisibleTo(m_view.get()));

    // The message stands beside the button, in its row.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    const QRect button(m_view->saveButton()->mapTo(m_view.get(), QPoint(0, 0)), m_view->saveButton()->size());
    const QRect message(m_view->saveErrorLabel()->mapTo(m_view.get(), QPoint(0, 0)),
                        m_view->saveErrorLabel()->size());
    QVERIFY(message.left() > button.right());
    QVERIFY(message.top() < button.bottom() && message.bottom() > button.top());
    QVERIFY(message.right() < m_view->removeButton()->mapTo(m_view.get(), QPoint(0, 0)).x());
    shoot(m_view.get(), u"appstoreconnect-save-failed"_s);
    TSN_VERIFY_LAYOUT(m_view.get());

    // A save that works takes the message away and shows the mark.
    m_secrets->failWrites(ASCCredentialsStore::issuerIDAccount, 0);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_statusLoads, 2);
    QVERIFY(m_view->saveErrorLabel()->isHidden());
    QVERIFY(m_view->configuredMark()->isVisibleTo(m_view.get()));
}

void ConnectionViewTest::disabledButtonsLookDisabled()
{
    m_view->resize(900, 480);
    m_store->setP8Path(u"/keys/AuthKey.p8"_s);
    QPushButton *save = m_view->saveButton();
    QPushButton *remove = m_view->removeButton();
    QVERIFY(!save->isEnabled() && !remove->isEnabled());
    const QImage disabled = shoot(m_view.get(), u"appstoreconnect-buttons-disabled"_s);
    TSN_VERIFY_LAYOUT(m_view.get());
    const auto look = [this](QPushButton *button) {
        return button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage saveOff = look(save);
    const QImage removeOff = look(remove);
    // Disabled: the palette's disabled colours, neither the accent fill nor red text.
    const QPalette page = m_view->palette();
    QCOMPARE(save->palette().color(QPalette::Disabled, QPalette::ButtonText),
             page.color(QPalette::Disabled, QPalette::ButtonText));
    QCOMPARE(save->palette().color(QPalette::Disabled, QPalette::Button), page.color(QPalette::Disabled, QPalette::Button));
    QCOMPARE(remove->palette().color(QPalette::Disabled, QPalette::ButtonText),
             page.color(QPalette::Disabled, QPalette::ButtonText));

    m_store->setKeyID(u"K"_s);
    m_store->setIssuerID(u"I"_s);
    QVERIFY(save->isEnabled() && remove->isEnabled());
    QVERIFY(disabled != shoot(m_view.get(), u"appstoreconnect-buttons-enabled"_s));
    TSN_VERIFY_LAYOUT(m_view.get());
    QCOMPARE(save->palette().color(QPalette::Active, QPalette::Button), Colors::accent(m_view->card()));
    QCOMPARE(remove->palette().color(QPalette::Active, QPalette::ButtonText), Colors::red());
    // The two states can be told apart on screen.
    QVERIFY(look(save) != saveOff);
    QVERIFY(look(remove) != removeOff);
    const QColor fillOn = pixelAt(look(save), QPoint(6, save->height() / 2));
    const QColor fillOff = pixelAt(saveOff, QPoint(6, save->height() / 2));
    QVERIFY2(!isNear(fillOn, fillOff, 24), qPrintable(fillOn.name() + u" vs "_s + fillOff.name()));
}

void ConnectionViewTest::removeDeletesTheItemsAndKeepsThePath()
{
    m_secrets->setRawValue(ASCCredentialsStore::keyIDAccount, "K1");
    m_secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, "I1");
    m_secrets->setRawValue(ASCCredentialsStore::p8PathAccount, "/keys/AuthKey_K1.p8");
    ASCCredentialsStore stored(*m_secrets);
    QTRY_VERIFY(stored.isLoaded());
    ConnectionView view(stored, m_desktop, [this] { ++m_statusLoads; });
    QVERIFY(view.removeButton()->isEnabled());
    QVERIFY(view.configuredMark()->isVisibleTo(&view));
    const qsizetype before = m_secrets->calls().size();

    QTest::mouseClick(view.removeButton(), Qt::LeftButton);
    QCOMPARE(m_secrets->calls().mid(before),
             (QStringList{u"remove asc.keyID"_s, u"remove asc.issuerID"_s, u"remove asc.p8Path"_s}));
    QCOMPARE(view.keyIDField()->text(), QString());
    QCOMPARE(view.issuerIDField()->text(), QString());
    QCOMPARE(view.p8PathField()->text(), u"/keys/AuthKey_K1.p8"_s);
    QVERIFY(!view.removeButton()->isEnabled());
    QVERIFY(!view.saveButton()->isEnabled());
    QVERIFY(!view.configuredMark()->isVisibleTo(&view));
    QCOMPARE(m_statusLoads, 0);
}

void ConnectionViewTest::chooseKeyFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("keyIDBefore");
    QTest::addColumn<QString>("keyIDAfter");
    QTest::newRow("key ID from the name") << u"AuthKey_2X9R4HXF34.p8"_s << QString() << u"2X9R4HXF34"_s;
    QTest::newRow("entered key ID stays") << u"AuthKey_2X9R4HXF34.p8"_s << u"MANUAL"_s << u"MANUAL"_s;
    QTest::newRow("other names set only the path") << u"team-key.p8"_s << QString() << QString();
}

void ConnectionViewTest::chooseKeyFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, keyIDBefore);
    QFETCH(QString, keyIDAfter);
    const QString folder = ASCCredentialsStore::defaultKeyFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString key = folder + u'/' + fileName;
    QFile file(key);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m_store->setKeyID(keyIDBefore);

    QFileDialog *dialog = openChooser();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"App-Store-Connect-API-Key wählen"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QVERIFY(dialog->nameFilters().join(u' ').contains(u"(*.p8)"_s));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), folder);

    dialog->selectFile(key);
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
    QCOMPARE(m_store->p8Path(), key);
    QCOMPARE(m_store->keyID(), keyIDAfter);
    QCOMPARE(m_view->p8PathField()->text(), key);
    QVERIFY(m_secrets->calls().filter(u"write"_s).isEmpty());
}

void ConnectionViewTest::cancelledChooserChangesNothing()
{
    m_store->setP8Path(u"/keys/old.p8"_s);
    QFileDialog *dialog = openChooser();
    QVERIFY(dialog);
    // No key folder yet: the page's chooser starts at home, not in the working folder.
    QCOMPARE(QDir(dialog->directory()).absolutePath(), m_home->path());
    dialog->reject();
    QCOMPARE(m_store->p8Path(), u"/keys/old.p8"_s);
    QCOMPARE(m_store->keyID(), QString());

    // A relative name becomes an absolute path.
    ConnectionView::applyChosenKeyFile(*m_store, u"AuthKey_REL.p8"_s);
    QCOMPARE(m_store->p8Path(), QDir::current().absoluteFilePath(u"AuthKey_REL.p8"_s));
    QCOMPARE(m_store->keyID(), u"REL"_s);
}

void ConnectionViewTest::consoleLinkOpensTheKeysPage()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QLabel *link = m_view->consoleLink();
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(m_desktop.opened.size(), 1);
    QCOMPARE(m_desktop.opened.first().scheme(), u"https"_s);
    QCOMPARE(m_desktop.opened.first().path(), u"/access/integrations/api"_s);
}

void ConnectionViewTest::galleryPage()
{
    m_store->setKeyID(u"2X9R4HXF34"_s);
    m_store->setIssuerID(u"69a6de70-03db-47e3-e053-5b8c7c11a4d1"_s);
    m_secrets->failWrites(ASCCredentialsStore::keyIDAccount, 5);
    QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_statusLoads, 1);
    m_view->resize(900, 640);
    shoot(m_view.get(), u"appstoreconnect-connection"_s);
    TSN_VERIFY_LAYOUT(m_view.get());

    // The column is at most 680 wide and centred on the page; the card fills it.
    const GlassCard *card = m_view->card();
    QWidget *column = card->parentWidget();
    QCOMPARE(column->width(), ConnectionView::maximumColumnWidth);
    const QPoint columnLeft = column->mapTo(m_view.get(), QPoint(0, 0));
    QVERIFY(std::abs(columnLeft.x() + column->width() / 2 - m_view->width() / 2) <= 8); // a scroll bar may take a side
    QCOMPARE(card->width(), ConnectionView::maximumColumnWidth - 2 * 16);
    QCOMPARE(card->titleLabel()->text(), u"API-Key hinterlegen (.p8 + Secret)"_s);
    QCOMPARE(card->titleLabel()->symbol(), Symbol("key.fill"));
    // The whole card is visible in this window: fields, actions and the failed save.
    for (const QWidget *part : {static_cast<const QWidget *>(m_view->saveErrorLabel()),
                                static_cast<const QWidget *>(m_view->removeButton())})
        QVERIFY(part->mapTo(m_view.get(), QPoint(0, part->height())).y() <= m_view->height());
    QVERIFY(m_view->removeButton()->geometry().right() > m_view->saveButton()->geometry().right() + 200);

    // Narrower than the column: it takes the whole width.
    m_view->resize(500, 640);
    QTRY_VERIFY(column->width() <= 500);
    TSN_VERIFY_LAYOUT(m_view.get());

    // In the room the main window gives it, the failed save shown.
    const QStringList inWindow = layoutProblemsInWindowAreas(m_view.get(), u"appstoreconnect-connection"_s);
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
}

QTEST_MAIN(ConnectionViewTest)
#include "tst_connectionview.moc"
