/*
 * Tests how AppModel loads the App Store status of its projects, which answers it accepts and what
 * it writes to the cache. The fake can hold its answers in a queue, and a test releases them by
 * index, which fixes the order in which they reach the model. A test registers live versions
 * first, then launches a model over cached projects, then starts full loads or single refreshes.
 * Statuses, error texts and loading flags share one key per project and platform. The cache is
 * read back through a new ProjectCache over the same defaults.
 */
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"
#include "core/XcodeProjectScanner.h"
#include "tests/fakes/AscAppsPerBundle.h"
#include "tests/fakes/FakeAscFixture.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;
using namespace tsn::test;

namespace {

// The text shown when the fake has no app for a bundle ID, whether a single refresh or a full load
// asked.
const QString appNotFound = QStringLiteral("App zu dieser Bundle-ID nicht in App Store Connect gefunden");

// The fields are built from n, so a test can get from one to another: app(5) has the name App5 and
// the bundle ID de.example.app5.
XcodeProject app(int n, const QList<AppPlatform> &platforms = {AppPlatform::IOS})
{
    XcodeProject p;
    p.id = QStringLiteral("/projekte/App%1").arg(n);
    p.name = QStringLiteral("App%1").arg(n);
    p.url = p.id;
    p.bundleIdentifier = QStringLiteral("de.example.app%1").arg(n);
    p.platforms = platforms;
    return p;
}

// Asks the loader for the key, so these tests do not depend on its form. The platform test spells
// the keys out instead.
QString keyOf(const XcodeProject &project)
{
    return AppStatusLoader::statusKey(project);
}

// Gives nullopt both for a missing status and for a status without a live version. Tests that must
// tell them apart look into statuses() themselves.
std::optional<QString> liveVersion(const AppModel &model, const QString &key)
{
    const auto status = model.statuses().constFind(key);
    return status == model.statuses().cend() ? std::nullopt : status->liveVersion;
}

bool isDone(const QFuture<void> &future) { return future.isFinished(); }

} // namespace

class StatusLoadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void atMostFourRequestsAtOnce();
    void newerLoadDropsAnswersOfTheOlder_data();
    void newerLoadDropsAnswersOfTheOlder();
    void singleRefreshOvertakesFullLoad();
    void platformsKeyedSeparately();
    void failuresAndErrorTexts();
    void loadWaitsForCredentials();
    void statusesShownAgainAfterRestart();
    void everyRefreshLoadsStatuses();

private:
    // A model over the current defaults whose cache holds `projects`, credentials loaded.
    void launch(const QList<XcodeProject> &projects);
    // Replaces the stored statuses, so that the next write of the cache shows.
    void markCache();
    bool cacheRewritten() const;

    // Members are destroyed in reverse order: the model first, then the secrets and defaults it
    // was built on, then the fake's answers, and the server fixture last. Keep the model at the
    // end.
    FakeAscFixture m_asc;
    std::unique_ptr<AscAppsPerBundle> m_apps;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<AppModel> m_model;
};

void StatusLoadingTest::initTestCase()
{
    // A failure in initTestCase keeps the tests from running. Without a key file the credentials
    // could not be configured, and each test would fail with a less clear message.
    QVERIFY(!m_asc.keyPath().isEmpty());
}

void StatusLoadingTest::init()
{
    // The server has to run first, because the answers are attached to it and its address goes
    // into the defaults below.
    m_asc.startServer();
    m_apps = std::make_unique<AscAppsPerBundle>(m_asc.server());
    m_defaults = UserDefaults::inMemory();
    m_defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    // Loading on launch is off, so the requests counted in a test are those it started itself. The
    // last test turns it on again.
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, false);
    m_defaults->setString(SettingsStore::ascBaseURLKey, m_asc.server().baseUrl());
    m_secrets = std::make_unique<MemorySecretStore>();
    m_secrets->setRawValue(ASCCredentialsStore::keyIDAccount, FakeAscFixture::keyID.toUtf8());
    m_secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, FakeAscFixture::issuerID.toUtf8());
    m_secrets->setRawValue(ASCCredentialsStore::p8PathAccount, m_asc.keyPath().toUtf8());
}

