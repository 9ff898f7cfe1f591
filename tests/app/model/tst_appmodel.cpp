/*
 * Builds an AppModel on in-memory defaults and checks how launch, scanning, selecting, hiding and
 * onboarding change its lists, its selection and what it stores. A test first writes what an
 * earlier run would have left into the defaults, then constructs the model, because the cached
 * state is expected right after construction. Scans finish later, so tests keep the returned
 * future or poll the model while the event loop runs. The defaults are new for each test and each
 * data row, but the temporary folder is shared by the whole run, so each workspace gets a
 * subfolder name of its own.
 */
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"
#include "core/XcodeProjectScanner.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

// QTest::addColumn accepts only types declared to the meta-type system, and the macro has to stand
// outside any namespace. The selection columns of the two data tables need it.
Q_DECLARE_METATYPE(std::optional<tsn::SidebarItem>)

namespace {

// The id doubles as the url, so "Alpha" becomes "/projekte/Alpha". Tests spell that path out in
// expected ids and in status keys such as "/projekte/Alpha#iOS", so a change to the prefix has to
// be made there too.
XcodeProject project(const QString &name, const std::optional<QString> &bundleID = std::nullopt,
                     const QList<AppPlatform> &platforms = {AppPlatform::IOS})
{
    XcodeProject p;
    p.id = QStringLiteral("/projekte/") + name;
    p.name = name;
    p.url = p.id;
    p.bundleIdentifier = bundleID;
    p.platforms = platforms;
    return p;
}

// Only the live version varies. Without one the app counts as unreleased, even though a latest
// version, 2.0, is always filled in.
ASCAppStatus status(const std::optional<QString> &liveVersion)
{
    ASCAppStatus s;
    s.appID = QStringLiteral("6450000001");
    s.liveVersion = liveVersion;
    s.latestVersion = QStringLiteral("2.0");
    s.latestState = QStringLiteral("PREPARE_FOR_SUBMISSION");
    return s;
}

// Copies real project files into `root`, one top-level folder each.
void writeWorkspace(const QString &root, const QStringList &fixtures)
{
    // "gifski" ends up as root/gifski/gifski.xcodeproj/project.pbxproj. QFile::copy does not
    // overwrite, so a root can receive the same fixture only once.
    for (const QString &name : fixtures) {
        const QString package = root + u'/' + name + u'/' + name + QStringLiteral(".xcodeproj");
        QVERIFY(QDir().mkpath(package));
        QVERIFY(QFile::copy(test::sharedFixtures() + QStringLiteral("/pbxproj/") + name + QStringLiteral(".pbxproj"),
                            package + QStringLiteral("/project.pbxproj")));
    }
}

// Meant for polling inside QTRY_VERIFY, which keeps the event loop running between checks. A
// blocking wait on the future would hold up work that has to run on this thread.
bool finished(const QFuture<void> &future) { return future.isFinished(); }

} // namespace

// Qt Test runs the private slots on one object and calls init before each test function and again
// before each row of a _data table. Members that init does not reset therefore carry over from
// test to test.
class AppModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void firstLaunchShowsOnboardingOverEmptyModel();
    void laterLaunchShowsCacheAndSelectsFirstCachedProject();
    void refreshScansStoresAndSelectsFirstProject();
    void refreshKeepsAnExistingSelection();
    void refreshWithoutCredentialsEmptiesStatuses();
    void overtakenScanDoesNotOverwriteNewerList();
    void quietRescanLeavesSelectionAndFlagAlone();
    void selectionRule_data();
    void selectionRule();
    void hide_data();
    void hide();
    void completeOnboardingStoresFlagAndScans();
    void isUnreleased_data();
    void isUnreleased();

