// The project's header: the version suggestion, the tile rules and tints, the messages of
// the prompts, the addresses it opens, the buttons over the demo workspace, the
// simulator launch through the stubs, the prompts reaching the model, texts from outside
// shown as text, and the buttons that open something telling when nothing can.
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/StatTile.h"
#include "app/kit/TextPrompt.h"
#include "app/media/MediaBrowserModel.h"
#include "app/model/AppContext.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/screens/ProjectHeader.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabs.h"
#include "app/screens/ProjectView.h"
#include "tests/app/screens/DemoWorkspace.h"
#include "tests/fakes/AscStatusScenarios.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MarkupProbe.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StoreModelFixture.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

using namespace tsn;
using namespace tsn::test;

namespace {

// Builds a status with a fixed app ID and just the fields under test. The state may be left out,
// so version tests pass two arguments and tint tests pass status(none, none, state).
ASCAppStatus status(std::optional<QString> live, std::optional<QString> latest, std::optional<QString> state = {})
{
    ASCAppStatus made;
    made.appID = QStringLiteral("123");
    made.liveVersion = std::move(live);
    made.latestVersion = std::move(latest);
    made.latestState = std::move(state);
    return made;
}

// A saved session with only ordinal and agent set, the two values that appear in the resume
// message, as in "Claude Code 1".
AgentSessionSnapshot saved(qint64 ordinal, ProjectAgent agent)
{
    AgentSessionSnapshot snapshot;
    snapshot.ordinal = ordinal;
    snapshot.agent = agent;
    return snapshot;
}

// An absent string of the exact column type: QTest checks the type of each streamed value, and
// std::nullopt has a type of its own.
const std::optional<QString> none;

} // namespace

// One demo workspace is started in initTestCase() and shared by the tests that call view(), which
// puts a new RunCenter and ProjectView over it. cleanup() drops both again. A test that restarts
// the demo with saved sessions has to start it once more without them before it ends. Tests that
// need a scripted server build their own StoreModelFixture and screen and share only m_desktop.
class ProjectHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this after every test function and, for tests with a data table, after every
    // row, also when a check failed.
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void suggestedVersion_data();
    void suggestedVersion();
    void tileValues_data();
    void tileValues();
    void statusTintGroups();
    void addresses();
    void promptMessages();
    void buttonsFollowProjectAndStatus();
    void simulatorLaunchQuotesThePath();
    void newVersionPromptReachesTheModel();
    void refusedCreationKeepsTheProjectFile();
    void countsFollowTheMediaTab();
    void importWithoutFastfileShowsInTheHeader();
    void resumeThroughTheDialog();
    void markedUpProjectNameShowsAsText();
    void serverRefusalShowsWholeAsText_data();
    void serverRefusalShowsWholeAsText();
    void messagesStayWithTheirProject();
    void nothingToOpenWithIsToldAtTheButton_data();
    void nothingToOpenWithIsToldAtTheButton();
    void galleryShot();
    void allFiveTilesShowInTheSmallestWindow();

private:
    // The screen stays owned by m_view, so the returned pointer is good until cleanup() or until a
    // test resets m_view itself.
    ProjectView *view(const XcodeProject &project);

    // Members are destroyed from last to first: the view goes before the run center, desktop and
    // demo it points to, and the home folder is removed last.
    QTemporaryDir m_home;
    DemoWorkspace m_demo;
    std::unique_ptr<RunCenter> m_runs;
    RecordingDesktop m_desktop;
    std::unique_ptr<ProjectView> m_view;
};

// A failed check here makes Qt Test skip all test functions, so none of them runs over a workspace
// that did not start.
void ProjectHeaderTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    DemoWorkspace::useHome(m_home);
    QVERIFY(m_demo.start());
}

void ProjectHeaderTest::cleanup()
{
    // The view goes first because its context holds a plain pointer to the run center.
    m_view.reset();
    m_runs.reset();
    // The desktop outlives the single test, while tests compare the number of opened addresses
    // with 1 or 2. Its "opens" switch is not touched here, so a test that turns it off must turn
    // it on again.
    m_desktop.opened.clear();
}

// Each test calls this at most once, so the view of the test before is already gone when m_runs is
// replaced.
ProjectView *ProjectHeaderTest::view(const XcodeProject &project)
{
    m_runs = std::make_unique<RunCenter>(*m_demo.defaults);
    // The context carries plain pointers; the model, run center and desktop behind them are
    // members that have to outlive the view.
    AppContext context;
    context.model = m_demo.model.get();
    context.runs = m_runs.get();
    context.desktop = &m_desktop;
    m_view = std::make_unique<ProjectView>(context, ProjectTabs::standard(), project);
    m_view->resize(1280, 800);
    return m_view.get();
}

