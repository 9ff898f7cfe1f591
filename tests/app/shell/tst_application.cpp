// The whole application object, offscreen: its windows, menu commands, start-up work and
// the root view's sections, sheets, bars and banner, in the demo and on an empty home.
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/appstoreconnect/ConnectionView.h"
#include "app/appstoreconnect/FastlaneAPIKeyFile.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SymbolLabel.h"
#include "app/screens/ProjectView.h"
#include "app/kit/Labels.h"
#include "app/kit/AppVersion.h"
#include "app/kit/SettingsValueRow.h"
#include "app/kit/SplitView.h"
#include "app/kit/ScrollWheelGuard.h"
#include "app/kit/WindowPlacer.h"
#include "app/marketing/MarketingRunSpec.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/marketing/MarketingDesign.h"
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/platform/MemorySecretStore.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunKeyFile.h"
#include "app/runs/RunLogPresenter.h"
#include "app/runs/RunLogView.h"
#include "app/runs/RunStatusBar.h"
#include "app/runs/RunStatusImporter.h"
#include "app/runs/RunStatusRow.h"
#include "app/screens/OnboardingView.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/SettingsView.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarView.h"
#include "app/shell/AboutView.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SetAsideBanner.h"
#include "app/shell/MarketingRunPanel.h"
#include "app/shell/RootView.h"
#include "app/shell/TessarinStudioApp.h"
#include "app/shell/UpdateBanner.h"
#include "core/LocaleDisplayName.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/fakes/FakeModelServer.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <QPushButton>
#include <QImage>

using namespace tsn;
using namespace tsn::test;
using Section = AppModel::Section;
using Phase = MarketingRunModel::Phase;

namespace {

// Starts the application in this process on a throwaway home folder and checks what its windows,
// model and files do. Each test gets a new home from init(), most launch the application through
// start(), and cleanup() destroys it before the folder goes. Secrets and desktop calls are
// replaced by in-memory fakes handed over at construction, and network answers come from local
// fake servers whose addresses are seeded into the settings file before launch. Much of the work
// ends only after start() has returned, so such results are polled with the QTRY macros, while
// plain checks mark what has to hold at once. The demo workspace lies outside the home folders and
// is shared by the tests.
const QString programName = QStringLiteral("TessarinStudio");
const QString demoArgument = QStringLiteral("--demo");

// A project folder with an (empty) Xcode project, as the scan finds it.
bool makeProject(const QString &root, const QString &name)
{
    // For root "workspace" and name "Alpha" this gives workspace/Alpha/Alpha.xcodeproj, with
    // project.pbxproj inside. The folders have to exist before the file can be written, so the two
    // steps are joined in this order and a failure of either returns false.
    const QString package = root + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".xcodeproj");
    return QDir().mkpath(package) && writeFileAtomically(package + QStringLiteral("/project.pbxproj"), "{}");
}

// Searches one level deep, in the menus that hang directly on the bar; submenus are not entered.
// The text has to match exactly, including the single-character ellipsis of "Einstellungen…". It
// expects each entry of the bar to carry a menu, and gives null when no action has the text.
QAction *actionNamed(const QMenuBar *bar, const QString &text)
{
    for (QAction *menu : bar->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace

// Lets a Phase be a column of test data: addColumn and QFETCH look the type up in Qt's meta type
// system.
Q_DECLARE_METATYPE(tsn::MarketingRunModel::Phase)

class ApplicationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once before the first test, and init() and cleanup() around
    // each test function, for data-driven ones around each row. A row therefore never sees the
    // settings or the application of the row before it.
    void initTestCase();
    void init();
    void cleanup();

    void demoRunsOnTheDemoWorkspaceAlone();
    void startupTasksRunWhenTheMainWindowShows();
    void keyFilesGoAtLaunchAndAtQuit();
    void mainWindowHostsTheRootView();
    void menuCommands_data();
    void menuCommands();
    void aboutOpensOneWindow();
    void settingsCommandWritesOnlyAChange();
    void refreshCommandsMayOverlap();
    void sectionsShowTheirScreens_data();
    void sectionsShowTheirScreens();
    void runBarAndLogFollowTheRunCenter();
    void updateBannerShowsTheOfferOnce();
    void marketingPanelFollowsThePhase_data();
    void marketingPanelFollowsThePhase();
    void marketingRunRendersItsImages();
    void marketingRunTranslatesWithTheLocalModel();
    void panoramaAndImportShowLikeRuns();
    void onboardingSheetWithoutScan();
    void reopenBringsBackMinimisedWindows();
    void failedSettingsWritesShowOnce();
    void unreadableSettingsFileIsTold();
    void windowsOpenCentred();
    void wheelScrollsPagesOverValueControls();
    void iconEverywhere();
    void qtDialogsSpeakGerman_data();
    void qtDialogsSpeakGerman();
    void qtTextLocale_data();
    void qtTextLocale();
    void languagesNamedInGerman();
    void runBarFitsTheNarrowestWindow();
    void galleryShot();
    void projectScreenShot();
    void exportNoticeLeavesItsButtonFree_data();
    void exportNoticeLeavesItsButtonFree();

private:
    // Starts the application with `arguments` after the first-run defaults file got
    // `seed`. The app's windows are on screen when it returns.
    TessarinStudioApp &start(const QStringList &arguments, const QJsonObject &seed = {});
    // Looked up anew on each call, so it follows m_app when a test starts a second application. It
    // may be used only after start().
    RootView *root() const { return m_app->mainWindow()->rootView(); }

    QTemporaryDir m_data; // one demo workspace for all tests
    // The current test's home folder, replaced by init(). The application works inside it, so it
    // has to outlive m_app.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_tempFolder; // TMPDIR before the first home folder replaced it
    MemorySecretStore *m_secrets = nullptr;
    // Borrowed: the application owns the desktop once start() has handed it over, so the pointer
    // is good only while that application lives.
    RecordingDesktop *m_desktop = nullptr;
    // Declared last and so destroyed first, should the test object go while an application still
    // exists: the folders above are then still there.
    std::unique_ptr<TessarinStudioApp> m_app;
};

void ApplicationTest::initTestCase()
{
    m_tempFolder = qgetenv("TMPDIR");
    QVERIFY(m_data.isValid());
    // Set once and outside the home folders, which change with each test, so the demo finds its
    // workspace in the same place every time. The variable takes bytes, hence encodeName.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    // A value inherited from the shell must not decide where runs are kept:
    // startupTasksRunWhenTheMainWindowShows expects them in .tessarin/runs under the home folder.
    qunsetenv("TESSARIN_RUNS_DIR");
    // Comes before any application object exists. Tests that start none, such as the button
    // translation row and the language names, rest on this call alone.
    TessarinStudioApp::configureApplication();
}

void ApplicationTest::init()
{
    // The temporary folder is created where TMPDIR points, so this relies on cleanup() having put
    // the variable back. Only then does useFreshHome turn the environment towards the new folder.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(useFreshHome(m_home->path()));
}

void ApplicationTest::cleanup()
{
    // The application goes first, while the folder with its settings and run files still exists;
    // the other way round its teardown would work on a removed home.
    m_app.reset();
    m_home.reset();
    // The next home folder goes where the first one went, not into the one just removed.
    qputenv("TMPDIR", m_tempFolder);
}

TessarinStudioApp &ApplicationTest::start(const QStringList &arguments, const QJsonObject &seed)
{
    // Without a seed the settings file is not touched at all. That matters to
    // unreadableSettingsFileIsTold, which puts a broken file there and needs the application to be
    // the first to open it.
    if (!seed.isEmpty()) {
        // Lives only inside this block, so the seeding object is gone before the application opens
        // the same file.
        const std::unique_ptr<UserDefaults> defaults = UserDefaults::atFile(UserDefaults::defaultFilePath());
        for (auto it = seed.begin(); it != seed.end(); ++it)
            defaults->setValue(it.key(), it.value());
    }
    TessarinStudioApp::Platform platform;
    auto secrets = std::make_unique<MemorySecretStore>();
    auto desktop = std::make_unique<RecordingDesktop>();
    // The plain pointers are taken before the owners are moved into the platform; afterwards the
    // local unique_ptrs are empty.
    m_secrets = secrets.get();
    m_desktop = desktop.get();
    platform.secrets = std::move(secrets);
    platform.desktop = std::move(desktop);
    // The program name comes first, as in argv, so the demo gets {"TessarinStudio", "--demo"}. The
    // new application is built before the assignment drops an old one, so a test that starts twice
    // has to reset m_app in between, or two would exist at once.
    m_app = std::make_unique<TessarinStudioApp>(QStringList{programName} + arguments, std::move(platform));
    m_app->launch();
    // Only a warning: QVERIFY returns without a value, which does not fit a function that returns
    // a reference. The test goes on and its own checks decide.
    if (!QTest::qWaitForWindowExposed(m_app->mainWindow()))
        qWarning("the main window was not exposed");
    return *m_app;
}

void ApplicationTest::demoRunsOnTheDemoWorkspaceAlone()
{
    TessarinStudioApp &app = start({demoArgument});
    QVERIFY(app.isDemo());
    AppModel &model = app.model();
    QVERIFY(!model.showOnboarding());
    // The scan is still under way when start() returns, so the count is polled. Once it equals the
    // number of demo specs, the list can be walked.
    QTRY_COMPARE(model.projects().size(), DemoEnvironment::specs().size());
    for (const XcodeProject &project : model.projects())
        QVERIFY2(project.url.startsWith(DemoEnvironment::workspaceURL()), qPrintable(project.url));
    // The demo's own credentials and App Store states, and its list order.
    QCOMPARE(model.asc().keyID(), DemoEnvironment::demoKeyID);
    QCOMPARE(model.statuses(), DemoEnvironment::demoStatuses(DemoEnvironment::workspaceURL()));
    // Sorting a copy by the demo's order must change nothing. The sort is stable, so projects that
    // compare equal keep their places and cannot fail the comparison by swapping.
    QList<XcodeProject> ordered = model.projects();
    std::stable_sort(ordered.begin(), ordered.end(), DemoEnvironment::demoOrder);
    QCOMPARE(model.projects(), ordered);

    // Nothing the demo does reaches the user's settings.
    model.settings().setParallelWorkers(3);
    // The user's file is opened anew, so this looks at what was stored and not at the running
    // model. The worker count was changed just before, which gives the demo at least one setting
    // that could have leaked.
    const std::unique_ptr<UserDefaults> user = UserDefaults::atFile(UserDefaults::defaultFilePath());
    QVERIFY(!user->contains(SettingsStore::projectsRootKey));
    QVERIFY(!user->contains(SettingsStore::onboardingCompletedKey));
    QVERIFY(!user->contains(QStringLiteral("projects.cache")));
    QVERIFY(!user->contains(SettingsStore::parallelWorkersKey));
}

void ApplicationTest::startupTasksRunWhenTheMainWindowShows()
{
    // Answers any request with an empty JSON object and keeps it for inspection. It has to run
    // before the application does, since its address goes into the seed.
    FakeHttpServer tracker([](const FakeHttpRequest &) { return FakeHttpResponse{200, "{}"}; });
    const QString projects = QDir::home().filePath(QStringLiteral("workspace"));
    QVERIFY(makeProject(projects, QStringLiteral("Alpha")));
    // The completed onboarding is what lets the launch scan by itself; refreshCommandsMayOverlap
    // leaves that key out and finds no scan running.
    TessarinStudioApp &app = start({}, {{SettingsStore::telemetryEndpointKey, tracker.baseUrl()},
                                        {SettingsStore::onboardingCompletedKey, true},
                                        {SettingsStore::projectsRootKey, projects}});
    QVERIFY(!app.isDemo());
    // This and the runs folder are checked without waiting: both have to be in place by the time
    // start() returns, whereas the scan and the launch message may take longer.
    QVERIFY(app.runStatus().isStarted());
    QVERIFY(QFileInfo(QDir::home().filePath(QStringLiteral(".tessarin/runs"))).isDir());
    QTRY_COMPARE(app.model().projects().size(), 1);
    QVERIFY(!root()->onboardingSheet());

    QTRY_COMPARE(tracker.requests().size(), 1);
    const FakeHttpRequest &launch = tracker.requests().first();
    QCOMPARE(launch.target, QByteArray("/matomo.php"));
    // The form body is percent-encoded, where %5F is an underscore and %3D an equals sign. The
    // text therefore stands for e_c=App, e_a=Launch and e_n with the value edition=crest.
    QVERIFY2(launch.body.contains("e%5Fc=App&e%5Fa=Launch&e%5Fn=edition%3Dcrest"), launch.body.constData());
}

void ApplicationTest::keyFilesGoAtLaunchAndAtQuit()
{
    const std::optional<QString> folder = FastlaneAPIKeyFile::folder();
    QVERIFY(folder);
    // Both files lie in the same folder before the launch and differ only in their names.
    // tsn-asc-1C2D.json has to go and keep.json has to stay, so the clean-up must not simply empty
    // the folder.
    const QString stale = *folder + QStringLiteral("/tsn-asc-1C2D.json");
    const QString other = *folder + QStringLiteral("/keep.json");
    QVERIFY(writeFileAtomically(stale, "{}"));
    QVERIFY(writeFileAtomically(other, "{}"));
    TessarinStudioApp &app = start({demoArgument});
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(other));

    // A run's key file does not outlive the application.
    const QString held = *folder + QStringLiteral("/tsn-asc-3E4F.json");
    // Written only now, because the launch would already have removed a file of this name. track()
    // then registers it as the key file of a run.
    QVERIFY(writeFileAtomically(held, "{}"));
    RunKeyFile::track(held);
    // Called directly in place of a real quit, so the test can still look at the folder
    // afterwards.
    app.delegate().applicationWillTerminate();
    QVERIFY(!QFileInfo::exists(held));
    QVERIFY(QFileInfo::exists(other));
}