void StatusLoadingTest::cleanup()
{
    // Held requests go first, so that the model does not wait for them.
    m_apps->holdAnswers(false);
    m_apps->releaseAll();
    // The model goes before the answers and before the server stops, so that it sends nothing to a
    // server that is gone.
    m_model.reset();
    m_apps.reset();
    const QStringList problems = m_asc.stopServer();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void StatusLoadingTest::launch(const QList<XcodeProject> &projects)
{
    // The projects are stored before the model is built, since the model takes them from the cache
    // while it is constructed.
    ProjectCache(*m_defaults).saveProjects(projects);
    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets);
    // Credentials arrive only after the event loop has run, so the model is not configured right
    // after construction.
    QTRY_VERIFY(m_model->asc().isLoaded());
    QVERIFY(m_model->asc().isConfigured());
}

void StatusLoadingTest::markCache()
{
    // The entry "marke" belongs to no project and is unknown to the model, which keeps its own
    // statuses in memory. The next write of the cache therefore replaces it, even when the
    // statuses themselves have not changed.
    m_defaults->setString(ProjectCache::statusesKey, QStringLiteral("{\"marke\":{}}"));
}

bool StatusLoadingTest::cacheRewritten() const
{
    return !ProjectCache(*m_defaults).loadStatuses().contains(QStringLiteral("marke"));
}

void StatusLoadingTest::atMostFourRequestsAtOnce()
{
    QList<XcodeProject> projects;
    for (int n = 1; n <= 7; ++n) {
        projects.append(app(n));
        m_apps->setLiveVersion(*projects.last().bundleIdentifier, QStringLiteral("1.%1").arg(n));
    }
    XcodeProject withoutBundle = app(8);
    // The identifier is set but empty, which must count as having none: no request and no loading
    // flag.
    withoutBundle.bundleIdentifier = QString();
    // Placed between projects that do load, so the load has to step over it. The later ones move
    // up by one: index 5 now holds app 5.
    projects.insert(2, withoutBundle);
    launch(projects);

    m_apps->holdAnswers(true);
    m_model->loadStatuses();
    // The flags are set within the call, for waiting projects too: seven are marked although only
    // four requests will go out at first.
    QCOMPARE(m_model->loadingStatus().size(), 7);
    QVERIFY(!m_model->loadingStatus().contains(keyOf(withoutBundle)));
    QTRY_COMPARE(m_apps->waiting().size(), 4);
    // A fifth request would need a moment to arrive. The pause gives it the time, so the count of
    // four is a limit and not just an early reading.
    QTest::qWait(200);
    QCOMPARE(m_apps->arrived().size(), 4);

    // The third answer comes first; the fifth request starts once it is taken.
    const QString third = m_apps->waiting().at(2);
    m_apps->release(2);
    QTRY_COMPARE(m_apps->arrived().size(), 5);
    // The fifth request is for app 5 at index 5, because the project without a bundle ID takes
    // index 2 and sends nothing.
    QCOMPARE(m_apps->arrived().at(4), *projects.at(5).bundleIdentifier);
    const XcodeProject answered = *std::find_if(projects.cbegin(), projects.cend(),
                                                [&third](const XcodeProject &p) { return p.bundleIdentifier == third; });
    QTRY_COMPARE(liveVersion(*m_model, keyOf(answered)).has_value(), true);
    QVERIFY(!m_model->loadingStatus().contains(keyOf(answered)));
    // Seven were marked and one has been answered, so the flag goes with each single answer and
    // not with the end of the load.
    QCOMPARE(m_model->loadingStatus().size(), 6);

    // Holding is switched off before the release, since the remaining requests start only
    // afterwards and would be held in their turn.
    m_apps->holdAnswers(false);
    m_apps->releaseAll();
    QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    QCOMPARE(m_apps->arrived().size(), 7);
    QCOMPARE(m_model->statuses().size(), 7);
    for (const XcodeProject &project : projects) {
        if (project.id == withoutBundle.id)
            continue;
        QCOMPARE(liveVersion(*m_model, keyOf(project)),
                 std::optional(QStringLiteral("1.") + project.name.mid(3)));
    }
    // A project without a status gives nullopt, meaning unknown, while false says that a live
    // version was found.
    QCOMPARE(m_model->isUnreleased(withoutBundle), std::nullopt);
    QCOMPARE(m_model->isUnreleased(projects.first()), std::optional(false));
    QVERIFY(m_model->statusErrors().isEmpty());
    // The cache is written when the load ends, which can be later than the moment the last flag
    // goes, so this comparison is retried.
    QTRY_COMPARE(ProjectCache(*m_defaults).loadStatuses(), m_model->statuses());
}

