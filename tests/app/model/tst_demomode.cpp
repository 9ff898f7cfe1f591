/*
 * Starts the application model in demo mode on top of settings, a cache and a secret that stand
 * for a real user, and checks that the demo shows its own data and leaves the user's alone. Before
 * each test, init builds fresh in-memory stores, which are then handed to the model. The first
 * test follows a model from construction through its first refresh to saving the key. The second
 * starts from a refreshed model and calls the store operations, which must end without a message,
 * a callback or a change.
 */
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

namespace {

// Reduces the list to names so that a failed comparison prints something readable.
QStringList names(const QList<XcodeProject> &projects)
{
    QStringList names;
    for (const XcodeProject &project : projects)
        names.append(project.name);
    return names;
}

// A file that cannot be opened gives a text of its own, which sets it apart from an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The application model started in demo mode, over a home folder of its own.
class DemoModeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, while init runs before each test function.
    void initTestCase();
    void init();

    void worksOnTheDemoWorkspaceAndLeavesTheUserStateAlone();
    void storeOperationsEndSilently();

private:
    // A demo model whose first refresh has ended.
    std::unique_ptr<AppModel> refreshedDemoModel();

    QTemporaryDir m_home;
    // Both stores are replaced by init, so nothing one test saves can reach the next. The models
    // are local to the tests and are gone by then.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MemorySecretStore> m_secrets;
};

void DemoModeTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Both variables must be set before a model exists, because the demo workspace is placed below
    // the data folder.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void DemoModeTest::init()
{
    // A user who never finished the onboarding but has a key, a projects folder and a
    // cache from earlier runs.
    m_defaults = UserDefaults::inMemory();
    m_defaults->setString(SettingsStore::projectsRootKey, QStringLiteral("/home/nutzer/projekte"));
    // Preloading is switched on deliberately: only then does the later check that no status is
    // loaded say anything about demo mode.
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, true);
    // The cache writes into the same defaults object, so the tests can read the raw values there
    // by key and compare them afterwards.
    const ProjectCache cache(*m_defaults);
    XcodeProject own;
    own.id = QStringLiteral("/home/nutzer/projekte/Eigene");
    own.name = QStringLiteral("Eigene");
    own.url = own.id;
    cache.saveProjects({own});
    cache.saveStatuses({{own.id, ASCAppStatus{}}});
    m_secrets = std::make_unique<MemorySecretStore>();
    // A recognisable key in the store shows later whether the demo key has replaced it.
    m_secrets->setRawValue(ASCCredentialsStore::keyIDAccount, "ECHTERKEY1");
}

// Returns null on a timeout, since Qt Test's checking macros can only leave a function without a
// return value. Callers have to verify the pointer before using it.
std::unique_ptr<AppModel> DemoModeTest::refreshedDemoModel()
{
    auto model = std::make_unique<AppModel>(*m_defaults, *m_secrets, AppModel::Mode::Demo);
    const QFuture<void> refresh = model->refresh();
    // Processes events while waiting, which a blocking wait on the future would not do.
    if (!QTest::qWaitFor([&refresh] { return refresh.isFinished(); }, 20000))
        return nullptr;
    return model;
}