void ApplicationTest::mainWindowHostsTheRootView()
{
    TessarinStudioApp &app = start({demoArgument});
    MainWindow *window = app.mainWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tessarin Studio"));
    // Given as plain numbers, so a change of the smallest window size has to be made here on
    // purpose as well.
    QCOMPARE(window->minimumSize(), QSize(900, 600));
    QCOMPARE(window->centralWidget(), root());
    QVERIFY(window->isVisible());
    // The shown name has a space, unlike the program name TessarinStudio that start() passes as
    // the first argument.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tessarin Studio"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Tessarin Studio"));

    // The sidebar is the splitter's first pane. Handle 0, left of it, is one that QSplitter keeps
    // hidden, so the divider between the two panes is handle 1.
    QCOMPARE(root()->splitter()->sizes().first(), RootView::sidebarIdealWidth);
    // The visible divider of a split view between sidebar and detail.
    QVERIFY(qobject_cast<SplitViewHandle *>(root()->splitter()->handle(1)));
    QCOMPARE(root()->sidebar()->minimumWidth(), RootView::sidebarMinimumWidth);
    // Neither bar nor banner without runs or an offer.
    QVERIFY(root()->runStatusBar()->isHidden());
    // isHidden() asks whether the widget itself was hidden, whatever its parents do. A banner that
    // was merely inside an invisible window would not pass.
    QVERIFY(root()->updateBanner()->isHidden());
    QVERIFY(!root()->marketingPanel()->isPresented());
}

void ApplicationTest::menuCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    // An empty key sequence stands for a command without a shortcut, so giving this command one
    // would fail the comparison.
    QTest::newRow("about") << QStringLiteral("Über Tessarin Studio") << QKeySequence();
    QTest::newRow("settings") << QStringLiteral("Einstellungen…") << QKeySequence(Qt::CTRL | Qt::Key_Comma);
    QTest::newRow("refresh") << QStringLiteral("Projekte aktualisieren") << QKeySequence(Qt::CTRL | Qt::Key_R);
}

void ApplicationTest::menuCommands()
{
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    start({demoArgument});
    const QAction *action = actionNamed(m_app->mainWindow()->menuBar(), text);
    QVERIFY(action);
    QCOMPARE(action->shortcut(), shortcut);
    QVERIFY(action->isEnabled());
}