void StatusLoadingTest::newerLoadDropsAnswersOfTheOlder_data()
{
    QTest::addColumn<bool>("newerAnswersFirst");
    QTest::newRow("newer answers first") << true;
    QTest::newRow("older answers first") << false;
}

void StatusLoadingTest::newerLoadDropsAnswersOfTheOlder()
{
    QFETCH(bool, newerAnswersFirst);
    const QList<XcodeProject> projects{app(1), app(2)};
    for (const XcodeProject &project : projects)
        m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("1.0"));
    launch(projects);

    m_apps->holdAnswers(true);
    m_model->loadStatuses();
    QTRY_COMPARE(m_apps->waiting().size(), 2);
    // The live version changes between the two loads, so the final comparison with 2.0 tells whose
    // answers were kept.
    for (const XcodeProject &project : projects)
        m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("2.0"));
    m_model->loadStatuses();
    // The queue now holds the two older requests at 0 and 1 and the two newer ones at 2 and 3.
    // There are still two flags, because both loads use the same keys.
    QTRY_COMPARE(m_apps->waiting().size(), 4);
    QCOMPARE(m_model->loadingStatus().size(), 2);

    // The cache is marked before the release, so that its rewriting shows when the older load has
    // ended. Index 0 is released twice because the second request moves up after the first.
    const auto releaseOlder = [this] {
        markCache();
        m_apps->release(0);
        m_apps->release(0);
        // The cancelled load applies nothing but still writes the cache when it ends.
        QTRY_VERIFY(cacheRewritten());
    };
    if (!newerAnswersFirst) {
        releaseOlder();
        QVERIFY(m_model->statuses().isEmpty());
        QCOMPARE(m_model->loadingStatus().size(), 2); // the newer load owns the flags
    }
    // While the older requests still wait, the newer ones start at index 2; once those are gone
    // they start at 0. The same index serves twice because the queue closes up.
    m_apps->release(newerAnswersFirst ? 2 : 0);
    m_apps->release(newerAnswersFirst ? 2 : 0);
    QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    if (newerAnswersFirst)
        releaseOlder();
    for (const XcodeProject &project : projects)
        QCOMPARE(liveVersion(*m_model, keyOf(project)), std::optional(QStringLiteral("2.0")));
    // The older load may be the last to write the cache. It has to write the model's current
    // statuses and not results of its own, or 2.0 would be lost at the next start.
    QCOMPARE(ProjectCache(*m_defaults).loadStatuses(), m_model->statuses());
}

void StatusLoadingTest::singleRefreshOvertakesFullLoad()
{
    const XcodeProject project = app(1);
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("1.0"));
    launch({project});

    m_apps->holdAnswers(true);
    m_model->loadStatuses();
    QTRY_COMPARE(m_apps->waiting().size(), 1);
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("2.0"));
    const QFuture<void> refreshed = m_model->refreshStatus(project, std::nullopt);
    QTRY_COMPARE(m_apps->waiting().size(), 2);

    // Index 1 is the refresh; the request of the full load stays at 0. The refresh finishes
    // without waiting for it.
    m_apps->release(1);
    QTRY_VERIFY(isDone(refreshed));
    QCOMPARE(liveVersion(*m_model, keyOf(project)), std::optional(QStringLiteral("2.0")));
    // The flag is gone although the full load still waits for its answer: the refresh has taken
    // the project over.
    QVERIFY(m_model->loadingStatus().isEmpty());
    QCOMPARE(ProjectCache(*m_defaults).loadStatuses(), m_model->statuses());

    markCache();
    m_apps->release(0);
    QTRY_VERIFY(cacheRewritten());
    // The late answer of the full load must neither bring back 1.0 nor set the loading flag again.
    QCOMPARE(liveVersion(*m_model, keyOf(project)), std::optional(QStringLiteral("2.0")));
    QVERIFY(m_model->loadingStatus().isEmpty());
}