// The rows pin down the rule: take the live version, or the latest if there is no live one, and
// raise its last part by one. A text whose last part is no whole number comes back unchanged.
void ProjectHeaderTest::suggestedVersion_data()
{
    QTest::addColumn<std::optional<QString>>("live");
    QTest::addColumn<std::optional<QString>>("latest");
    QTest::addColumn<QString>("suggested");
    // v("") is a version that is present but empty, unlike none; both have a row.
    const auto v = [](const char *text) { return std::optional(QString::fromUtf8(text)); };
    // The live version wins: the 9 is ignored and 1.2.3 becomes 1.2.4.
    QTest::newRow("1.2.3") << v("1.2.3") << v("9") << QStringLiteral("1.2.4");
    // Parts are counted as numbers, not as decimals: 2.9 goes to 2.10, with no carry into 3.0.
    QTest::newRow("2.9") << v("2.9") << none << QStringLiteral("2.10");
    QTest::newRow("7") << v("7") << none << QStringLiteral("8");
    // The empty part between the dots is dropped: 1 and 5 remain, and 5 becomes 6.
    QTest::newRow("1..5") << v("1..5") << none << QStringLiteral("1.6");
    // The last part is "2b", which is no number, so nothing is raised; the same goes for "1-beta"
    // in the next row.
    QTest::newRow("1.2b") << v("1.2b") << none << QStringLiteral("1.2b");
    QTest::newRow("3.1-beta") << v("3.1-beta") << none << QStringLiteral("3.1-beta");
    // "+5" reads as the number 5, so the sign is gone from the result.
    QTest::newRow("+5") << v("+5") << none << QStringLiteral("6");
    QTest::newRow("empty") << v("") << none << QString();
    // No part is left once the empty ones are dropped, so the text itself is returned.
    QTest::newRow("dots only") << v("..") << none << QStringLiteral("..");
    QTest::newRow("latest without live") << none << v("1.4") << QStringLiteral("1.5");
    QTest::newRow("nothing") << none << none << QString();
}

void ProjectHeaderTest::suggestedVersion()
{
    QFETCH(std::optional<QString>, live);
    QFETCH(std::optional<QString>, latest);
    QFETCH(QString, suggested);
    QCOMPARE(ProjectHeader::suggestedVersion(status(live, latest)), suggested);
    // Both absent is the "nothing" row; there a status that is missing altogether must give the
    // same empty suggestion.
    if (!live && !latest)
        QCOMPARE(ProjectHeader::suggestedVersion(std::nullopt), QString());
}

// Each row gives the facts and the text expected in two tiles. The rows overlap on purpose, with
// several facts set at once, to show which one wins.
void ProjectHeaderTest::tileValues_data()
{
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("hasStatus");
    QTest::addColumn<std::optional<QString>>("live");
    QTest::addColumn<std::optional<QString>>("latest");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QString>("liveTile");
    QTest::addColumn<QString>("stateTile");
    // This text must not turn up in a tile: the tiles say only "Fehler".
    const std::optional<QString> error = QStringLiteral("kaputt");
    const std::optional<QString> v14 = QStringLiteral("1.4");
    // Status, error and loading are all set, yet the missing key decides both tiles.
    QTest::newRow("no key") << false << true << true << v14 << v14 << error << QStringLiteral("kein Key") << QStringLiteral("–");
    QTest::newRow("loading first") << true << true << false << none << none << none << QStringLiteral("…") << QStringLiteral("…");
    // While loading, a status that is already there stays on show; the "…" of the row above
    // appears only when there is none.
    QTest::newRow("loading again") << true << true << true << v14 << none << none << QStringLiteral("1.4") << QStringLiteral("unbekannt");
    // The state tile puts the latest version in brackets after the state's label.
    QTest::newRow("live and latest") << true << false << true << v14 << std::optional(QStringLiteral("1.5")) << none << QStringLiteral("1.4")
                                     << QStringLiteral("Wartet auf Prüfung (1.5)");
    QTest::newRow("error only") << true << false << false << none << none << error << QStringLiteral("Fehler") << QStringLiteral("Fehler");
    // The error replaces only what is missing: the live tile has no version and says "Fehler",
    // while the state tile still shows the state, without brackets as there is no latest version.
    QTest::newRow("status, no live, error") << true << false << true << none << none << error << QStringLiteral("Fehler")
                                            << QStringLiteral("Wartet auf Prüfung");
    QTest::newRow("nothing") << true << false << false << none << none << none << QStringLiteral("–") << QStringLiteral("–");
}

void ProjectHeaderTest::tileValues()
{
    QFETCH(bool, credentials);
    QFETCH(bool, loading);
    QFETCH(bool, hasStatus);
    QFETCH(std::optional<QString>, live);
    QFETCH(std::optional<QString>, latest);
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, liveTile);
    QFETCH(QString, stateTile);
    // The status starts absent. Rows without hasStatus need no status at all, which is not the
    // same as a status with empty fields.
    ProjectHeader::StoreFacts facts{credentials, loading, std::nullopt, error};
    if (hasStatus) {
        // "loading again" has no state: the label of an unknown state.
        const bool stated = QByteArray(QTest::currentDataTag()) != "loading again";
        // The state depends on the row's tag and not on a column, so renaming "loading again" in
        // the table would give that row a state and break its expected "unbekannt".
        facts.status = status(live, latest, stated ? std::optional(QStringLiteral("WAITING_FOR_REVIEW")) : none);
    }
    QCOMPARE(ProjectHeader::liveTileValue(facts), liveTile);
    QCOMPARE(ProjectHeader::statusTileValue(facts), stateTile);
}