private:
    // Stores `projects` and `statuses` as a previous run left them.
    void seedCache(const QList<XcodeProject> &projects, const QMap<QString, ASCAppStatus> &statuses = {});

    // Replaced by init. Each model is a local of its test, so it is gone before the store it was
    // given is exchanged.
    std::unique_ptr<UserDefaults> m_defaults;
    // No test puts a secret in here, which is what makes the refresh without credentials possible.
    MemorySecretStore m_secrets;
    QTemporaryDir m_dir;
};

void AppModelTest::init()
{
    // The starting point is a run after onboarding with status preloading off. No test creates the
    // folder "leer", so a scan of it finds no projects. Tests that need something else override
    // these keys, mostly before they build the model.
    m_defaults = UserDefaults::inMemory();
    m_defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, false);
    m_defaults->setString(SettingsStore::projectsRootKey, m_dir.filePath(QStringLiteral("leer")));
}

void AppModelTest::seedCache(const QList<XcodeProject> &projects,
                             const QMap<QString, ASCAppStatus> &statuses)
{
    // Has to run before the model is constructed, since the tests expect the cached lists at once.
    // Leaving out the statuses stores an empty map.
    const ProjectCache cache(*m_defaults);
    cache.saveProjects(projects);
    cache.saveStatuses(statuses);
}

void AppModelTest::firstLaunchShowsOnboardingOverEmptyModel()
{
    // First launch means that the key is missing, not that it is false. The cache is filled on
    // purpose: with an empty one the checks for an empty model would prove nothing.
    m_defaults->remove(SettingsStore::onboardingCompletedKey);
    seedCache({project(QStringLiteral("Alpha"))}, {{QStringLiteral("/projekte/Alpha#iOS"), status({})}});

    AppModel model(*m_defaults, m_secrets);
    QVERIFY(model.showOnboarding());
    QVERIFY(model.projects().isEmpty());
    QVERIFY(model.statuses().isEmpty());
    QCOMPARE(model.sidebarSelection(), std::nullopt);
    QVERIFY(!model.isScanning());
}

void AppModelTest::laterLaunchShowsCacheAndSelectsFirstCachedProject()
{
    const QList<XcodeProject> cached{project(QStringLiteral("Alpha")), project(QStringLiteral("Beta"))};
    // A status key is the project id, "#" and the platform. Alpha has no entry, so this also
    // covers a cached project without a status.
    const QMap<QString, ASCAppStatus> statuses{{QStringLiteral("/projekte/Beta#iOS"), status(QStringLiteral("1.0"))}};
    seedCache(cached, statuses);
    // A hidden first project is still the one selected.
    m_defaults->setStringList(HiddenProjectsStore::hiddenKey, {cached[0].id});

    AppModel model(*m_defaults, m_secrets);
    QVERIFY(!model.showOnboarding());
    QCOMPARE(model.projects(), cached);
    QCOMPARE(model.statuses(), statuses);
    QCOMPARE(model.sidebarSelection(), std::optional(SidebarItem::project(cached[0].id)));
    QCOMPARE(model.selectedProjectID(), std::optional(cached[0].id));
    QCOMPARE(model.section(), AppModel::Section::Projects);
    // Hiding affects only this list: projects() still holds both, and the selection points at
    // Alpha, which is not visible here.
    QCOMPARE(model.visibleProjects(), QList<XcodeProject>{cached[1]});
    QVERIFY(!model.isScanning());
}