void ApplicationTest::aboutOpensOneWindow()
{
    TessarinStudioApp &app = start({demoArgument});
    // Triggering the menu action takes the same path as a click in the menu. The window pointer is
    // read only after it.
    QAction *about = app.mainWindow()->commands()->aboutAction();
    about->trigger();
    AboutWindow *window = app.aboutWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Über Tessarin Studio"));
    QCOMPARE(window->width(), AboutView::fixedWidth);
    // Equal minimum and maximum mean that the user cannot resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());

    // The command has to restore the window it already has: the pointer stays the same and the
    // minimised state is gone straight after the trigger.
    window->showMinimized();
    about->trigger();
    QCOMPARE(app.aboutWindow(), window);
    QVERIFY(!window->isMinimized());
    // topLevelWidgets() also lists hidden windows, so a second About window would be counted even
    // if it never came to the screen.
    const QList<AboutWindow *> abouts = [] {
        QList<AboutWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *about = qobject_cast<AboutWindow *>(widget))
                found.append(about);
        }
        return found;
    }();
    QCOMPARE(abouts.size(), 1);

    // Escape closes it as it closes a sheet, Ctrl+W as it closes a window; the command
    // brings the same window back.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // Keyboard shortcuts reach only the active window, so each round activates it first and
        // waits until that has happened.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, key);
        QTRY_VERIFY2(!window->isVisible(), qPrintable(key.toString()));
        // Closing must only hide the window: the pointer from the first opening is still used here
        // and has to be the one the command shows again.
        about->trigger();
        QCOMPARE(app.aboutWindow(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
}

void ApplicationTest::settingsCommandWritesOnlyAChange()
{
    TessarinStudioApp &app = start({demoArgument});
    // A project is shown first: the command moves the sidebar's highlight off it.
    QTRY_VERIFY_WITH_TIMEOUT(app.model().sidebarSelection(), 20000);
    QCOMPARE(app.model().sidebarSelection()->kind, SidebarItem::Kind::Project);
    // The spy starts after the first selection has settled, so it counts the section changes made
    // by the command and none from the launch.
    QSignalSpy changed(&app.model(), &AppModel::sectionChanged);
    QAction *settings = app.mainWindow()->commands()->settingsAction();
    settings->trigger();
    QCOMPARE(app.model().section(), Section::Settings);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(app.model().sidebarSelection(), std::optional(SidebarItem::settings()));
    const auto *sidebar = qobject_cast<SidebarView *>(root()->sidebar());
    QVERIFY(sidebar);
    // Gathers each selected row instead of looking for one. The comparison then shows both that
    // "Einstellungen" is highlighted and that the project's row no longer is.
    QStringList highlighted;
    for (const SidebarRow &row : sidebar->listModel()->rows()) {
        if (row.isSelected)
            highlighted.append(row.text);
    }
    QCOMPARE(highlighted, QStringList{QStringLiteral("Einstellungen")});
    // Kept for comparison: a settings page that is left and entered again is a new object, as
    // sectionsShowTheirScreens checks. The same pointer after the second trigger therefore means
    // that nothing was rebuilt.
    QWidget *page = root()->currentScreen();
    QVERIFY(qobject_cast<SettingsView *>(page));
    // The section did not change: the page stays as it is.
    settings->trigger();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(root()->currentScreen(), page);
}

void ApplicationTest::refreshCommandsMayOverlap()
{
    // Without the onboarding done, launching scans nothing; the command scans anyway.
    const QString projects = QDir::home().filePath(QStringLiteral("workspace"));
    QVERIFY(makeProject(projects, QStringLiteral("Alpha")));
    // Only the projects folder is seeded. The missing onboarding key keeps the launch from
    // scanning, so the scan seen below comes from the command.
    TessarinStudioApp &app = start({}, {{SettingsStore::projectsRootKey, projects}});
    QVERIFY(!app.model().isScanning());
    QAction *refresh = app.mainWindow()->commands()->refreshAction();
    // Triggered twice without returning to the event loop, so the second request arrives while the
    // first scan is still counted as running.
    refresh->trigger();
    refresh->trigger();
    QVERIFY(app.model().isScanning());
    // Overlapping scans have to end in one settled state: the flag drops, and Alpha is listed
    // once, not twice.
    QTRY_VERIFY(!app.model().isScanning());
    QCOMPARE(app.model().projects().size(), 1);
}

void ApplicationTest::sectionsShowTheirScreens_data()
{
    QTest::addColumn<Section>("section");
    QTest::newRow("projects") << Section::Projects;
    QTest::newRow("connection") << Section::Connection;
    QTest::newRow("settings") << Section::Settings;
}

void ApplicationTest::sectionsShowTheirScreens()
{
    QFETCH(Section, section);
    TessarinStudioApp &app = start({demoArgument});
    QVERIFY(qobject_cast<ProjectDetailView *>(root()->currentScreen()));
    QVERIFY(qobject_cast<SidebarView *>(root()->sidebar()));

    // The section alone decides, whatever project is selected.
    QTRY_VERIFY(!app.model().projects().isEmpty());
    app.model().setSelectedProjectID(app.model().projects().first().id);
    // The application starts in the projects section, so going through the connection first makes
    // the projects row a real change of section too.
    app.model().setSection(Section::Connection);
    app.model().setSection(section);
    // A guarded pointer, which turns null when the widget is deleted; that is how the settings row
    // below sees that its old page is gone.
    QPointer<QWidget> screen = root()->currentScreen();
    QVERIFY(screen->isVisible());
    if (section == Section::Projects) {
        QVERIFY(qobject_cast<ProjectDetailView *>(screen));
    } else if (section == Section::Connection) {
        QVERIFY(qobject_cast<ConnectionView *>(screen));
    } else {
        // The "Info" card tells what the About window tells.
        const auto *settings = qobject_cast<SettingsView *>(screen);
        QVERIFY(settings);
        QCOMPARE(settings->programRow()->value(), AboutView::appName());
        // The row joins version and build, so a version 1.2 with build 34 would read "1.2 (34)".
        QCOMPARE(settings->versionRow()->value(),
                 AboutView::appVersion() + QStringLiteral(" (") + AboutView::appBuild() + QLatin1Char(')'));
        const QString identifier = AppVersion::bundleIdentifier();
        // The identifier may be empty, and the row then shows a dash instead of a blank value.
        QCOMPARE(settings->bundleIDRow()->value(), identifier.isEmpty() ? QStringLiteral("—") : identifier);
        QCOMPARE(settings->copyrightLabel()->text(), AboutView::copyrightLine());
    }
    // Coming back shows the same screen again; only the settings page starts afresh,
    // and the old one is gone.
    app.model().setSection(section == Section::Settings ? Section::Projects : Section::Settings);
    // The detour has to lead through a different section: the settings row leaves by way of the
    // projects, the other two by way of the settings. Without it no screen would change and the
    // comparison would prove nothing.
    app.model().setSection(section);
    if (section == Section::Settings) {
        QVERIFY(qobject_cast<SettingsView *>(root()->currentScreen()));
        // The inequality holds whether the old page still exists or is already deleted, in which
        // case the guarded pointer is null. Deletion may need the event loop, hence the polling
        // after it.
        QVERIFY(root()->currentScreen() != screen.data());
        QTRY_VERIFY(screen.isNull());
    } else {
        QCOMPARE(root()->currentScreen(), screen.data());
    }
}

void ApplicationTest::runBarAndLogFollowTheRunCenter()
{
    TessarinStudioApp &app = start({demoArgument});
    RunStatusBar *bar = root()->runStatusBar();
    QVERIFY(bar->isHidden());
    // An external run gives the bar a row without a process being started here.
    LaneRunModel *run = app.runs().addExternal(LaneRunModel::external(QStringLiteral("Screenshots · Glint Dash")));
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->rows().size(), 1);
    QCOMPARE(bar->visibleRowLimit(), RootView::runBarRowLimit);
    // The bar sits below the section's screen, in the detail column.
    QVERIFY(bar->mapTo(root(), QPoint(0, 0)).y() >= root()->currentScreen()->mapTo(root(), QPoint(0, 0)).y());
    // Positions are mapped into the root view, as bar, screen and sidebar need not share a parent
    // and their own coordinates could not be compared.
    QVERIFY(bar->mapTo(root(), QPoint(0, 0)).x() >= root()->sidebar()->width());

    // Opening a log goes through the run centre: setting the run's id is enough for the presenter
    // to bring up its sheet over the main window.
    app.runs().setOpenLogRunID(run->id());
    QTRY_VERIFY(root()->runLogPresenter()->sheet());
    QCOMPARE(root()->runLogPresenter()->sheet()->parentWidget(), app.mainWindow());
    // The run is dismissed while its log is open. The sheet has to close with it, and the bar
    // hides because its last row is gone.
    app.runs().dismiss(run);
    QTRY_VERIFY(!root()->runLogPresenter()->sheet());
    QTRY_VERIFY(bar->isHidden());
}