void StatusLoadingTest::platformsKeyedSeparately()
{
    const XcodeProject project = app(1, {AppPlatform::MacOS, AppPlatform::IOS});
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("3.1"));
    launch({project});

    // A full load asks for the first platform only, here macOS, so no status appears under the iOS
    // key.
    m_model->loadStatuses();
    const QString macKey = project.id + QStringLiteral("#macOS");
    const QString iosKey = project.id + QStringLiteral("#iOS");
    QTRY_VERIFY(m_model->statuses().contains(macKey));
    QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    QCOMPARE(liveVersion(*m_model, macKey), std::optional(QStringLiteral("3.1")));
    QVERIFY(!m_model->statuses().contains(iosKey));

    const QFuture<void> refreshed = m_model->refreshStatus(project, AppPlatform::IOS);
    // The flag is there right after the call, before the request has been answered, and under the
    // key of the platform asked for.
    QVERIFY(m_model->loadingStatus().contains(iosKey));
    QTRY_VERIFY(isDone(refreshed));
    // The keys are sorted, so "#iOS" comes before "#macOS" although macOS was loaded first.
    QCOMPARE(m_model->statuses().keys(), (QList<QString>{iosKey, macKey}));

    QStringList filters;
    for (const FakeAscRequest &request : m_asc.server().requests(
             [](const FakeAscRequest &request) { return request.path == QLatin1String("/v1/apps"); }))
        filters.append(request.queryValue(QStringLiteral("filter[appStoreVersions.platform]")));
    // One request from the load and one from the refresh, each naming its platform in the filter.
    // A second request from the load would show up here.
    QCOMPARE(filters, (QStringList{QStringLiteral("MAC_OS"), QStringLiteral("IOS")}));

    // The first platform's key decides.
    m_apps->removeApp(*project.bundleIdentifier);
    const QFuture<void> failed = m_model->refreshStatus(project, std::nullopt);
    QTRY_VERIFY(isDone(failed));
    // The failed refresh without a platform removed the macOS status. The iOS status is still
    // there but does not stand in for it, so the answer is unknown.
    QCOMPARE(m_model->isUnreleased(project), std::nullopt);
}

void StatusLoadingTest::failuresAndErrorTexts()
{
    const XcodeProject project = app(1);
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("1.0"));
    launch({project});
    const QString key = keyOf(project);

    QFuture<void> refreshed = m_model->refreshStatus(project, std::nullopt);
    QTRY_VERIFY(isDone(refreshed));
    QCOMPARE(liveVersion(*m_model, key), std::optional(QStringLiteral("1.0")));
    const QMap<QString, ASCAppStatus> cached = ProjectCache(*m_defaults).loadStatuses();
    QCOMPARE(cached, m_model->statuses());

    // A failed refresh removes the status and shows the error; the cache is not written.
    m_apps->removeApp(*project.bundleIdentifier);
    refreshed = m_model->refreshStatus(project, std::nullopt);
    QTRY_VERIFY(isDone(refreshed));
    QVERIFY(!m_model->statuses().contains(key));
    QCOMPARE(m_model->statusErrors().value(key), appNotFound);
    // The cache still holds 1.0 while the model shows an error, so a failed refresh does not cost
    // the next start its last known status.
    QCOMPARE(ProjectCache(*m_defaults).loadStatuses(), cached);

    // A successful one brings the status back and takes the error away.
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("1.1"));
    refreshed = m_model->refreshStatus(project, std::nullopt);
    QTRY_VERIFY(isDone(refreshed));
    QCOMPARE(liveVersion(*m_model, key), std::optional(QStringLiteral("1.1")));
    QVERIFY(m_model->statusErrors().isEmpty());

    // A full load clears the earlier error texts and records those of its own failures:
    // the card of a project whose screen left the request to the load shows them too.
    m_apps->removeApp(*project.bundleIdentifier);
    refreshed = m_model->refreshStatus(project, std::nullopt);
    QTRY_VERIFY(isDone(refreshed));
    QVERIFY(m_model->statusErrors().contains(key));
    m_model->loadStatuses();
    // Checked before the event loop runs again, so the old errors are cleared by the call itself
    // and not by the answers.
    QVERIFY(m_model->statusErrors().isEmpty());
    QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    QVERIFY(m_model->statuses().isEmpty());
    QCOMPARE(m_model->statusErrors().value(key), appNotFound);
    // Unlike a failed single refresh, a full load writes the cache even when nothing was found,
    // and the old entry disappears.
    QTRY_VERIFY(ProjectCache(*m_defaults).loadStatuses().isEmpty());
}