void AppModelTest::refreshScansStoresAndSelectsFirstProject()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const QString root = m_dir.filePath(QStringLiteral("workspace"));
    writeWorkspace(root, {QStringLiteral("kraftstoff"), QStringLiteral("gifski")});
    m_defaults->setString(SettingsStore::projectsRootKey, root);
    // This key is not built like a project's status key, so the entry survives only if the refresh
    // leaves the status map alone.
    const QMap<QString, ASCAppStatus> cachedStatuses{{QStringLiteral("alt"), status({})}};
    seedCache({}, cachedStatuses);

    AppModel model(*m_defaults, m_secrets);
    QSignalSpy scanning(&model, &AppModel::isScanningChanged);
    const QFuture<void> done = model.refresh();
    // The flag has to be up as soon as refresh returns, before the event loop has run.
    QVERIFY(model.isScanning());
    QTRY_VERIFY(finished(done));

    // The scanner itself supplies the expected list, so the test does not depend on its sort
    // order. The size check keeps two empty lists from passing as equal and guards the access to
    // the first element.
    const QList<XcodeProject> expected = XcodeProjectScanner().scan(root);
    QCOMPARE(expected.size(), 2);
    QCOMPARE(model.projects(), expected);
    QCOMPARE(ProjectCache(*m_defaults).loadProjects(), expected);
    QCOMPARE(model.sidebarSelection(), std::optional(SidebarItem::project(expected[0].id)));
    QCOMPARE(model.selectedProject(), std::optional(expected[0]));
    QVERIFY(!model.isScanning());
    // One notice for the flag going up and one for it going down; the spy was attached before the
    // refresh to catch both.
    QCOMPARE(scanning.count(), 2);
    // Preloading is off: the cached statuses stay.
    QCOMPARE(model.statuses(), cachedStatuses);
}

void AppModelTest::refreshKeepsAnExistingSelection()
{
    seedCache({project(QStringLiteral("Weg"))});
    // The model selects "Weg" from the cache during construction, which is the existing selection
    // that the refresh has to respect.
    AppModel model(*m_defaults, m_secrets);
    QCOMPARE(model.selectedProjectID(), std::optional(QStringLiteral("/projekte/Weg")));

    // The projects folder is empty now: the list empties, the selection stays.
    QFuture<void> done = model.refresh();
    QTRY_VERIFY(finished(done));
    QVERIFY(model.projects().isEmpty());
    QVERIFY(ProjectCache(*m_defaults).loadProjects().isEmpty());
    QCOMPARE(model.sidebarSelection(), std::optional(SidebarItem::project(QStringLiteral("/projekte/Weg"))));
    // The selected id outlives its project: looking it up in the emptied list gives nothing, while
    // the sidebar item still names it.
    QCOMPARE(model.selectedProject(), std::nullopt);

    // The same rule holds for an entry that is not a project: the refresh must not pull the user
    // out of the settings.
    model.setSidebarSelection(SidebarItem::settings());
    done = model.refresh();
    QTRY_VERIFY(finished(done));
    QCOMPARE(model.sidebarSelection(), std::optional(SidebarItem::settings()));
}

void AppModelTest::refreshWithoutCredentialsEmptiesStatuses()
{
    // Turns on the preloading that init switched off, so that this refresh also deals with
    // statuses.
    m_defaults->setBoolean(SettingsStore::preloadStatusKey, true);
    seedCache({}, {{QStringLiteral("/projekte/Alpha#iOS"), status({})}});
    AppModel model(*m_defaults, m_secrets);
    QCOMPARE(model.statuses().size(), 1);

    const QFuture<void> done = model.refresh();
    QTRY_VERIFY(finished(done));
    // The end of the refresh future is not taken as the end of the status step, so the loaded
    // credentials and the emptied map are each waited for separately.
    QTRY_VERIFY(model.asc().isLoaded());
    QTRY_VERIFY(model.statuses().isEmpty());
    QVERIFY(model.statusErrors().isEmpty());
    QVERIFY(model.loadingStatus().isEmpty());
    // Nothing was loaded, so the cache keeps what it had.
    QCOMPARE(ProjectCache(*m_defaults).loadStatuses().size(), 1);
}