void ApplicationTest::updateBannerShowsTheOfferOnce()
{
    // Answers any path with an offer for the "crest" edition. Version 99.0 is set far above the
    // running one so that it counts as newer.
    FakeHttpServer updates([](const FakeHttpRequest &) {
        return FakeHttpResponse{200, "{\"crest\":{\"latestVersion\":\"99.0\","
                                     "\"dmgUrl\":\"https://127.0.0.1/TessarinStudio.dmg\"}}"};
    });
    // The address goes into the user's settings file, and the demo still asks this server,
    // although it keeps its own settings apart from that file.
    TessarinStudioApp &app = start({demoArgument}, {{SettingsStore::updateConfigURLKey, updates.baseUrl()}});
    UpdateBanner *banner = root()->updateBanner();
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->messageLabel()->text(), QStringLiteral("Tessarin Studio Crest 99.0 ist verfügbar."));
    QVERIFY(banner->mapTo(root(), QPoint(0, 0)).y() <= root()->currentScreen()->mapTo(root(), QPoint(0, 0)).y());
    QCOMPARE(updates.requests().size(), 1);
    QCOMPARE(updates.requests().first().target, QByteArray("/api/config"));

    banner->downloadButton()->click();
    // The recording desktop only notes the address, so the click opens no browser and the list
    // shows exactly one request to open something.
    QCOMPARE(m_desktop->opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/TessarinStudio.dmg"))});

    // Shown again, the window checks no more.
    app.mainWindow()->hide();
    app.openWindow(TessarinStudioApp::mainWindowID);
    // That nothing happens cannot be polled for. The pause gives a second check the time to reach
    // the server before the requests are counted again.
    QTest::qWait(50);
    QCOMPARE(updates.requests().size(), 1);
}

void ApplicationTest::marketingPanelFollowsThePhase_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<double>("fraction"); // negative: no bar
    QTest::newRow("translating") << Phase::translating(QStringLiteral("Französisch"))
                                 << QStringLiteral("Übersetze Französisch …") << true << -1.0;
    // 3 of 12 images makes a fraction of 0.25. While rendering the bar takes the spinner's place,
    // so the two are not shown together.
    QTest::newRow("rendering") << Phase::rendering(3, 12) << QStringLiteral("Erzeuge 3/12 …") << false << 0.25;
    // An empty run: dividing 0 by 0 would give no number at all, so the panel has to turn this
    // case into 0.0 and still show its bar.
    QTest::newRow("rendering nothing of nothing")
        << Phase::rendering(0, 0) << QStringLiteral("Erzeuge 0/0 …") << false << 0.0;
}

void ApplicationTest::marketingPanelFollowsThePhase()
{
    QFETCH(Phase, phase);
    QFETCH(QString, text);
    QFETCH(bool, spinner);
    QFETCH(double, fraction);
    start({demoArgument});
    MarketingRunPanel *panel = root()->marketingPanel();
    // The phase is given to the panel directly, without a run behind it, so each state can be
    // looked at for as long as the checks need.
    panel->showPhase(phase);
    QVERIFY(panel->isPresented());
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->label()->text(), text);
    QCOMPARE(panel->spinner()->isVisible(), spinner);
    // The sign of the fraction tells whether a bar is expected: -1.0 for translating means none,
    // while 0.0 still means a visible, empty bar.
    QCOMPARE(panel->bar()->isVisible(), fraction >= 0);
    if (fraction >= 0)
        QCOMPARE(panel->bar()->fraction(), fraction);
    QCOMPARE(panel->cancelButton()->toolTip(), QStringLiteral("Lauf abbrechen"));
    // Above the run bar, below the section's screen.
    QVERIFY(panel->mapTo(root(), QPoint(0, 0)).y() > root()->currentScreen()->mapTo(root(), QPoint(0, 0)).y());

    // Going idle ends the presentation at once, but the widget fades out first. isPresented() is
    // therefore checked directly and isHidden() is polled.
    panel->showPhase(Phase::idle());
    QVERIFY(!panel->isPresented());
    QTRY_VERIFY(panel->isHidden());
}

void ApplicationTest::marketingRunRendersItsImages()
{
    TessarinStudioApp &app = start({demoArgument});
    // The application's own renderer, with ImageMagick and stand-in frames in this test's
    // home folder: its tools are made at the first rendering of the process, which is this one.
    writeSyntheticFrames(MarketingShotRenderer::standardFramesDirectory());
    const QString fastlane = m_home->filePath(QStringLiteral("Glint/fastlane"));
    const QString folder = fastlane + QStringLiteral("/screenshots/de-DE");
    QList<MarketingRenderJob> jobs;
    for (const QString &base : {QStringLiteral("01_start"), QStringLiteral("02_karte")}) {
        const QString screenshot = folder + QLatin1Char('/') + base + QStringLiteral(".png");
        writeFlatScreenshot(screenshot, QSize(410, 502)); // a watch: the quickest to render
        MarketingConfig config;
        config.gradientColors = {MktDefaults::gradientTop(), MktDefaults::gradientBottom()};
        config.textColor = MktDefaults::textColor();
        // The output lies beside its source: 01_start.png becomes 01_start-store.png in the same
        // language folder. The source stays as it is.
        jobs.append({screenshot, folder + QLatin1Char('/') + base + QStringLiteral("-store.png"),
                     QStringLiteral("Plane deine Reise"), config, QStringLiteral("de-DE"), base});
    }
    MarketingRunModel &run = app.model().marketingRun();
    MarketingRunPanel *panel = root()->marketingPanel();
    QStringList shown;
    // Connected after the root view was built, so the panel already shows the new phase when its
    // text is read here. The panel is also the context object, which ends the connection when it
    // is destroyed.
    connect(&run, &MarketingRunModel::phaseChanged, panel, [&] { shown.append(panel->label()->text()); });

    // No translation plan is passed, so the run goes straight to rendering the two jobs.
    run.startRun({fastlane, jobs, std::nullopt, true});
    // Checked before the event loop runs again: the panel has to be up as soon as the run has been
    // started.
    QVERIFY(panel->isPresented());
    // The images are drawn by real tools outside this process, so the limit is three minutes
    // instead of the usual few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isPresented(), 180000);
    QTRY_VERIFY(panel->isHidden()); // faded out
    QVERIFY2(shown.contains(QStringLiteral("Erzeuge 1/2 …")), qPrintable(shown.join(u'|')));
    // Progress begins at 0 of 2, before any image is done; the step 1/2 is asked for separately
    // because the first entry alone would not show that the count moves.
    QCOMPARE(shown.constFirst(), QStringLiteral("Erzeuge 0/2 …"));
    QCOMPARE(run.warnings(), QStringList());
    // Counts finished runs, not images: two pictures were made, yet the number is 1.
    QCOMPARE(run.finishedCount(), 1);
    for (const MarketingRenderJob &job : std::as_const(jobs)) {
        // A missing or unreadable file loads as a null image with the size 0 by 0, so the size
        // check also shows that the output exists.
        const QImage image(job.out);
        QCOMPARE(image.size(), QSize(410, 502));
        // App Store screenshots may not have an alpha channel, so the rendered image must be saved
        // without one even though it is fully opaque.
        QVERIFY(!image.hasAlphaChannel());
    }
}