void DemoModeTest::worksOnTheDemoWorkspaceAndLeavesTheUserStateAlone()
{
    // Taken before the model is built, so that a write during construction would show up too.
    const QJsonValue cachedProjects = m_defaults->value(ProjectCache::projectsKey);
    const QJsonValue cachedStatuses = m_defaults->value(ProjectCache::statusesKey);
    AppModel model(*m_defaults, *m_secrets, AppModel::Mode::Demo);

    QVERIFY(model.isDemo());
    QCOMPARE(model.demoRoot(), DemoEnvironment::workspaceURL());
    QVERIFY(model.demoRoot().startsWith(m_home.filePath(QStringLiteral("data/"))));
    QVERIFY(!model.showOnboarding());
    // The cached project Eigene must not appear, although the cache holds it. The statuses, in
    // contrast, are there before any refresh.
    QVERIFY(model.projects().isEmpty());
    QVERIFY(!model.sidebarSelection());
    QCOMPARE(model.statuses(), DemoEnvironment::demoStatuses(model.demoRoot()));
    QCOMPARE(model.statuses().size(), 4);
    // The credentials are the demo's own rather than the stored ECHTERKEY1.
    QCOMPARE(model.asc().keyID(), DemoEnvironment::demoKeyID);
    QCOMPARE(model.asc().issuerID(), DemoEnvironment::demoIssuerID);
    QCOMPARE(model.asc().p8Path(), QStringLiteral("/dev/null"));
    QVERIFY(model.asc().isConfigured());

    // The first refresh waits for the workspace, lists it in demo order and loads no
    // status although preloading is on (the demo key would fail every request).
    QSignalSpy loading(&model, &AppModel::loadingStatusChanged);
    const QFuture<void> refresh = model.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(refresh.isFinished(), 20000);
    QCOMPARE(names(model.projects()),
             QStringList({"Glint Dash", "Aerowend", "Chirrupnest", "Mistvale Journal", "Pebble Focus"}));
    QCOMPARE(model.selectedProjectID(), model.projects().first().id);
    // Three answers from the statuses: Glint Dash has a live version and gives false, Mistvale
    // Journal has a status without one and gives true, and Pebble Focus has no status and gives no
    // answer.
    QCOMPARE(model.isUnreleased(model.projects().at(0)), std::optional(false));
    QCOMPARE(model.isUnreleased(model.projects().at(3)), std::optional(true));
    QCOMPARE(model.isUnreleased(model.projects().at(4)), std::nullopt);
    // Leaves time for a loading signal that would arrive after the refresh has ended.
    QTest::qWait(100);
    QCOMPARE(loading.count(), 0);
    QCOMPARE(model.statuses().size(), 4);

    // Saving on the key screen keeps the demo key away from the user's secret store.
    QFuture<std::optional<KeychainError>> save = model.asc().save();
    QTRY_VERIFY(save.isFinished());
    // Not a single access is recorded, so the save did not even read the store. The value check
    // next to it confirms that the user's key is intact.
    QVERIFY(m_secrets->calls().isEmpty());
    QCOMPARE(m_secrets->rawValue(ASCCredentialsStore::keyIDAccount), QByteArray("ECHTERKEY1"));

    QCOMPARE(m_defaults->string(SettingsStore::projectsRootKey), "/home/nutzer/projekte");
    // The scan found five demo projects, yet the cache still holds the user's single one.
    QCOMPARE(m_defaults->value(ProjectCache::projectsKey), cachedProjects);
    QCOMPARE(m_defaults->value(ProjectCache::statusesKey), cachedStatuses);
}

void DemoModeTest::storeOperationsEndSilently()
{
    const std::unique_ptr<AppModel> model = refreshedDemoModel();
    QVERIFY(model);
    // Third in demo order. The name is checked at once, because a changed order would quietly test
    // another app.
    const XcodeProject chirrupnest = model->projects().at(2);
    QCOMPARE(chirrupnest.name, "Chirrupnest");
    // With identifier, project path and fastlane folder all present, the operations cannot have
    // ended early merely for want of data.
    QVERIFY(chirrupnest.bundleIdentifier && chirrupnest.xcodeprojPath && chirrupnest.fastlaneDirectory);
    const QString pbxproj = *chirrupnest.xcodeprojPath + QStringLiteral("/project.pbxproj");
    const QByteArray before = contents(pbxproj);
    const QMap<QString, ASCAppStatus> statuses = model->statuses();
    QSignalSpy messages(&model->messages(), &StoreMessages::changed);
    QSignalSpy loading(model.get(), &AppModel::loadingStatusChanged);
    bool called = false;
    // The generic parameter lets one lambda serve callbacks with different argument types.
    const auto callback = [&called](auto) { called = true; };

    // Covers both directions of transfer, version changes and a single status request. The futures
    // are kept so that each one can be checked.
    const QList<QFuture<void>> operations{
        model->downloadMetadata(chirrupnest, std::nullopt),
        model->uploadMetadata(chirrupnest, std::nullopt, std::nullopt),
        model->createVersion(chirrupnest, QStringLiteral("1.4.0"), std::nullopt),
        model->setLocalVersion(chirrupnest, std::nullopt, QStringLiteral("1.4.0")),
        model->uploadScreenshots(chirrupnest, std::nullopt, QStringLiteral("de-DE"), callback, callback),
        model->downloadScreenshots(chirrupnest, std::nullopt, callback),
        model->refreshStatus(chirrupnest, std::nullopt),
    };
    model->loadStatuses();
    // No events are processed between the calls and this loop, so the operations must already be
    // finished when they return or shortly after, without help from the event loop.
    for (const QFuture<void> &operation : operations)
        QVERIFY(operation.isFinished());
    // Gives late signals and callbacks a chance to arrive before their absence is checked. It also
    // covers loadStatuses, for which no future is held.
    QTest::qWait(200);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(loading.count(), 0);
    QVERIFY(!called);
    QCOMPARE(model->statuses(), statuses);
    // A local version change to 1.4.0 would show up in this file, which was generated with 1.3.0.
    QCOMPARE(contents(pbxproj), before);
}

QTEST_MAIN(DemoModeTest)
#include "tst_demomode.moc"