void AppModelTest::overtakenScanDoesNotOverwriteNewerList()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const QString first = m_dir.filePath(QStringLiteral("erster"));
    const QString second = m_dir.filePath(QStringLiteral("zweiter"));
    writeWorkspace(first, {QStringLiteral("kraftstoff"), QStringLiteral("gifski")});
    // The folders hold two projects and one, so a result from the wrong scan shows up in the list.
    writeWorkspace(second, {QStringLiteral("rectangle")});

    AppModel model(*m_defaults, m_secrets);
    QSignalSpy projects(&model, &AppModel::projectsChanged);
    // The root changes between the two calls with no event loop run in between, so the second
    // refresh starts before the first result can have been taken over.
    model.settings().setProjectsRoot(first);
    const QFuture<void> older = model.refresh();
    model.settings().setProjectsRoot(second);
    const QFuture<void> newer = model.refresh();
    QTRY_VERIFY(finished(older) && finished(newer));

    const QList<XcodeProject> expected = XcodeProjectScanner().scan(second);
    QCOMPARE(model.projects(), expected);
    // A single notice proves that the older result was dropped. Had it been applied first and then
    // replaced, the final list would look right but the count would be 2.
    QCOMPARE(projects.count(), 1);
    QCOMPARE(ProjectCache(*m_defaults).loadProjects(), expected);
    QCOMPARE(model.selectedProjectID(), std::optional(expected[0].id));
    QVERIFY(!model.isScanning());
}

void AppModelTest::quietRescanLeavesSelectionAndFlagAlone()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const QString root = m_dir.filePath(QStringLiteral("ruhig"));
    writeWorkspace(root, {QStringLiteral("rectangle")});
    m_defaults->setString(SettingsStore::projectsRootKey, root);

    AppModel model(*m_defaults, m_secrets);
    QSignalSpy scanning(&model, &AppModel::isScanningChanged);
    QFuture<void> done = model.rescanQuietly();
    QTRY_VERIFY(finished(done));
    QCOMPARE(model.projects().size(), 1);
    // The cache was empty, so nothing was selected at construction, and the quiet scan finds a
    // project without selecting it.
    QCOMPARE(model.sidebarSelection(), std::nullopt);
    QCOMPARE(scanning.count(), 0);

    // A rescan that overtakes a refresh takes over the refresh's selection.
    const QFuture<void> refresh = model.refresh();
    done = model.rescanQuietly();
    // The flag belongs to the overtaken refresh but stays up until the newer scan is done. That
    // scan then has to lower it, or it would stay up for good.
    QVERIFY(model.isScanning());
    QTRY_VERIFY(finished(refresh) && finished(done));
    QCOMPARE(model.sidebarSelection(), std::optional(SidebarItem::project(model.projects()[0].id)));
    QVERIFY(!model.isScanning());
}

void AppModelTest::selectionRule_data()
{
    // The first two columns set up the state, "assigned" is the step under test, and the rest is
    // expected. A selected id of Alpha in a row that never names Alpha comes from construction,
    // which selects the first cached project.
    QTest::addColumn<std::optional<SidebarItem>>("before");
    QTest::addColumn<AppModel::Section>("sectionBefore");
    QTest::addColumn<std::optional<SidebarItem>>("assigned");
    QTest::addColumn<AppModel::Section>("section");
    QTest::addColumn<std::optional<QString>>("selectedID");
    QTest::addColumn<int>("sectionNotices");

    const QString a = QStringLiteral("/projekte/Alpha");
    const QString b = QStringLiteral("/projekte/Beta");
    using S = AppModel::Section;
    const std::optional<SidebarItem> none;
    QTest::newRow("project from settings") << none << S::Settings << std::optional(SidebarItem::project(b))
                                           << S::Projects << std::optional(b) << 1;
    // The assigned item equals the current one. A setter that returned early on equal values would
    // leave the section at Settings.
    QTest::newRow("same project again after the menu chose settings")
        << std::optional(SidebarItem::project(a)) << S::Settings << std::optional(SidebarItem::project(a))
        << S::Projects << std::optional(a) << 1;
    QTest::newRow("connection keeps the project id")
        << std::optional(SidebarItem::project(a)) << S::Projects << std::optional(SidebarItem::connection())
        << S::Connection << std::optional(a) << 1;
    // A connection item carries no project, so the id stays at Alpha, and as the section is
    // already right no notice is sent.
    QTest::newRow("connection twice") << std::optional(SidebarItem::connection()) << S::Connection
                                      << std::optional(SidebarItem::connection()) << S::Connection
                                      << std::optional(a) << 0;
    QTest::newRow("settings") << none << S::Projects << std::optional(SidebarItem::settings()) << S::Settings
                              << std::optional(a) << 1;
    // Clearing the selection leaves both the section and the project id as they were.
    QTest::newRow("none changes nothing") << std::optional(SidebarItem::settings()) << S::Settings << none
                                          << S::Settings << std::optional(a) << 0;
}