// Checks the three colour groups state by state, so moving a state to another group fails at that
// state.
void ProjectHeaderTest::statusTintGroups()
{
    const auto tint = [](const char *state) {
        return ProjectHeader::statusTint(status(none, none, QString::fromLatin1(state)));
    };
    for (const char *state : {"READY_FOR_SALE", "PENDING_DEVELOPER_RELEASE", "PENDING_APPLE_RELEASE"})
        QCOMPARE(tint(state), std::optional(Colors::accent()));
    for (const char *state : {"IN_REVIEW", "WAITING_FOR_REVIEW", "PREPARE_FOR_SUBMISSION", "PROCESSING_FOR_APP_STORE"})
        QCOMPARE(tint(state), std::optional(Colors::orange()));
    for (const char *state : {"REJECTED", "METADATA_REJECTED", "INVALID_BINARY", "DEVELOPER_REJECTED"})
        QCOMPARE(tint(state), std::optional(Colors::red()));
    // No tint has three causes, each checked here: a state outside the groups, a status without a
    // state, and no status.
    QCOMPARE(tint("REMOVED_FROM_SALE"), std::optional<QColor>());
    QCOMPARE(ProjectHeader::statusTint(status(none, none)), std::optional<QColor>());
    QCOMPARE(ProjectHeader::statusTint(std::nullopt), std::optional<QColor>());
}

void ProjectHeaderTest::addresses()
{
    const std::optional<QString> id = QStringLiteral("6443");
    QCOMPARE(ProjectHeader::appStoreConnectUrl(id, AppPlatform::MacOS).toString(),
             QStringLiteral("https://appstoreconnect.apple.com/apps/6443/distribution/mac"));
    QCOMPARE(ProjectHeader::appStoreConnectUrl(id, AppPlatform::IOS).toString(),
             QStringLiteral("https://appstoreconnect.apple.com/apps/6443/distribution/ios"));
    // Without a known platform the address falls back to the iOS page.
    QCOMPARE(ProjectHeader::appStoreConnectUrl(id, std::nullopt).toString(),
             QStringLiteral("https://appstoreconnect.apple.com/apps/6443/distribution/ios"));
    // Without an app ID the platform has no effect and the address is the list of all apps.
    QCOMPARE(ProjectHeader::appStoreConnectUrl(none, AppPlatform::MacOS).toString(),
             QStringLiteral("https://appstoreconnect.apple.com/apps"));
    QCOMPARE(ProjectHeader::appStorePageUrl(id).toString(), QStringLiteral("https://apps.apple.com/app/id6443"));
    // Here there is no general page to fall back to, so the result is an invalid QUrl, which
    // callers can test with isValid().
    QVERIFY(!ProjectHeader::appStorePageUrl(none).isValid());
    // An ID holding path or query characters must give no address, rather than one that resolves
    // to another page.
    QVERIFY(!ProjectHeader::appStorePageUrl(QStringLiteral("1/../../evil?x")).isValid());
}

void ProjectHeaderTest::promptMessages()
{
    XcodeProject one;
    one.platforms = {AppPlatform::IOS};
    XcodeProject both;
    both.platforms = {AppPlatform::MacOS, AppPlatform::IOS};
    // The text for a project with one platform, which does not name the platform.
    const QString single = QStringLiteral("Legt in App Store Connect eine neue, bearbeitbare Version an. Die "
                                          "Plattform übernimmt TSN von der bestehenden Version.");
    const QString local = QStringLiteral(" „Anlegen & lokal setzen“ zieht danach auch die lokale "
                                         "MARKETING_VERSION (1.2) auf dieselbe Nummer.");
    const std::optional<QString> v12 = QStringLiteral("1.2");
    // The sentence about the local version needs both a known local version and false as the last
    // argument. The first two calls each lack one of these, the third has both.
    QCOMPARE(ProjectHeader::newVersionMessage(one, AppPlatform::IOS, none, false), single);
    QCOMPARE(ProjectHeader::newVersionMessage(one, AppPlatform::IOS, v12, true), single);
    QCOMPARE(ProjectHeader::newVersionMessage(one, AppPlatform::IOS, v12, false), single + local);
    // With two platforms the message has to say which one the new version is for.
    QCOMPARE(ProjectHeader::newVersionMessage(both, AppPlatform::IOS, none, false),
             QStringLiteral("Legt in App Store Connect eine neue, bearbeitbare Version für iOS an."));
    // An unknown local version shows as "–" in the brackets.
    QCOMPARE(ProjectHeader::setLocalVersionMessage(none),
             QStringLiteral("Schreibt die MARKETING_VERSION in die project.pbxproj (nur den aktuell gezeigten Wert "
                            "–). Kommt die Version aus einer .xcconfig, wird nicht geschrieben, sondern darauf "
                            "hingewiesen."));

    // One session gives the singular sentence, with no count; several give the plural with their
    // number.
    QCOMPARE(ProjectHeader::resumeMessage(QStringLiteral("Atlas"), {saved(1, ProjectAgent::Claude)}),
             QStringLiteral("Beim letzten Beenden war in Atlas ein Agent aktiv: Claude Code 1. Wieder aufnehmen und "
                            "dort weitermachen?"));
    // Sorted by ordinal, equal ordinals keep their saved order.
    QCOMPARE(ProjectHeader::resumeMessage(QStringLiteral("Atlas"), {saved(2, ProjectAgent::Codex),
                                                                    saved(1, ProjectAgent::Claude),
                                                                    saved(2, ProjectAgent::Claude)}),
             QStringLiteral("Beim letzten Beenden waren in Atlas 3 Agents aktiv: Claude Code 1, Codex 2, Claude Code "
                            "2. Wieder aufnehmen und dort weitermachen?"));
}

