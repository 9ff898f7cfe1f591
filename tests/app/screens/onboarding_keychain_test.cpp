// The onboarding's "In Keychain speichern" against a real Secret Service: the runner
// starts a D-Bus session with an unlocked gnome-keyring of its own and a temporary home
// folder, so the user's keyring is never touched. The values land in the keyring and
// nowhere in the clear; a store that gives no answer shows its message instead.
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/kit/SymbolLabel.h"
#include "app/model/AppModel.h"
#include "app/platform/KeychainSecretStore.h"
#include "app/screens/OnboardingView.h"
#include "core/UserDefaults.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace tsn;
using namespace tsn::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The files below `folder` whose bytes contain `needle`.
QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

} // namespace

class OnboardingKeychainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void savedKeyLandsInTheKeyringOnly();
    void unansweredSaveShowsItsMessage();

private:
    // The wizard on its key page, over a model that keeps its secrets in `secrets`.
    OnboardingView *openKeyPage(SecretStore &secrets);

    QString m_service;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppModel> m_model;
    RecordingDesktop m_desktop;
    std::unique_ptr<QDialog> m_sheet;
};

void OnboardingKeychainTest::init()
{
    m_service = u"de.tessarin.studio.test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_defaults = UserDefaults::inMemory();
}

void OnboardingKeychainTest::cleanup()
{
    m_sheet.reset();
    m_model.reset();
}

OnboardingView *OnboardingKeychainTest::openKeyPage(SecretStore &secrets)
{
    m_model = std::make_unique<AppModel>(*m_defaults, secrets, AppModel::Mode::Normal);
    if (!QTest::qWaitFor([&] { return m_model->asc().isLoaded(); }, 30'000))
        qFatal("the credentials did not load");
    m_sheet = std::make_unique<QDialog>();
    m_sheet->setFixedSize(OnboardingView::sheetSize);
    auto *layout = new QVBoxLayout(m_sheet.get());
    auto *view = new OnboardingView(*m_model, m_desktop, u"/nonexistent/tessarin"_s, m_sheet.get());
    layout->addWidget(view);
    m_sheet->show();
    view->move(+1);
    view->move(+1);
    return view;
}

void OnboardingKeychainTest::savedKeyLandsInTheKeyringOnly()
{
    KeychainSecretStore secrets(m_service);
    OnboardingView *view = openKeyPage(secrets);
    QCOMPARE(view->step(), OnboardingView::Step::AppStoreConnect);
    // Unique values, so that a copy anywhere on disk would be found.
    const QString keyID = QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
    const QString issuerID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = QDir::homePath() + u"/.appstoreconnect/private_keys/AuthKey_"_s + keyID + u".p8"_s;
    m_model->asc().setP8Path(path);
    QTest::keyClicks(view->keyIDField(), keyID);
    QTest::keyClicks(view->issuerIDField(), issuerID);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);

    KeychainSecretStore reader(m_service);
    QTRY_COMPARE_WITH_TIMEOUT(resultOf(reader.read(ASCCredentialsStore::p8PathAccount)), std::optional(path), 30'000);
    QCOMPARE(resultOf(reader.read(ASCCredentialsStore::keyIDAccount)), std::optional(keyID));
    QCOMPARE(resultOf(reader.read(ASCCredentialsStore::issuerIDAccount)), std::optional(issuerID));
    QTRY_VERIFY(view->configuredMark()->isVisible());
    QVERIFY(view->saveErrorLabel()->isHidden());

    // No file in the clear: not in the home folder (where a plain-text fallback would
    // write), not in the keyring's own folder.
    for (const char *variable : {"HOME", "XDG_DATA_HOME"}) {
        const QString folder = qEnvironmentVariable(variable);
        QVERIFY2(!folder.isEmpty(), variable);
        QCOMPARE(filesHolding(folder, keyID.toUtf8()), QStringList());
        QCOMPARE(filesHolding(folder, issuerID.toUtf8()), QStringList());
    }

    // The keyring itself is on disk, encrypted.
    QVERIFY(!filesBelow(qEnvironmentVariable("XDG_DATA_HOME") + u"/keyrings"_s).isEmpty());

    // The next start reads them back.
    ASCCredentialsStore restarted(reader);
    QVERIFY(QTest::qWaitFor([&] { return restarted.isLoaded(); }, 30'000));
    QCOMPARE(restarted.credentials(), (ASCCredentials{keyID, issuerID, path}));
}

void OnboardingKeychainTest::unansweredSaveShowsItsMessage()
{
    KeychainSecretStore impatient(m_service, 0ms);
    OnboardingView *view = openKeyPage(impatient);
    QTest::keyClicks(view->keyIDField(), u"2X9R4HXF34"_s);
    QTest::keyClicks(view->issuerIDField(), u"57246542-96fe-1a63-e053-0824d011072a"_s);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(view->saveErrorLabel()->isVisible());
    QCOMPARE(view->saveErrorLabel()->text(), u"Speichern in der Keychain fehlgeschlagen: Die Keychain hat nicht rechtzeitig "
                                                        u"geantwortet (Fehler -1)."_s);
    QVERIFY(!view->configuredMark()->isVisible());
}

QTEST_MAIN(OnboardingKeychainTest)
#include "onboarding_keychain_test.moc"