void AppModelTest::selectionRule()
{
    QFETCH(std::optional<SidebarItem>, before);
    QFETCH(AppModel::Section, sectionBefore);
    QFETCH(std::optional<SidebarItem>, assigned);
    QFETCH(AppModel::Section, section);
    QFETCH(std::optional<QString>, selectedID);
    QFETCH(int, sectionNotices);

    seedCache({project(QStringLiteral("Alpha")), project(QStringLiteral("Beta"))});
    AppModel model(*m_defaults, m_secrets);
    // The order matters: assigning a selection also moves the section, so the section is set
    // second to get pairs such as Alpha with Settings. The spy comes last and counts only the
    // notices of the step under test.
    model.setSidebarSelection(before);
    model.setSection(sectionBefore);
    QSignalSpy sectionChanged(&model, &AppModel::sectionChanged);

    model.setSidebarSelection(assigned);
    QCOMPARE(model.sidebarSelection(), assigned);
    QCOMPARE(model.section(), section);
    QCOMPARE(model.selectedProjectID(), selectedID);
    QCOMPARE(sectionChanged.count(), sectionNotices);
}

void AppModelTest::hide_data()
{
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("hiddenBefore");
    QTest::addColumn<QString>("hide");
    QTest::addColumn<std::optional<SidebarItem>>("selection");
    QTest::addColumn<std::optional<QString>>("selectedID");

    const QString a = QStringLiteral("/projekte/Alpha");
    const QString b = QStringLiteral("/projekte/Beta");
    // With Alpha hidden and hidden projects not shown, the visible list is just Beta, so the
    // selection moves there.
    QTest::newRow("selected moves to first visible")
        << false << a << QString() << a << std::optional(SidebarItem::project(b)) << std::optional(b);
    QTest::newRow("hidden ones shown: nothing moves")
        << true << a << QString() << a << std::optional(SidebarItem::project(a)) << std::optional(a);
    QTest::newRow("another project hidden")
        << false << a << QString() << b << std::optional(SidebarItem::project(a)) << std::optional(a);
    // Alpha is hidden beforehand and Beta now follows, so nothing visible is left. The sidebar
    // selection becomes empty, yet the project id stays at Beta.
    QTest::newRow("only visible project hidden")
        << false << b << a << b << std::optional<SidebarItem>() << std::optional(b);
}

void AppModelTest::hide()
{
    QFETCH(bool, showHidden);
    QFETCH(QString, selected);
    QFETCH(QString, hiddenBefore);
    QFETCH(QString, hide);
    QFETCH(std::optional<SidebarItem>, selection);
    QFETCH(std::optional<QString>, selectedID);

    seedCache({project(QStringLiteral("Alpha")), project(QStringLiteral("Beta"))});
    if (!hiddenBefore.isEmpty())
        m_defaults->setStringList(HiddenProjectsStore::hiddenKey, {hiddenBefore});
    AppModel model(*m_defaults, m_secrets);
    // Set before hiding, because it decides whether the hidden project drops out of the visible
    // list and the selection has to move.
    model.setShowHidden(showHidden);
    model.setSidebarSelection(SidebarItem::project(selected));

    model.hide(hide);
    QVERIFY(model.hidden().isHidden(hide));
    // Hiding has to reach the stored list at once, not just the model's own state.
    QVERIFY(m_defaults->stringList(HiddenProjectsStore::hiddenKey).contains(hide));
    QCOMPARE(model.sidebarSelection(), selection);
    QCOMPARE(model.selectedProjectID(), selectedID);
    // Holds even in the row that ends without a selection, since an empty selection does not
    // change the section.
    QCOMPARE(model.section(), AppModel::Section::Projects);
}