void ProjectHeaderTest::buttonsFollowProjectAndStatus()
{
    // The demo workspace has credentials and statuses of its own; the fields below
    // change one thing at a time on a copy of one of its projects.
    XcodeProject base = m_demo.model->projects().first();
    ProjectView *screen = view(base);
    ProjectActions *actions = screen->findChild<ProjectActions *>();
    QVERIFY(actions);
    // This test never shows the screen, so isVisible() would be false for every button. isHidden()
    // tells only whether the button itself was hidden.
    const auto shown = [actions](const char *title) {
        return !actions->button(QString::fromUtf8(title))->isHidden();
    };
    QVERIFY(shown("Xcode"));
    QVERIFY(shown("Simulator"));
    QVERIFY(!shown("Lokale Version")); // demo mode
    QVERIFY(shown("App Store Connect"));

    // The same screen gets changed copies through setProject(), so the buttons must follow a
    // switch and not just the project they were built with.
    XcodeProject noXcode = base;
    noXcode.xcodeprojPath.reset();
    screen->setProject(noXcode);
    QVERIFY(!shown("Xcode"));
    QVERIFY(!shown("Simulator"));
    // The store button does not depend on an Xcode project.
    QVERIFY(shown("App Store Connect"));

    // Copied from base again, so the Xcode project is back and only the bundle identifier is
    // missing: the simulator button stays visible but cannot be clicked.
    XcodeProject noBundle = base;
    noBundle.bundleIdentifier.reset();
    screen->setProject(noBundle);
    QVERIFY(shown("Simulator"));
    QVERIFY(!actions->button(QStringLiteral("Simulator"))->isEnabled());

    actions->openInAppStoreConnect();
    QCOMPARE(m_desktop.opened.size(), 1);
    // Only the start is compared, as it is the same with and without an app ID.
    QVERIFY(m_desktop.opened.first().toString().startsWith(QStringLiteral("https://appstoreconnect.apple.com/apps")));
    actions->openXcode();
    // The screen still holds noBundle, whose Xcode project path is the one of base.
    QCOMPARE(m_desktop.opened.last(), QUrl::fromLocalFile(*base.xcodeprojPath));
}