void ApplicationTest::marketingRunTranslatesWithTheLocalModel()
{
    TessarinStudioApp &app = start({demoArgument});
    // The application's run with renderer tools of this test's own (the standard ones
    // belong to the process's first rendering, in an earlier test's home folder).
    RenderRig rig;
    FakeModelServer server;
    server.setModels({QStringLiteral("lokal")});
    // A JSON array with one string for the plan's one headline. Both languages get the same
    // answer, so the saved texts can be compared with one value.
    server.setReply(QStringLiteral("[\"Plan your trip\"]"));
    const QString fastlane = m_home->filePath(QStringLiteral("Glint/fastlane"));
    const QString headline = QStringLiteral("Plane deine Reise");
    MarketingConfig config;
    config.gradientColors = {MktDefaults::gradientTop(), MktDefaults::gradientBottom()};
    config.textColor = MktDefaults::textColor();
    // A watch screenshot per language: the quickest to render.
    const auto paths = [&](const QString &locale) {
        // Also writes the screenshot, not only its path. For "fr-FR" it creates
        // screenshots/fr-FR/01_start.png and names 01_start-store.png beside it as the output.
        const QString folder = fastlane + QStringLiteral("/screenshots/") + locale;
        writeFlatScreenshot(folder + QStringLiteral("/01_start.png"), QSize(410, 502));
        return std::pair<QString, QString>(folder + QStringLiteral("/01_start.png"),
                                           folder + QStringLiteral("/01_start-store.png"));
    };
    const QStringList targets{QStringLiteral("en-US"), QStringLiteral("fr-FR")};
    const auto [src, out] = paths(QStringLiteral("de-DE"));
    MarketingTranslationPlan plan{QStringLiteral("de-DE"), targets, {headline}, {}, false,
                                  MarketingTranslationEngine::local(server.baseUrl(), QString())};
    QStringList outputs{out};
    for (const QString &target : targets) {
        const auto [targetSrc, targetOut] = paths(target);
        // A template is a render job waiting for its text: it carries the German headline, and the
        // run fills in the translation once the model has answered.
        plan.templatesByLocale.insert(target, {{targetSrc, targetOut, config, target, QStringLiteral("01_start"),
                                                headline, std::nullopt, std::nullopt}});
        outputs.append(targetOut);
    }
    MarketingRunModel &run = app.model().marketingRun();
    // Must be set before startRun(). The function holds the rig by reference, so the rig has to
    // live until the run is over, which the wait for the panel below ensures.
    run.setRenderJobFunction(
        [&rig](const MarketingRenderJob &job, const QString &project) {
            return MarketingRunModel::renderJob(job, project, rig.tools());
        });
    MarketingRunPanel *panel = root()->marketingPanel();
    QStringList shown;
    connect(&run, &MarketingRunModel::phaseChanged, panel, [&] { shown.append(panel->label()->text()); });

    // Only the German image is given as a ready job. The two others come from the plan's templates
    // after translation, so 1 + 2 = 3 images are rendered and the progress counts to 3.
    run.startRun({fastlane, {{src, out, headline, config, QStringLiteral("de-DE"), QStringLiteral("01_start")}}, plan,
                  false});
    QVERIFY(panel->isPresented());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isPresented(), 180000);

    QVERIFY2(run.warnings().isEmpty(), qPrintable(run.warnings().join(u'|')));
    // The panel names the language without its code, for example "Übersetze Französisch
    // (Frankreich) …". Each target has to appear in its own phase.
    for (const QString &target : targets)
        QVERIFY2(shown.contains(QStringLiteral("Übersetze ") + localeDisplayNameOnly(target) + QStringLiteral(" …")),
                 qPrintable(shown.join(u'|')));
    QVERIFY2(shown.contains(QStringLiteral("Erzeuge 2/3 …")), qPrintable(shown.join(u'|')));
    QVERIFY(run.translationReminder());
    // Read back from the fastlane folder, so the translations have to be saved under their
    // language and screenshot name and not only used for drawing. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    const MarketingEntries entries = loadMarketingEntries(fastlane);
    for (const QString &target : targets)
        QCOMPARE(entries.value(target).value(QStringLiteral("01_start.png")),
                 (MktEntry{true, QStringLiteral("Plan your trip"), {}, {}, {}}));
    for (const QString &path : std::as_const(outputs))
        QCOMPARE(QImage(path).size(), QSize(410, 502));
    // One request per target language, so two in total; German is the source and needs none.
    QCOMPARE(server.chatBodies().size(), 2);
}

void ApplicationTest::panoramaAndImportShowLikeRuns()
{
    TessarinStudioApp &app = start({demoArgument});
    RenderRig rig;
    MarketingRunModel &run = app.model().marketingRun();
    // Puts this test's own renderer tools behind the panorama work, as the previous test does for
    // single images. It covers the generated panorama and the import, and the rig must outlive
    // both.
    run.setPanoramaWorkFunction([&rig](const PanoramaJob &job, const CancelToken &cancel) {
        return MarketingRunModel::runPanoramaJob(job, cancel, rig.tools());
    });
    MarketingRunPanel *panel = root()->marketingPanel();
    QStringList shown;
    connect(&run, &MarketingRunModel::phaseChanged, panel, [&] { shown.append(panel->label()->text()); });
    const QString fastlane = m_home->filePath(QStringLiteral("Glint/fastlane"));
    const QString folder = fastlane + QStringLiteral("/screenshots/de-DE");

    MarketingPanoramaSpec spec;
    spec.fastlaneDirectory = fastlane;
    spec.locale = QStringLiteral("de-DE");
    spec.ascType = QStringLiteral("APP_IPHONE_61");
    spec.slotWidth = 1206;
    spec.slotHeight = 2622;
    // Each screenshot brings one claim, so the two lists have the same length and order. Two
    // screenshots of 1206 by 2622 give the two slices expected further down.
    for (const QString &name : {QStringLiteral("01.png"), QStringLiteral("02.png")}) {
        writeFlatScreenshot(folder + QLatin1Char('/') + name, QSize(1206, 2622));
        spec.screenshots.append(folder + QLatin1Char('/') + name);
        spec.claims.append(QStringLiteral("Alles im Blick"));
    }
    spec.gradient = {MktDefaults::gradientTop(), MktDefaults::gradientBottom()};
    spec.config.textColor = MktDefaults::textColor();
    spec.replaceUploadSelection = true;
    run.startPanorama(spec);
    QVERIFY(panel->isPresented());
    // The whole panorama counts as one step, however many slices it is cut into, so the text says
    // 0/1 and not 0/2.
    QCOMPARE(panel->label()->text(), QStringLiteral("Erzeuge 0/1 …"));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isPresented(), 300000);
    QVERIFY2(run.warnings().isEmpty(), qPrintable(run.warnings().join(u'|')));

    const QString wide = m_home->filePath(QStringLiteral("breit.png"));
    // The width is 3 × 1320, so the picture holds three slots of 1320 by 2868 side by side. The
    // import is given no slot count and has to find the three slices from the picture itself. The
    // fill is needed because a new QImage has undefined content.
    QImage image(3960, 2868, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(wide));
    run.importPanorama(wide, fastlane, QStringLiteral("de-DE"));
    QVERIFY(panel->isPresented());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isPresented(), 300000);
    QVERIFY2(run.warnings().isEmpty(), qPrintable(run.warnings().join(u'|')));

    // Two runs together give four phase changes with a text, and 1/1 is not among them: the panel
    // goes away without showing a full count.
    QCOMPARE(shown, (QStringList{"Erzeuge 0/1 …", "Erzeuge 0/1 …", "Erzeuge 0/1 …", "Erzeuge 0/1 …"}));
    QCOMPARE(run.finishedCount(), 2);
    // The manifest keeps both panoramas of the language in the order they were made: the generated
    // one first with two slices, then the imported one with three.
    const QList<PanoramaItem> panoramas = MarketingRunModel::readPanoramaManifest(fastlane).value("de-DE");
    QCOMPARE(panoramas.size(), 2);
    QCOMPARE(panoramas.at(0).slices.size(), 2);
    QCOMPARE(panoramas.at(1).slices.size(), 3);
    for (const PanoramaItem &panorama : panoramas) {
        // The manifest stores bare file names. Slices belong to the language's screenshot folder,
        // while the wide picture is kept apart under tessarinstudio/panoramas.
        for (const QString &strip : panorama.slices)
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + strip), qPrintable(strip));
        QVERIFY(QFileInfo::exists(fastlane + QStringLiteral("/tessarinstudio/panoramas/") + panorama.wide));
    }
}

void ApplicationTest::onboardingSheetWithoutScan()
{
    // With an empty home and no seed the onboarding counts as not completed, which is what brings
    // up the sheet and holds the scan back.
    TessarinStudioApp &app = start({});
    AppModel &model = app.model();
    QVERIFY(model.showOnboarding());
    QTRY_VERIFY(root()->onboardingSheet());
    QDialog *sheet = root()->onboardingSheet();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), app.mainWindow());
    QVERIFY(!model.isScanning());

    // Escape dismisses the sheet, and with it the onboarding for now.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Once the model has dropped its flag, the root view must already have let go of the sheet, so
    // the second check does not wait.
    QTRY_VERIFY(!model.showOnboarding());
    QVERIFY(!root()->onboardingSheet());

    // Asked for again, it comes back; finishing it closes the sheet and scans.
    model.setShowOnboarding(true);
    QTRY_VERIFY(root()->onboardingSheet());
    // A guarded pointer to this particular sheet. The root view forgets it at once on completion,
    // while the object itself may be deleted later by the event loop; the guard shows that it
    // really goes.
    QPointer<QDialog> second = root()->onboardingSheet();
    model.completeOnboarding();
    // Checked before the event loop runs again: the scan may be over by then.
    QVERIFY(model.isScanning());
    QVERIFY(!root()->onboardingSheet());
    QTRY_VERIFY(!second);
}