void AppModelTest::completeOnboardingStoresFlagAndScans()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    const QString root = m_dir.filePath(QStringLiteral("neu"));
    writeWorkspace(root, {QStringLiteral("rectangle")});
    m_defaults->setString(SettingsStore::projectsRootKey, root);
    m_defaults->remove(SettingsStore::onboardingCompletedKey);

    AppModel model(*m_defaults, m_secrets);
    QVERIFY(model.showOnboarding());
    model.completeOnboarding();
    QVERIFY(!model.showOnboarding());
    // Comparing JSON values checks that a real boolean was stored; a string or a number would not
    // be equal.
    QCOMPARE(m_defaults->value(SettingsStore::onboardingCompletedKey), QJsonValue(true));
    QVERIFY(model.isScanning());
    // Nothing is returned to wait on here, so the test polls the list. The size also has to be 1
    // before the first project is read.
    QTRY_COMPARE(model.projects().size(), 1);
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.selectedProjectID(), std::optional(model.projects()[0].id));
}

void AppModelTest::isUnreleased_data()
{
    // "key" is what follows the project id in the status key, and an empty optional in
    // "unreleased" means that the model cannot tell.
    QTest::addColumn<QList<AppPlatform>>("platforms");
    QTest::addColumn<QString>("chosen"); // the platform chosen on the project's screen
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("liveVersion");
    QTest::addColumn<std::optional<bool>>("unreleased");

    using P = AppPlatform;
    QTest::newRow("released") << QList<P>{P::IOS} << "" << "#iOS" << std::optional<QString>("1.0")
                              << std::optional(false);
    QTest::newRow("never released") << QList<P>{P::IOS} << "" << "#iOS" << std::optional<QString>()
                                    << std::optional(true);
    QTest::newRow("no platform: bare id") << QList<P>{} << "" << "" << std::optional<QString>()
                                          << std::optional(true);
    // macOS comes first, but the only status is stored under "#iOS". The answer is therefore
    // unknown, not false, although iOS has a live version.
    QTest::newRow("first platform decides") << QList<P>{P::MacOS, P::IOS} << "" << "#iOS"
                                            << std::optional<QString>("1.0") << std::optional<bool>();
    QTest::newRow("the chosen platform decides") << QList<P>{P::MacOS, P::IOS} << "iOS" << "#iOS"
                                                 << std::optional<QString>("1.0") << std::optional(false);
    // The choice names iOS, which the project does not have, so the status found under "#iOS" must
    // not be used.
    QTest::newRow("a choice the project lacks") << QList<P>{P::MacOS} << "iOS" << "#iOS"
                                                << std::optional<QString>("1.0") << std::optional<bool>();
}

void AppModelTest::isUnreleased()
{
    QFETCH(QList<AppPlatform>, platforms);
    QFETCH(QString, chosen);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, liveVersion);
    QFETCH(std::optional<bool>, unreleased);

    const XcodeProject app = project(QStringLiteral("Alpha"), QStringLiteral("de.example.alpha"), platforms);
    seedCache({app}, {{app.id + key, status(liveVersion)}});
    // The choice is stored per project id, and an empty column leaves the key out altogether
    // instead of storing an empty string.
    if (!chosen.isEmpty())
        m_defaults->setString(AppModel::platformChoiceKey(app.id), chosen);
    AppModel model(*m_defaults, m_secrets);
    QCOMPARE(model.isUnreleased(app), unreleased);
}

QTEST_MAIN(AppModelTest)
#include "tst_appmodel.moc"