// Clicks the simulator button for a project in an awkwardly named folder, runs the resulting
// command in a login shell, and looks in the stub's log for the path.
void ProjectHeaderTest::simulatorLaunchQuotesThePath()
{
    StubShellHome stubs;
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Both kinds of quotes, blanks, backticks and a command substitution in one folder name. If
    // the shell expanded the last one, a file named "pwned" would appear.
    const QString hostile = root.filePath(QStringLiteral("it's \"a\" `b` $(touch pwned)"));
    const QString xcodeproj = hostile + QStringLiteral("/Atlas.xcodeproj");
    // The folder has to exist on disk, since the command is run in it below.
    QVERIFY(QDir().mkpath(xcodeproj));
    XcodeProject project;
    project.id = project.url = hostile;
    project.name = QStringLiteral("Atlas");
    project.bundleIdentifier = QStringLiteral("com.example.atlas");
    project.xcodeprojPath = xcodeproj;

    ProjectView *screen = view(project);
    screen->findChild<ProjectActions *>()->button(QStringLiteral("Simulator"))->click();
    QCOMPARE(m_runs->runs().size(), 1);
    LaneRunModel *run = m_runs->runs().first();
    QCOMPARE(run->title(), QStringLiteral("Simulator: Atlas"));

    const QString log = root.filePath(QStringLiteral("calls.log"));
    // Tells the stub where to log its calls; it is unset right after the run so that later runs do
    // not write there.
    qputenv("TSN_XCRUN_LOG", QFile::encodeName(log));
    const ShellRun ran = runLoginShell(*run->shellCommand(), hostile);
    qunsetenv("TSN_XCRUN_LOG");
    // Other exit codes are accepted here: what counts is the call in the log, not how the run
    // ended.
    QVERIFY2(ran.exitCode != -1, qPrintable(ran.output));
    bool reached = false;
    // contains() on the list compares whole arguments, so a path split at its blanks or changed by
    // the shell would not count.
    for (const QStringList &call : loggedCalls(log))
        reached = reached || call.contains(xcodeproj);
    QVERIFY2(reached, qPrintable(ran.output));
    // A relative "pwned" would land in the folder the command ran in; the line below looks in the
    // test's own working folder too.
    QVERIFY(!QFile::exists(hostile + QStringLiteral("/pwned")));
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void ProjectHeaderTest::newVersionPromptReachesTheModel()
{
    XcodeProject project = m_demo.model->projects().first();
    ProjectView *screen = view(project);
    screen->show();
    // Set before the flag that opens the prompt, so that the text is already there when the line
    // edit is filled.
    screen->state().setNewVersionString(QStringLiteral("2.0"));
    screen->state().setShowNewVersion(true);
    auto *prompt = screen->findChild<TextPrompt *>();
    QVERIFY(prompt);
    QCOMPARE(prompt->lineEdit()->text(), QStringLiteral("2.0"));
    QVERIFY(prompt->button(QStringLiteral("Anlegen")));
    QVERIFY(!prompt->button(QStringLiteral("Anlegen & lokal setzen"))); // demo mode
    shoot(prompt, QStringLiteral("projectheader-newversion"));
    TSN_VERIFY_LAYOUT(prompt);
    // Cancelling must also work with an empty version field, and it has to reset the flag in the
    // state, not just close the prompt.
    prompt->lineEdit()->clear();
    prompt->button(QStringLiteral("Abbrechen"))->click();
    QVERIFY(!screen->state().showNewVersion());
}

// Creating and setting locally is a chain of two steps. The server refuses the first, so the
// second must not touch the project file.
void ProjectHeaderTest::refusedCreationKeepsTheProjectFile()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    StoreModelFixture fx;
    fx.reset();
    // The refusal and the projects folder are both set up before launch(), so the model finds them
    // from the start.
    AscStatusScenarios::versionConflict(*fx.rig->server);
    const QString root = fx.dir->filePath(QStringLiteral("projekte"));
    const QString path = writeProject(root, QStringLiteral("App"), QStringLiteral("icecubesapp.pbxproj"));
    // The whole file is kept as bytes, so that any write with a changed result shows in the
    // comparison at the end.
    const QByteArray before = fileContents(path);
    fx.defaults->setString(SettingsStore::projectsRootKey, root);
    QVERIFY(fx.launch());
    QVERIFY(finishes(fx.model->refresh()));
    QCOMPARE(fx.model->projects().size(), 1);

    RunCenter runs(*fx.defaults);
    AppContext context;
    context.model = fx.model.get();
    context.runs = &runs;
    context.desktop = &m_desktop;
    XcodeProject project = fx.model->projects().first();
    // Changed only in this copy, so that the app is found on the fake server while the file on
    // disk stays as it was.
    project.bundleIdentifier = QString::fromLatin1(FakeAscRig::bundleID); // the fake's app
    // Declared after the fixture and the run center, so it is destroyed before the objects its
    // context points to.
    ProjectView screen(context, ProjectTabs::standard(), project);
    screen.show();
    screen.state().setNewVersionString(QStringLiteral("9.9"));
    screen.state().setShowNewVersion(true);
    auto *prompt = screen.findChild<TextPrompt *>();
    QVERIFY(prompt);
    QPushButton *both = prompt->button(QStringLiteral("Anlegen & lokal setzen"));
    QVERIFY(both);
    // Read as written: the "&" is no shortcut mark that would show "Anlegen _lokal setzen".
    QCOMPARE(both->text(), QStringLiteral("Anlegen && lokal setzen"));
    shoot(prompt, QStringLiteral("projectheader-newversion-local"));
    TSN_VERIFY_LAYOUT(prompt);
    both->click();
    QTRY_VERIFY2(fx.message(StoreModelFixture::Field::VersionCreateError) != QStringLiteral("<none>"),
                 qPrintable(fx.shown.value(StoreModelFixture::Field::VersionCreate).join(u'|')));
    QTest::qWait(50); // room for a wrongly chained local write to land
    QCOMPARE(fileContents(path), before);
    // The bytes alone would not reveal a write that left the same content, so the success message
    // must be absent as well.
    QCOMPARE(fx.message(StoreModelFixture::Field::VersionSetSuccess), QStringLiteral("<none>"));
}

void ProjectHeaderTest::countsFollowTheMediaTab()
{
    // The media tab's reload of another project changes nothing here; the project's own
    // reload counts again at once.
    const XcodeProject project = m_demo.model->projects().first();
    QVERIFY(project.fastlaneDirectory);
    ProjectView *screen = view(project);
    StatTile *languages = screen->findChild<ProjectStatusCard *>()->tile(3);
    // The starting count comes from the demo's own files, so only the difference of one is fixed.
    const int before = languages->value().toInt();
    QVERIFY(before > 0);
    const QString added = *project.fastlaneDirectory + QStringLiteral("/metadata/zz-ZZ");
    QVERIFY(QDir().mkpath(added));
    // The folder lies in the shared demo project and would raise the count for later tests. The
    // guard also runs when a check fails, as a failed check returns from the function.
    auto removeAdded = qScopeGuard([added] { QDir(added).removeRecursively(); });

    m_demo.model->notifications().post(mediaLibraryReloadedNotification,
                                       {{QStringLiteral("projectID"), QStringLiteral("/elsewhere")}});
    // The new folder is already on disk at this point, so a recount set off by the wrong project
    // would show before + 1 here.
    QCOMPARE(languages->value().toInt(), before);

    // A second model of the same project takes the part of the media tab; its reload leads to the
    // announcement the header listens for.
    MediaBrowserModel browser(m_demo.model->marketingRun(), m_demo.model->notifications(),
                              m_demo.model->settings().defaults(), project, screen->state().effectivePlatform());
    browser.reload();
    // The reload works in the background, hence the wait.
    QTRY_COMPARE(languages->value().toInt(), before + 1);
    // Lets the browser's workers finish before the browser is destroyed and the guard removes the
    // folder.
    browser.pool().waitForDone();
}