void ApplicationTest::reopenBringsBackMinimisedWindows()
{
    TessarinStudioApp &app = start({demoArgument});
    MainWindow *window = app.mainWindow();
    QVERIFY(AppDelegate::hasVisibleWindows());
    QVERIFY(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());

    window->showMinimized();
    // The window state may change only after the request has been processed, so it is polled in
    // both directions.
    QTRY_VERIFY(window->isMinimized());
    QVERIFY(!AppDelegate::hasVisibleWindows());
    // The argument says whether windows are visible. With true the delegate leaves the minimised
    // window alone, with false it restores it, and the call returns true either way.
    QVERIFY(app.delegate().applicationShouldHandleReopen(true));
    QVERIFY(window->isMinimized());
    QVERIFY(app.delegate().applicationShouldHandleReopen(false));
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

void ApplicationTest::failedSettingsWritesShowOnce()
{
    // The completed onboarding keeps its sheet from standing in front of the alert.
    TessarinStudioApp &app = start({}, {{SettingsStore::onboardingCompletedKey, true},
                                        {SettingsStore::projectsRootKey, m_home->path()}});
    SettingsStore &settings = app.model().settings();
    // A file where the settings folder should be: no write can succeed, also for root.
    const QString folder = QFileInfo(UserDefaults::defaultFilePath()).absolutePath();
    // Swaps the settings folder for a plain file of the same name. Permissions would not do, since
    // root may ignore them. It can be called again later, once a successful write has brought the
    // folder back.
    const auto block = [&folder] {
        return QDir(folder).removeRecursively() && writeFileAtomically(folder, "x");
    };
    QVERIFY(block());

    // The value is flipped rather than set to a fixed one, so each such call is a real change with
    // something to store.
    settings.setConfirmBeforeUpload(!settings.confirmBeforeUpload());
    QTRY_VERIFY(root()->writeErrorAlert());
    QMessageBox *alert = root()->writeErrorAlert();
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->text(), QStringLiteral("Einstellungen konnten nicht gesichert werden."));
    // Only the end is compared, because what comes before it may depend on the error.
    QVERIFY(alert->informativeText().endsWith(
        QStringLiteral("Änderungen gelten bis zum Beenden, werden aber nicht gespeichert, solange der Fehler besteht.")));
    shoot(alert, QStringLiteral("app_settings_write_error"));
    TSN_VERIFY_LAYOUT(alert);
    alert->accept();
    QTRY_VERIFY(!root()->writeErrorAlert());
    QCOMPARE(app.model().defaultsWriteError(), std::nullopt);

    // Further failures of the same run say nothing more; after a write that succeeds,
    // the next failure is shown again.
    settings.setConfirmBeforeUpload(!settings.confirmBeforeUpload());
    // The alert comes up through the event loop, as the polling above shows. Without this turn its
    // absence would only mean that it had not had a chance yet.
    QCoreApplication::processEvents();
    QVERIFY(!root()->writeErrorAlert());
    // From here the order matters: with the blocking file gone one write succeeds, then the folder
    // is blocked again and the next write fails. Only the success in between makes that failure
    // worth a new alert.
    QVERIFY(QFile::remove(folder));
    settings.setConfirmBeforeUpload(!settings.confirmBeforeUpload());
    QVERIFY(block());
    settings.setConfirmBeforeUpload(!settings.confirmBeforeUpload());
    QTRY_VERIFY(root()->writeErrorAlert());
    // Clears the path again before cleanup() destroys the application.
    QVERIFY(QFile::remove(folder));
}