void StatusLoadingTest::loadWaitsForCredentials()
{
    const XcodeProject project = app(1);
    m_apps->setLiveVersion(*project.bundleIdentifier, QStringLiteral("1.0"));
    ASCAppStatus cached;
    cached.liveVersion = QStringLiteral("0.9");
    // The cache is filled by hand because launch() waits for the credentials, and this test needs
    // a model that does not have them yet.
    ProjectCache(*m_defaults).saveProjects({project});
    ProjectCache(*m_defaults).saveStatuses({{keyOf(project), cached}});

    m_model = std::make_unique<AppModel>(*m_defaults, *m_secrets);
    QVERIFY(!m_model->asc().isLoaded());
    QSignalSpy statuses(m_model.get(), &AppModel::statusesChanged);
    // Called before the credentials are there: the load has to be kept until they arrive, not
    // dropped or reported as a failure.
    m_model->loadStatuses();
    QCOMPARE(liveVersion(*m_model, keyOf(project)), std::optional(QStringLiteral("0.9")));

    QTRY_COMPARE(liveVersion(*m_model, keyOf(project)), std::optional(QStringLiteral("1.0")));
    // One signal covers the step from 0.9 to 1.0. Clearing the cached statuses at the start of the
    // load would have given a second one.
    QCOMPARE(statuses.count(), 1); // never emptied on the way
}

void StatusLoadingTest::statusesShownAgainAfterRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QList<XcodeProject> projects{app(1), app(2)};
    m_apps->setLiveVersion(*projects[0].bundleIdentifier, QStringLiteral("4.0"));
    m_apps->setLiveVersion(*projects[1].bundleIdentifier, QStringLiteral("5.0"));
    // The defaults in the file replace those made by init, so the settings the model needs are
    // stored again before the launch.
    m_defaults = UserDefaults::atFile(path);
    m_defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    m_defaults->setString(SettingsStore::ascBaseURLKey, m_asc.server().baseUrl());
    launch(projects);
    m_model->loadStatuses();
    QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    const QMap<QString, ASCAppStatus> loaded = m_model->statuses();
    QCOMPARE(loaded.size(), 2);
    // The model is destroyed next, so the test first waits until the statuses have reached the
    // cache.
    QTRY_COMPARE(ProjectCache(*m_defaults).loadStatuses(), loaded);
    // The model was built on these defaults and therefore goes before them.
    m_model.reset();
    m_defaults.reset();

    // The next start: shown at once, before any request, even without credentials.
    const qsizetype requests = m_asc.server().requests().size();
    m_defaults = UserDefaults::atFile(path);
    MemorySecretStore noCredentials;
    // No event loop runs between this line and the checks, so they see just what the constructor
    // took from the file.
    AppModel restarted(*m_defaults, noCredentials);
    QCOMPARE(restarted.statuses(), loaded);
    QCOMPARE(restarted.projects(), projects);
    QCOMPARE(restarted.selectedProjectID(), std::optional(projects[0].id));
    QCOMPARE(restarted.isUnreleased(projects[1]), std::optional(false));
    QCOMPARE(m_asc.server().requests().size(), requests);
}

void StatusLoadingTest::everyRefreshLoadsStatuses()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QTemporaryDir root;
    const QString package = root.filePath(QStringLiteral("Rectangle/Rectangle.xcodeproj"));
    QVERIFY(QDir().mkpath(package));
    QVERIFY(QFile::copy(sharedFixtures() + QStringLiteral("/pbxproj/rectangle.pbxproj"),
                        package + QStringLiteral("/project.pbxproj")));
    // The test scans the folder itself to learn the bundle ID, which the fake must know before the
    // model asks for it.
    const QList<XcodeProject> scanned = XcodeProjectScanner().scan(root.path());
    QCOMPARE(scanned.size(), 1);
    QVERIFY(scanned[0].bundleIdentifier.has_value());
    m_apps->setLiveVersion(*scanned[0].bundleIdentifier, QStringLiteral("0.8"));
    m_defaults->setString(SettingsStore::projectsRootKey, root.path());
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, true);
    // The cache starts empty, so the project can come only from the scan that refresh() makes.
    launch({});

    // The second round shows that a later refresh loads statuses again: the number of requests
    // goes from 1 to 2.
    for (int round = 1; round <= 2; ++round) {
        const QFuture<void> refreshed = m_model->refresh();
        QTRY_VERIFY(isDone(refreshed));
        // Retried because the refresh may be finished before its status request has reached the
        // server.
        QTRY_COMPARE(m_apps->arrived().size(), round);
        QTRY_VERIFY(m_model->loadingStatus().isEmpty());
    }
    QCOMPARE(liveVersion(*m_model, keyOf(scanned[0])), std::optional(QStringLiteral("0.8")));
}

QTEST_MAIN(StatusLoadingTest)
#include "tst_statusloading.moc"