// Regression: after "Aus Ordner" put images into a project without a fastlane folder, the
// header went on saying "kein fastlane" and "Screenshots 0" while the media tab showed them.
void ProjectHeaderTest::importWithoutFastfileShowsInTheHeader()
{
    QTemporaryDir folder;
    XcodeProject project = m_demo.model->projects().first();
    // A copy of a demo project moved to an empty folder and stripped of its fastlane facts, so
    // that the card starts from nothing.
    project.id = project.url = folder.path();
    project.hasFastlane = false;
    project.fastlaneDirectory.reset();
    project.lanes.clear();
    project.screenshotCounts.clear();
    ProjectView *screen = view(project);
    ProjectStatusCard *card = screen->findChild<ProjectStatusCard *>();
    QCOMPARE(card->fastlaneBadge()->text(), QStringLiteral("kein fastlane"));
    QCOMPARE(card->tile(4)->value(), QStringLiteral("0"));

    // The layout of a fastlane folder with screenshots but no Fastfile, which is what the badge
    // has to tell apart in the end.
    const QString german = folder.filePath(QStringLiteral("fastlane/screenshots/de-DE"));
    QVERIFY(QDir().mkpath(german));
    QImage image(12, 26, QImage::Format_RGB32); // counted by name, not by size
    image.fill(Qt::darkCyan);
    for (int i = 1; i <= 4; ++i)
        QVERIFY(image.save(german + QStringLiteral("/%1.png").arg(i), "PNG", 90));
    // What the media tab announces once it has read the imported images.
    m_demo.model->notifications().post(mediaLibraryReloadedNotification, {{QStringLiteral("projectID"), project.id}});
    // The project given to the screen still has no fastlane folder and no counts, so the 4 can
    // only come from looking at the folder again.
    QCOMPARE(card->tile(4)->value(), QStringLiteral("4"));
    QCOMPARE(card->fastlaneBadge()->text(), QStringLiteral("fastlane ohne Fastfile"));
}

// Stores a session, restarts the demo so that it is read at start, accepts the dialog and follows
// the session into the agent tab.
void ProjectHeaderTest::resumeThroughTheDialog()
{
    const XcodeProject first = m_demo.model->projects().first();
    const QList<AgentSessionSnapshot> pending{saved(2, ProjectAgent::Codex)};
    // The session is filed under the project's ID, which is only known from the demo that runs
    // before this restart.
    QVERIFY(m_demo.start(true, {{AgentResumeStore::storageKey, AgentResumeStore::encode({{first.id, pending}})}}));
    const XcodeProject project = m_demo.model->projects().first();
    // With another ID after the restart the saved session would belong to no project and the
    // dialog would not come.
    QCOMPARE(project.id, first.id);

    ProjectView *screen = view(project);
    screen->show();
    QMessageBox *box = nullptr;
    // The dialog is not there at once after show(), so it is looked up until it appears; the inner
    // brackets mark the assignment as intended.
    QTRY_VERIFY((box = screen->findChild<QMessageBox *>()));
    QCOMPARE(box->text(), ProjectHeader::resumeMessage(project.name, pending));
    QPushButton *accept = nullptr;
    // The button is found by its text, so a changed label fails here at QVERIFY(accept).
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Wieder aufnehmen"))
            accept = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(accept);
    accept->click();

    QCOMPARE(screen->state().tab(), ProjectTab::Agent);
    AgentTerminalWorkspace &workspace = m_demo.model->agentSessions().workspace(project.id);
    // The saved session takes the idle one's place.
    QTRY_VERIFY(workspace.sessions().size() == 1 && workspace.sessions().first()->ordinal() == 2);

    // Back to a workspace without saved sessions for the tests after this one.
    m_view.reset();
    // The run center was built on the defaults of the demo, and the view on its model, so both go
    // before start() is called again.
    m_runs.reset();
    QVERIFY(m_demo.start());
}

void ProjectHeaderTest::markedUpProjectNameShowsAsText()
{
    // The name is the project folder's: a cloned repository chooses it.
    XcodeProject first = m_demo.model->projects().first();
    // A saved session brings up the resume dialog, which puts the project's name into its text.
    QVERIFY(m_demo.start(true, {{AgentResumeStore::storageKey,
                                 AgentResumeStore::encode({{first.id, {saved(1, ProjectAgent::Claude)}}})}}));
    XcodeProject project = m_demo.model->projects().first();
    // Only the name of the copy changes; its ID still matches the saved session.
    project.name = markedUpName;
    ProjectView *screen = view(project);
    screen->show();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = screen->findChild<QMessageBox *>()));
    QVERIFY(box->text().contains(markedUpName));
    // The dialog is a child of the screen, so this search covers its labels along with those of
    // the header.
    QCOMPARE(markupShownAsRichText(screen, markedUpName), QStringList());
    box->reject();

    m_view.reset();
    m_runs.reset();
    QVERIFY(m_demo.start());
}