void ApplicationTest::unreadableSettingsFileIsTold()
{
    // Cut short by a full disk: the settings are lost for this run, so the onboarding is
    // back and hidden projects show; the window says which file, why and where it went.
    const QString path = UserDefaults::defaultFilePath();
    // Ends inside a string, within an array, within the object, so no part of it parses. The
    // completed onboarding at its start is lost with the rest, and that is why the sheet appears
    // again.
    const QByteArray broken = "{\"app.onboardingCompleted\": true, \"projects.hidden\": [\"/p/A";
    // The fresh home has no settings folder yet, and the file cannot be written without it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeFileAtomically(path, broken));

    TessarinStudioApp &app = start({});
    AppModel &model = app.model();
    // Not polled: the settings are read during the launch, so the notice exists when start()
    // returns.
    QCOMPARE(model.setAsideNotices().size(), 1);
    const QString notice = model.setAsideNotices().first();
    // The end of the file name differs from case to case, so the renamed file is found by pattern.
    // It has to hold the broken bytes unchanged, so the user can still rescue them.
    const QStringList aside = QDir(QFileInfo(path).path()).entryList({QStringLiteral("defaults.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileContents(QFileInfo(path).path() + u'/' + aside.first()), broken);
    // Parsing the same bytes again yields the reason the application must have seen. From it the
    // expected notice is put together by the same function that the application's text has to
    // match.
    QString reason;
    QVERIFY(!jsonObject(broken, &reason));
    QCOMPARE(notice, setAsideNotice(path, reason, aside.first()));
    // The comparison above would accept any reason, as both sides take it from the same parser.
    // This check pins the German wording itself.
    QVERIFY2(notice.contains(QStringLiteral("kein gültiges JSON")), qPrintable(notice));

    SetAsideBanner *banner = root()->setAsideBanner();
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->messageLabel()->text(), notice);
    // The notice contains a path and a file name. As plain text, characters such as < in them are
    // shown and not read as markup.
    QCOMPARE(banner->messageLabel()->textFormat(), Qt::PlainText);
    // The onboarding that is back says why on its first page.
    QTRY_VERIFY(root()->onboardingSheet());
    auto *wizard = root()->onboardingSheet()->findChild<OnboardingView *>();
    // Asks for visibility relative to the wizard, so the answer concerns the label and its parents
    // up to the wizard and not the window around them.
    QVERIFY(wizard->setAsideLabel()->isVisibleTo(wizard));
    QCOMPARE(wizard->setAsideLabel()->text(), notice);
    QTRY_VERIFY(!wizard->pageArea()->verticalScrollBar()->isVisible()); // the page still fits
    // heightForWidth gives the height the wrapped text needs at the label's present width. A lower
    // label would cut its last line.
    for (const QLabel *label : {banner->messageLabel(), wizard->setAsideLabel()})
        QVERIFY(label->height() >= label->heightForWidth(label->width())); // no line cut
    shoot(root()->onboardingSheet(), QStringLiteral("app_settings_set_aside_onboarding"));
    // The sheet is window modal and blocks clicks on the main window behind it, so it has to go
    // before the banner's button can be pressed.
    QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
    QTRY_VERIFY(!root()->onboardingSheet());
    shoot(app.mainWindow(), QStringLiteral("app_settings_set_aside"));

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    QVERIFY(model.setAsideNotices().isEmpty());

    // Told once: the next start finds the new file and says nothing.
    m_app.reset();
    // With the broken file moved away the launch no longer meets unreadable settings. The count of
    // set-aside files stays at 1, so this start must not have moved another one.
    start({});
    QVERIFY(m_app->model().setAsideNotices().isEmpty());
    QVERIFY(!root()->setAsideBanner()->isVisible());
    QCOMPARE(QDir(QFileInfo(path).path()).entryList({QStringLiteral("defaults.json.unreadable-*")}).size(), 1);
}

// The guard that keeps a wheel over a slider, combo or spin box from changing it watches
// the whole application, once.
void ApplicationTest::wheelScrollsPagesOverValueControls()
{
    TessarinStudioApp::configureApplication();
    // configureApplication() already ran in initTestCase(), so this was at least its second call,
    // and there must still be one guard. Two would handle each wheel event twice.
    QCOMPARE(qApp->findChildren<ScrollWheelGuard *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void ApplicationTest::windowsOpenCentred()
{
    TessarinStudioApp &app = start({});
    MainWindow *window = app.mainWindow();
    const QRect screen = window->screen()->availableGeometry();
    // The window is centred by its frame, title bar included. The second argument is what to
    // centre over and the third what to stay within; here both are the usable screen area.
    QCOMPARE(window->frameGeometry(), WindowPlacer::centred(window->frameGeometry().size(), screen, screen));

    // The onboarding sheet over the main window.
    QTRY_VERIFY(root()->onboardingSheet());
    QDialog *sheet = root()->onboardingSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // Centred over the window, as far as the screen allows: the offscreen screen is
    // narrower than the main window.
    QCOMPARE(sheet->frameGeometry(), WindowPlacer::centred(sheet->frameGeometry().size(), window->frameGeometry(), screen));
    QVERIFY(screen.contains(sheet->frameGeometry()));
    // Dismissed so that the modal sheet is out of the way when the About window opens.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!root()->onboardingSheet());

    // The about window over the screen, whole.
    app.mainWindow()->commands()->aboutAction()->trigger();
    AboutWindow *about = app.aboutWindow();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->frameGeometry().center(), screen.center());
    QVERIFY(screen.contains(about->frameGeometry()));
}

void ApplicationTest::iconEverywhere()
{
    TessarinStudioApp &app = start({demoArgument});
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    QVERIFY(QGuiApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    // Equal cache keys mean that the window uses the very same icon data as the application, not
    // just a similar picture.
    QCOMPARE(app.mainWindow()->windowIcon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
    app.openWindow(TessarinStudioApp::aboutWindowID);
    QVERIFY(QTest::qWaitForWindowExposed(app.aboutWindow()));
    // The about window shows the icon, not the fallback symbol.
    QVERIFY(qobject_cast<QLabel *>(app.aboutWindow()->aboutView()->icon()));
    shoot(app.aboutWindow(), QStringLiteral("shell-about-window"));
    TSN_VERIFY_LAYOUT(app.aboutWindow());
    // The two probes tell the real artwork from an empty or square one: the corner of the
    // 128-pixel picture has to be fully transparent and its middle fully opaque.
    const QImage icon = QGuiApplication::windowIcon().pixmap(QSize(128, 128)).toImage();
    QVERIFY(icon.save(galleryFolder() + QStringLiteral("/shell-app-icon.png")));
    QCOMPARE(pixelAt(icon, QPoint(0, 0)).alpha(), 0);             // rounded corner
    QCOMPARE(pixelAt(icon, QPoint(64, 64)).alpha(), 255);          // solid inside

    // The build's desktop entry names the icon and the program; the icon lies beside it.
    const QString share = buildDir() + QStringLiteral("/share");
    // The line breaks around each expected text make the whole line match, so Name= is not found
    // inside GenericName= and a longer value does not pass.
    const std::optional<QByteArray> entry =
        readFile(share + QStringLiteral("/applications/de.tessarin.studio.desktop"), FileKind::Other);
    QVERIFY(entry);
    QVERIFY(entry->contains("\nIcon=de.tessarin.studio\n"));
    QVERIFY(entry->contains("\nName=Tessarin Studio\n"));
    QVERIFY(entry->contains("\nStartupWMClass=Tessarin Studio\n"));
    // Takes what follows the opening quote of Exec= and cuts it at the next one: from
    // Exec="/x/bin/TessarinStudio" %F remains /x/bin/TessarinStudio. Without such a line the
    // result is empty and the check for an executable fails.
    const QString exec = QString::fromUtf8(*entry).section(QStringLiteral("\nExec=\""), 1).section(u'"', 0, 0);
    QVERIFY2(QFileInfo(exec).isExecutable() && exec.endsWith(QStringLiteral("/bin/TessarinStudio")), qPrintable(exec));
    QVERIFY(QFileInfo::exists(share + QStringLiteral("/icons/hicolor/scalable/apps/de.tessarin.studio.svg")));
}

void ApplicationTest::qtDialogsSpeakGerman_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("file chooser folder") << "QFileDialog" << "Look in:" << "Suchen in:";
    QTest::newRow("file chooser name") << "QFileDialog" << "File &name:" << "Datei&name:";
    QTest::newRow("cancel button") << "QPlatformTheme" << "Cancel" << "Abbrechen";
}

void ApplicationTest::qtDialogsSpeakGerman()
{
    QFETCH(QString, context);
    QFETCH(QString, english);
    QFETCH(QString, german);
    // translate() gives the English text back when it finds no translation, so a missing catalogue
    // shows up as a mismatch in each row.
    QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), english.toLatin1().constData()), german);

    // A file chooser as the user sees it.
    if (QTest::currentDataTag() != QByteArrayLiteral("file chooser folder"))
        return;
    // The other two rows end before this point, so the dialog is opened and photographed only
    // once.
    TessarinStudioApp &app = start({demoArgument});
    auto *chooser = new QFileDialog(app.mainWindow(), QStringLiteral("App-Store-Connect-API-Key wählen"), QDir::homePath());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // A native dialog would have no Qt labels and buttons inside it to search for; Qt's own has.
    // open() then returns at once, where exec() would hold the test up.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->open();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    shoot(chooser, QStringLiteral("shell-file-chooser"));
    TSN_VERIFY_LAYOUT(chooser);
    // Labels and buttons are gathered into one list, so a failure can print what the dialog really
    // says. "Cancel" has to be missing as well, in case only one of several buttons is translated.
    QStringList texts;
    for (const QLabel *label : chooser->findChildren<QLabel *>())
        texts.append(label->text());
    for (const QAbstractButton *button : chooser->findChildren<QAbstractButton *>())
        texts.append(button->text());
    QVERIFY2(texts.contains(QStringLiteral("Suchen in:")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join(u'|')));
    QVERIFY2(!texts.contains(QStringLiteral("Cancel")), qPrintable(texts.join(u'|')));
    // Closes the chooser, which then deletes itself because of WA_DeleteOnClose.
    chooser->reject();
}

void ApplicationTest::qtTextLocale_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("qt");
    QTest::newRow("German") << "de_DE" << "de_DE";
    // A German-speaking region keeps its own locale; only languages other than German fall back to
    // de_DE, as the two rows below show.
    QTest::newRow("Austrian German") << "de_AT" << "de_AT";
    QTest::newRow("English: the interface is German") << "en_US" << "de_DE";
    QTest::newRow("C locale") << "C" << "de_DE";
}

void ApplicationTest::qtTextLocale()
{
    QFETCH(QString, user);
    QFETCH(QString, qt);
    QCOMPARE(TessarinStudioApp::qtTextLocale(QLocale(user)).name(), qt);
}

void ApplicationTest::languagesNamedInGerman()
{
    // Whatever the system's language (the test's is usually C, read as English), the
    // configured application names store languages in the interface's German.
    QCOMPARE(QLocale().language(), QLocale::German);
    // The full form appends the store code in brackets, while the short form in the next line
    // leaves it out. The marketing panel uses the short one.
    QCOMPARE(localeDisplayName(QStringLiteral("en-US")), QStringLiteral("Englisch (Vereinigte Staaten) (en-US)"));
    QCOMPARE(localeDisplayNameOnly(QStringLiteral("fr-FR")), QStringLiteral("Französisch (Frankreich)"));
}