// Two kinds of error text: one that a label would draw as a heading and an image if it took it for
// rich text, and one without any place to break a line. The token is 12 characters taken 21 times,
// 252 in all, cut to 250.
void ProjectHeaderTest::serverRefusalShowsWholeAsText_data()
{
    QTest::addColumn<QString>("detail");
    QTest::newRow("markup") << QStringLiteral("<h1>kaputt<img src=x.png>");
    // Regression: a token without blanks (250 characters in a 409 answer) ran past the
    // card's edge, with no "…", and widened the screen.
    QTest::newRow("long token") << QStringLiteral("c2lnbmF0dXJl").repeated(21).left(250);
}

// App Store Connect refuses the new version with an error text of its own choosing: it
// shows as plain text, whole, in lines inside the card at both window sizes.
void ProjectHeaderTest::serverRefusalShowsWholeAsText()
{
    QFETCH(QString, detail);
    StoreModelFixture fx;
    fx.reset();
    // Creating a version is a POST to this path, so every attempt gets the 409 with the row's text
    // as its detail.
    fx.rig->server->respond("POST", QStringLiteral("/v1/appStoreVersions"),
                            FakeAscResponse::errors(409, QStringLiteral("ENTITY_ERROR"), detail));
    QVERIFY(fx.launch());
    AppContext context;
    context.model = fx.model.get();
    context.desktop = &m_desktop;
    {
        // The inner block destroys the screen before fx.finish() is called at the end.
        ProjectView screen(context, ProjectTabs::standard(), fx.project());
        screen.show();
        // Calls the model directly; the prompt is not part of this test.
        QVERIFY(finishes(fx.model->createVersion(fx.project(), QStringLiteral("9.9"), std::nullopt)));
        QVERIFY2(fx.message(StoreModelFixture::Field::VersionCreateError).contains(detail),
                 qPrintable(fx.message(StoreModelFixture::Field::VersionCreateError)));
        QCOMPARE(markupShownAsRichText(&screen, detail), QStringList());
        // The status the refusal reloads has come, so that the pictures show the card at rest.
        QTRY_COMPARE(screen.findChild<ProjectStatusCard *>()->tile(2)->value(), QStringLiteral("unbekannt"));
        const QList<QLabel *> labels = screen.findChildren<QLabel *>();
        const auto shown = std::find_if(labels.cbegin(), labels.cend(), [&detail](const QLabel *label) {
            // The zero-width spaces that offer places to break a long token are taken out, on a
            // copy, before comparing. With them in, the 250 characters would not be found in one
            // piece.
            return QString(label->text()).remove(QChar(0x200B)).contains(detail);
        });
        QVERIFY(shown != labels.cend());
        const QStringList problems = layoutProblemsInWindowAreas(
            &screen, QStringLiteral("projectheader-refusal-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY((*shown)->isVisible());
        // The label's rectangle is moved into the screen's coordinates; it must lie inside as a
        // whole, not just begin there.
        QVERIFY(screen.rect().contains(QRect((*shown)->mapTo(&screen, QPoint()), (*shown)->size())));
    }
    QCOMPARE(fx.finish(), QStringList());
}

// Regression: "Ungültige Versionsnummer." of one project stayed in the header of every
// other, and so did an upload's error in their media tab.
void ProjectHeaderTest::messagesStayWithTheirProject()
{
    StoreModelFixture fx;
    fx.reset();
    QVERIFY(fx.launch());
    AppContext context;
    context.model = fx.model.get();
    context.desktop = &m_desktop;
    const XcodeProject first = fx.project();
    XcodeProject second = first;
    // Everything but ID, address and name is the same as in the first project, so the messages can
    // only be told apart by these.
    second.id = second.url = fx.dir->filePath(QStringLiteral("Zweite"));
    second.name = QStringLiteral("Zweite");
    {
        ProjectView screen(context, ProjectTabs::standard(), first);
        screen.resize(1180, 760);
        screen.show();
        // "2.2; x" is no version number, so the model refuses it and leaves the error with the
        // first project.
        QVERIFY(finishes(fx.model->setLocalVersion(first, std::nullopt, QStringLiteral("2.2; x"))));
        StoreMessages &messages = fx.model->messages();
        // The field is claimed for the project before its text is set, so that the text belongs to
        // the first project.
        messages.claim({StoreModelFixture::Field::ScreenshotUploadError}, first.id);
        messages.set(StoreModelFixture::Field::ScreenshotUploadError, QStringLiteral("Netzwerk weg."));
        const auto shown = [&screen](const QString &text) {
            const QList<QLabel *> labels = screen.findChildren<QLabel *>();
            return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
                // The label must have the exact text and must not be hidden, itself or through a
                // parent below the screen.
                return label->text() == text && label->isVisibleTo(&screen);
            });
        };
        QVERIFY(shown(QStringLiteral("Ungültige Versionsnummer.")));
        QVERIFY(shown(QStringLiteral("Netzwerk weg.")));

        screen.setProject(second);
        QVERIFY(!shown(QStringLiteral("Ungültige Versionsnummer.")));
        QVERIFY(!shown(QStringLiteral("Netzwerk weg.")));
        // The texts come back on return: switching projects hides them but does not delete them.
        screen.setProject(first);
        QVERIFY(shown(QStringLiteral("Ungültige Versionsnummer.")));
        QVERIFY(shown(QStringLiteral("Netzwerk weg.")));

        // An operation of the other project takes the field over: the old text goes.
        QVERIFY(finishes(fx.model->setLocalVersion(second, std::nullopt, QStringLiteral("x\n"))));
        // The screen still shows the first project. The error text is the same one, but the field
        // now belongs to the second, so it must not appear here.
        QVERIFY(!shown(QStringLiteral("Ungültige Versionsnummer.")));
        QCOMPARE(messages.valueFor(StoreModelFixture::Field::VersionSetError, second.id),
                 std::optional<QString>(QStringLiteral("Ungültige Versionsnummer.")));
    }
    QCOMPARE(fx.finish(), QStringList());
}

void ProjectHeaderTest::nothingToOpenWithIsToldAtTheButton_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The %1 is filled in by the test with the file's name, since the table has no project at
    // hand.
    QTest::newRow("Xcode") << QStringLiteral("Xcode") << QStringLiteral("Kein Programm gefunden, das „%1“ öffnen kann.");
    QTest::newRow("App Store Connect") << QStringLiteral("App Store Connect")
                                       << QStringLiteral("Kein Browser gefunden, der die Seite öffnen kann.");
    QTest::newRow("App Store") << QStringLiteral("App Store")
                               << QStringLiteral("Kein Browser gefunden, der die Seite öffnen kann.");
}

void ProjectHeaderTest::nothingToOpenWithIsToldAtTheButton()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    XcodeProject project = m_demo.model->projects().first();
    QVERIFY(project.xcodeprojPath);
    ProjectView *screen = view(project);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    IconActionButton *button = screen->findChild<ProjectActions *>()->button(title);
    QVERIFY2(button->isVisible(), qPrintable(title));

    button->click();
    // The fake desktop opens things by default and records the address.
    QCOMPARE(m_desktop.opened.size(), 1);
    QVERIFY(!screen->findChild<ClickNotice *>()); // opened: nothing to say

    m_desktop.opens = false;
    // Needed because cleanup() clears only the list of addresses; without it the next row's first
    // click would already fail to open.
    auto reset = qScopeGuard([this] { m_desktop.opens = true; });
    button->click();
    // The failed attempt is recorded too, which proves that the button did try.
    QCOMPARE(m_desktop.opened.size(), 2);
    ClickNotice *notice = screen->findChild<ClickNotice *>();
    QVERIFY(notice);
    // Only the Xcode message has a place for a name; the browser messages are compared as they
    // are.
    if (message.contains(QStringLiteral("%1")))
        message = message.arg(QFileInfo(*project.xcodeprojPath).fileName());
    QCOMPARE(notice->text(), message);
    // The notice must point to the button that was clicked, not merely appear somewhere on the
    // screen.
    QCOMPARE(notice->anchor(), button);
    QVERIFY(notice->isVisible());
    QVERIFY(screen->rect().contains(notice->geometry()));
    shoot(screen, QStringLiteral("projectheader-cannot-open-") + QString(title).replace(u' ', u'-'));
}

// Takes pictures of the screen and checks its layout first at the size view() gives it, then at
// the window sizes of the layout helper.
void ProjectHeaderTest::galleryShot()
{
    ProjectView *screen = view(m_demo.model->projects().first());
    shoot(screen, QStringLiteral("projectheader-screen"));
    TSN_VERIFY_LAYOUT(screen);
    const QStringList inWindow = layoutProblemsInWindowAreas(screen, QStringLiteral("projectheader-screen"));
    QVERIFY2(inWindow.isEmpty(), qPrintable(inWindow.join(u'\n')));
}

// Regression: in the smallest window the fifth tile ("Screenshots") was cut at the card's
// right edge. The tiles wrap instead, each one whole inside the card.
void ProjectHeaderTest::allFiveTilesShowInTheSmallestWindow()
{
    ProjectView *screen = view(m_demo.model->projects().first());
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    for (const QSize area : {screenAreaAtOpening, screenAreaAtLeast}) {
        screen->resize(area);
        // Resizing only schedules new layouts; without settling them the tiles would be measured
        // at their old places.
        settleLayouts();
        auto *card = screen->findChild<ProjectStatusCard *>();
        // The part of the card that lies inside the screen. A tile within a card that itself runs
        // past the edge still fails.
        const QRect shown = QRect(card->mapTo(screen, QPoint()), card->size()) & screen->rect();
        for (int i = 0; i < 5; ++i) {
            StatTile *tile = card->tile(i);
            QVERIFY(tile->isVisible());
            const QRect placed(tile->mapTo(screen, QPoint()), tile->size());
            QVERIFY2(shown.contains(placed), qPrintable(QStringLiteral("%1 at %2 × %3: tile %4")
                                                           .arg(area.width())
                                                           .arg(area.height())
                                                           .arg(i)));
            // Being inside is not enough: a tile squeezed below its preferred width would cut its
            // text.
            QVERIFY(tile->width() >= tile->sizeHint().width());
        }
    }
}

// Creates the application object and runs the slots. The .moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProjectHeaderTest)
#include "tst_projectheader.moc"