void ApplicationTest::runBarFitsTheNarrowestWindow()
{
    TessarinStudioApp &app = start({demoArgument});
    MainWindow *window = app.mainWindow();
    window->resize(RootView::minimumWindowSize);
    QTRY_COMPARE(window->width(), RootView::minimumWindowSize.width());
    // Measured at the final window size but before any run exists, so the later comparison shows
    // whether the bar has pushed the sidebar aside.
    const int sidebarWidth = root()->sidebar()->width();

    const QString longTitle = QStringLiteral("Screenshots · Glint Dash · iPhone 6,9\" und iPad 13\" in 14 Sprachen mit "
                                             "Statusleiste, Dunkelmodus und allen Szenarien der Aufnahmeliste");
    app.runs().addExternal(LaneRunModel::external(longTitle));
    // A real shell process, so the row has a run in progress behind it. Five seconds keep it alive
    // while the bar is laid out and photographed. Its short title is the counterpart to the long
    // one above.
    LaneRunModel *lane = app.runs().start(LaneRunModel::shell(QStringLiteral("Lane upload_screenshots_and_metadata"),
                                                              QStringLiteral("sleep 5"), QDir::tempPath()));
    RunStatusBar *bar = root()->runStatusBar();
    QTRY_COMPARE(bar->rows().size(), 2);
    QTRY_VERIFY(bar->isVisible());
    QCoreApplication::processEvents();
    shoot(window, QStringLiteral("shell-run-bar-900"));
    TSN_VERIFY_LAYOUT(window);

    // A label that asked for the full width of its title would force the window wider than its
    // minimum. Both widths have to be unchanged with the long title in the bar.
    QCOMPARE(window->width(), RootView::minimumWindowSize.width());
    QCOMPARE(root()->sidebar()->width(), sidebarWidth);
    for (RunStatusRow *row : bar->rows()) {
        // The two buttons are of different classes, so both are cast to QWidget: a braced list in
        // a for loop needs one common type.
        for (QWidget *button : {static_cast<QWidget *>(row->logButton()), static_cast<QWidget *>(row->controlButton())}) {
            QVERIFY(button->isVisible());
            const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
            // The button's rectangle has to lie wholly inside the window. On failure the full
            // title names the row, since the shown text may be cut.
            QVERIFY2(QRect(QPoint(0, 0), window->size()).contains(inWindow), qPrintable(row->titleLabel()->fullText()));
            QVERIFY(button->width() >= button->sizeHint().width());
        }
        QVERIFY(row->titleLabel()->geometry().right() < row->logButton()->geometry().left());
    }
    // The first row belongs to the run added first, the one with the long title. It has to end in
    // an ellipsis and give the whole title as its tooltip, whereas the last row still has room for
    // its own.
    ElidedLabel *cut = bar->rows().first()->titleLabel();
    QVERIFY(cut->isElided());
    QVERIFY(cut->text().endsWith(QChar(0x2026)));
    QCOMPARE(cut->toolTip(), Labels::plainToolTip(longTitle));
    QVERIFY(!bar->rows().last()->titleLabel()->isElided());
    app.runs().dismiss(lane);
}

void ApplicationTest::galleryShot()
{
    TessarinStudioApp &app = start({demoArgument});
    app.runs().addExternal(LaneRunModel::external(QStringLiteral("Screenshots · Glint Dash")));
    // Set directly on the panel, so the picture shows a steady 3 of 12 without anything being
    // rendered.
    root()->marketingPanel()->showPhase(Phase::rendering(3, 12));
    QTRY_VERIFY(root()->runStatusBar()->isVisible());
    QTest::qWait(600); // the panel fades in
    const QImage image = shoot(app.mainWindow(), QStringLiteral("app_main_demo"));
    TSN_VERIFY_LAYOUT(app.mainWindow());
    // The picture is measured in device pixels and the window in logical ones; at a ratio of 2 the
    // picture is twice as wide and high.
    QCOMPARE(image.size(), app.mainWindow()->size() * app.mainWindow()->devicePixelRatio());
}

void ApplicationTest::projectScreenShot()
{
    TessarinStudioApp &app = start({demoArgument});
    AppModel &model = app.model();
    QTRY_COMPARE(model.projects().size(), DemoEnvironment::specs().size());
    QTRY_VERIFY(model.sidebarSelection());
    // Finds a project by its name, since ids are known only once the scan is done. An unknown name
    // gives an empty id.
    const auto idOf = [&model](const QString &name) {
        for (const XcodeProject &project : model.projects()) {
            if (project.name == name)
                return project.id;
        }
        return QString();
    };
    // A hidden project shown among the others, and agents at work in two projects.
    model.hidden().hide(idOf(QStringLiteral("Pebble Focus")));
    // The order of the two steps gives the wanted picture: one project is marked hidden, then
    // hidden ones are shown too, so it appears among the others.
    model.setShowHidden(true);
    // Reports the activity straight to the session store, so the marks appear without any agent or
    // terminal running.
    model.agentSessions().onActivityChange(idOf(QStringLiteral("Chirrupnest")),
                                           AgentProjectActivity{{}, {ProjectAgent::Claude, ProjectAgent::Codex}, false, {}});
    model.agentSessions().onActivityChange(idOf(QStringLiteral("Glint Dash")),
                                           AgentProjectActivity{{}, {ProjectAgent::Claude}, false, {}});
    // The offscreen screen is smaller than the picture; the window may exceed it here.
    app.mainWindow()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    app.mainWindow()->resize(1280, 800);
    QTest::qWait(100);
    const QImage image = shoot(app.mainWindow(), QStringLiteral("app_main_1280"));
    TSN_VERIFY_LAYOUT(app.mainWindow());
    QCOMPARE(image.size(), QSize(1280, 800) * app.mainWindow()->devicePixelRatio());
}

void ApplicationTest::exportNoticeLeavesItsButtonFree_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1180x760") << QSize(1180, 760);
    // The smallest size the main window allows, where there is the least room for a notice beside
    // its button.
    QTest::newRow("900x600") << QSize(900, 600);
}

// Regression: the export's confirmation lay over "Exportieren" for as long as it showed.
// It was placed while the page took in the export's own note line (squeezed first, grown
// after), against where the button stood for a moment. Scrolled to the end of the capture
// tab, the notice stands clear of its button, then and after.
void ApplicationTest::exportNoticeLeavesItsButtonFree()
{
    QFETCH(QSize, size);
    TessarinStudioApp &app = start({demoArgument});
    AppModel &model = app.model();
    QTRY_COMPARE(model.projects().size(), DemoEnvironment::specs().size());
    QTRY_VERIFY(model.sidebarSelection());
    MainWindow *window = app.mainWindow();
    // The offscreen screen is smaller than the larger window; the window may exceed it here.
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    auto *detail = qobject_cast<ProjectDetailView *>(root()->currentScreen());
    // The detail screen can exist without a project view, so both are checked before the tab is
    // chosen through it.
    QVERIFY(detail && detail->projectView());
    detail->projectView()->state().setTab(ProjectTab::Capture);
    auto *capture = qobject_cast<ShotPlanEditorView *>(detail->projectView()->tabView());
    QVERIFY(capture);
    // Gives the plan's first lane a shot to export. The button becomes enabled only after the
    // change has come through, hence the polling below.
    capture->model().addEmptyShot(capture->model().plan().lanes.constFirst().id);
    QToolButton *button = capture->exportButton();
    QTRY_VERIFY(button->isEnabled());
    QScrollBar *scrollBar = capture->scroll()->verticalScrollBar();
    // Worked out afresh on each call: the export adds a note line to the page, so a position saved
    // earlier would no longer be the button's.
    const auto buttonRect = [&] { return QRect(button->mapTo(window, QPoint()), button->size()); };
    // At the end of the page once it has settled, as a user scrolls there.
    QWidget *header = capture->scroll()->header();
    // Each polling round first lets the layouts settle and then compares the header with the
    // height its wrapped text needs at this width. Until the two agree, the page may still grow
    // and its end would move.
    QTRY_VERIFY([&] {
        settleLayouts();
        return header->height() == header->heightForWidth(header->width());
    }());
    scrollBar->setValue(scrollBar->maximum());
    settleLayouts();
    // Makes sure the test is in the situation it is about: the button has to end within the lowest
    // 120 pixels, so below 640 in the 760 high window and below 480 in the 600 high one. Higher up
    // there would be plenty of room for the notice.
    QVERIFY2(buttonRect().bottom() > window->height() - 120, qPrintable(QString::number(buttonRect().bottom())));

    QAction *action = button->menu()->actions().value(0);
    QCOMPARE(action->text(), QStringLiteral("Als fastlane-snapshot-Test exportieren"));
    action->trigger();
    // Guarded, because the notice may be deleted while the layouts settle. It is checked for null
    // again before its position is used.
    QPointer<ClickNotice> notice = window->findChild<ClickNotice *>();
    QVERIFY(notice);
    // Two conditions belong together: the notice may not touch the button, and it must lie wholly
    // inside the window. Without the second one, a notice pushed past the edge would pass.
    const auto clear = [&] {
        const QRect shown(notice->mapTo(window, QPoint()), notice->size());
        return !shown.intersects(buttonRect()) && window->rect().contains(shown);
    };
    // Once the page has taken in the export's note line, and the notice has followed.
    QVERIFY(capture->noteLabel()->isVisible());
    settleLayouts();
    QCoreApplication::processEvents();
    QVERIFY(notice);
    QVERIFY(clear());
    // The row's name goes into the file name, giving export-notice-main-900x600 for the smaller
    // window, so the two pictures do not overwrite each other.
    shoot(window, QStringLiteral("export-notice-main-") + QString::fromLatin1(QTest::currentDataTag()));
}

// Creates the QApplication and runs the tests in it. The generated moc code is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
