// The project screen: the platform choice and its fallback, the task that runs when a
// project is shown (platform, resume offer, status), the status loads against the fake
// App Store Connect, and the screen in the detail column over the demo workspace: the
// placeholder, the tab kept across projects, a new view per tab, the agent tab and its
// indicator.
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/automation/ShotPlanEditorModel.h"
#include "app/automation/ShotPlanEditorView.h"
#include "app/kit/Colors.h"
#include "app/kit/EmptyStateView.h"
#include "app/kit/StatTile.h"
#include "app/kit/SegmentedPicker.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/StatTile.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/LibraryOverview.h"
#include "app/media/LibraryScan.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/MediaBrowserView.h"
#include "app/media/ThumbnailGrid.h"
#include "app/platform/FolderWatcher.h"
#include "app/media/MetadataEditorView.h"
#include "app/media/MetadataFieldRow.h"
#include "app/model/AppContext.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/RunCenter.h"
#include "app/screens/AutomationPane.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/ProjectHeader.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectView.h"
#include "app/screens/SidebarModel.h"
#include "tests/app/screens/DemoWorkspace.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace tsn;
using namespace tsn::test;

Q_DECLARE_METATYPE(QList<tsn::AppPlatform>)

namespace {

constexpr AppPlatform macOS = AppPlatform::MacOS;
constexpr AppPlatform iOS = AppPlatform::IOS;

const QString glint = QStringLiteral("Glint Dash");
const QString chirrupnest = QStringLiteral("Chirrupnest");
const QString aerowend = QStringLiteral("Aerowend");

QString demoID(const QString &name) { return DemoEnvironment::workspaceURL() + u'/' + name; }

AgentSessionSnapshot savedSnapshot(qint64 ordinal, ProjectAgent agent)
{
    AgentSessionSnapshot snapshot;
    snapshot.ordinal = ordinal;
    snapshot.agent = agent;
    return snapshot;
}

// Clicks the segment of the tab picker that shows `tab`.
void clickTab(ProjectView &view, ProjectTab tab)
{
    SegmentedPicker *picker = view.tabBar()->tabPicker();
    constexpr auto tabs = allCases<ProjectTab>();
    const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
}

} // namespace

class ProjectScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void platformFallback_data();
    void platformFallback();
    void platformChoiceIsPerProject();
    void taskRunsAgainOnlyForAnotherProject();
    void resumeOfferOncePerRun();
    void resumeAcceptedAndDeclined();
    void statusRequestedOnlyWhenMissing();
    void sidebarGroupedByAnotherPlatformThanTheHeader();
    void placeholderWithoutSelection();
    void tabKeptAcrossProjects();
    void tabSwitchKeepsUnsavedEdits();
    void captureTabAsksBeforeAnotherProject();
    void agentTabShowsTheProjectsSessions();
    void agentIndicatorFollowsTheActivity();
    void goneProjectFolderShowsAsGone();
    void hiddenMediaTabDoesNoWork();
    void galleryShot_data();
    void galleryShot();

private:
    ProjectDetailView *detail();
    AppContext context();

    QTemporaryDir m_home;
    DemoWorkspace m_demo;
    std::unique_ptr<RunCenter> m_runs;
    RecordingDesktop m_desktop;
    std::unique_ptr<ProjectDetailView> m_detail;
};

void ProjectScreenTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    DemoWorkspace::useHome(m_home);
}

void ProjectScreenTest::cleanup()
{
    m_detail.reset();
    m_runs.reset();
}

ProjectDetailView *ProjectScreenTest::detail()
{
    if (!m_detail) {
        m_detail = std::make_unique<ProjectDetailView>(context());
        m_detail->resize(900, 640);
    }
    return m_detail.get();
}

AppContext ProjectScreenTest::context()
{
    if (!m_runs)
        m_runs = std::make_unique<RunCenter>(*m_demo.defaults);
    AppContext context;
    context.model = m_demo.model.get();
    context.runs = m_runs.get();
    context.desktop = &m_desktop;
    return context;
}

void ProjectScreenTest::platformFallback_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QList<AppPlatform>>("platforms");
    QTest::addColumn<AppPlatform>("restored");
    QTest::addColumn<std::optional<AppPlatform>>("effective");
    const std::optional<QString> none;
    const QList<AppPlatform> both{macOS, iOS};
    QTest::newRow("nothing stored") << none << both << macOS << std::optional(macOS);
    QTest::newRow("iOS stored") << std::optional(QStringLiteral("iOS")) << both << iOS << std::optional(iOS);
    QTest::newRow("iOS stored, mac only") << std::optional(QStringLiteral("iOS")) << QList{macOS} << macOS
                                          << std::optional(macOS);
    QTest::newRow("another text") << std::optional(QStringLiteral("ios")) << QList{iOS, macOS} << iOS
                                  << std::optional(iOS);
    QTest::newRow("no platforms") << std::optional(QStringLiteral("macOS")) << QList<AppPlatform>() << macOS
                                  << std::optional<AppPlatform>();
}

void ProjectScreenTest::platformFallback()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QList<AppPlatform>, platforms);
    QFETCH(AppPlatform, restored);
    QFETCH(std::optional<AppPlatform>, effective);
    QCOMPARE(ProjectScreenState::restoredPlatform(stored, platforms), restored);
    QCOMPARE(ProjectScreenState::effectivePlatform(restored, platforms), effective);
    // The screen starts on macOS, which a project with iOS alone does not have.
    if (platforms == QList{iOS})
        QCOMPARE(ProjectScreenState::effectivePlatform(macOS, platforms), iOS);
}

void ProjectScreenTest::platformChoiceIsPerProject()
{
    QVERIFY(m_demo.start());
    UserDefaults &defaults = *m_demo.defaults;
    const XcodeProject both = m_demo.project(glint, {macOS, iOS});
    const XcodeProject macOnly = m_demo.project(chirrupnest, {macOS});
    const XcodeProject none = m_demo.project(aerowend);
    defaults.setString(ProjectScreenState::platformKey(macOnly.id), QStringLiteral("iOS"));

    ProjectScreenState first(*m_demo.model, both);
    ProjectScreenState second(*m_demo.model, macOnly);
    ProjectScreenState third(*m_demo.model, none);
    first.start();
    second.start();
    third.start();
    first.choosePlatform(iOS);
    QCOMPARE(defaults.string(QStringLiteral("project.platform.") + both.id), QStringLiteral("iOS"));
    QCOMPARE(first.statusKey(), both.id + QStringLiteral("#iOS"));
    // The fallback is shown, not stored; the other project's entry stays as it was.
    QCOMPARE(second.selectedPlatform(), macOS);
    QCOMPARE(second.statusKey(), macOnly.id + QStringLiteral("#macOS"));
    QCOMPARE(defaults.string(ProjectScreenState::platformKey(macOnly.id)), QStringLiteral("iOS"));
    QVERIFY(!defaults.contains(ProjectScreenState::platformKey(none.id)));
    // Without a platform the key is the id alone, and so is the demo status's.
    QCOMPARE(third.effectivePlatform(), std::nullopt);
    QCOMPARE(third.statusKey(), none.id);
    QCOMPARE(third.status()->latestState, QStringLiteral("IN_REVIEW"));
}

void ProjectScreenTest::taskRunsAgainOnlyForAnotherProject()
{
    QVERIFY(m_demo.start());
    UserDefaults &defaults = *m_demo.defaults;
    XcodeProject first = m_demo.project(glint, {macOS, iOS});
    const XcodeProject second = m_demo.project(chirrupnest, {iOS, macOS});
    defaults.setString(ProjectScreenState::platformKey(first.id), QStringLiteral("iOS"));

    ProjectScreenState state(*m_demo.model, first);
    QSignalSpy changed(&state, &ProjectScreenState::projectChanged);
    state.start();
    QCOMPARE(state.selectedPlatform(), iOS);

    // A rescan brings a new state of the same project: the task does not run again.
    defaults.setString(ProjectScreenState::platformKey(first.id), QStringLiteral("macOS"));
    first.marketingVersion = QStringLiteral("9.9");
    state.setProject(first);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(state.project().marketingVersion, QStringLiteral("9.9"));
    QCOMPARE(state.selectedPlatform(), iOS);

    state.setProject(second);
    QCOMPARE(state.selectedPlatform(), iOS); // its first platform, nothing stored
    state.setProject(first);
    QCOMPARE(state.selectedPlatform(), macOS); // read afresh
}

void ProjectScreenTest::resumeOfferOncePerRun()
{
    const AgentResumeStore::Records records{{demoID(glint), {savedSnapshot(2, ProjectAgent::Codex), savedSnapshot(1, ProjectAgent::Claude)}}};
    QVERIFY(m_demo.start(true, {{AgentResumeStore::storageKey, AgentResumeStore::encode(records)}}));
    QCOMPARE(m_demo.id(glint), demoID(glint));
    AppModel &model = *m_demo.model;

    ProjectScreenState state(model, m_demo.project(chirrupnest));
    QSignalSpy prompt(&state, &ProjectScreenState::showResumePromptChanged);
    state.start();
    QVERIFY(!state.showResumePrompt()); // nothing saved for it

    state.setProject(m_demo.project(glint));
    QVERIFY(state.showResumePrompt());
    QCOMPARE(state.pendingResume(), records.value(demoID(glint)));
    QVERIFY(model.agentSessions().resume().prompted().contains(demoID(glint)));

    // Whatever the answer, neither this screen nor a new one asks again in this run.
    state.declineResume();
    QVERIFY(!state.showResumePrompt());
    state.setProject(m_demo.project(chirrupnest));
    state.setProject(m_demo.project(glint));
    ProjectScreenState again(model, m_demo.project(glint));
    again.start();
    QVERIFY(!again.showResumePrompt());
    QCOMPARE(prompt.size(), 2);
}

void ProjectScreenTest::resumeAcceptedAndDeclined()
{
    const AgentResumeStore::Records records{{demoID(glint), {savedSnapshot(1, ProjectAgent::Claude)}},
                                            {demoID(aerowend), {savedSnapshot(3, ProjectAgent::Codex)}}};
    QVERIFY(m_demo.start(true, {{AgentResumeStore::storageKey, AgentResumeStore::encode(records)}}));
    AppModel &model = *m_demo.model;
    AgentTerminalWorkspace &workspace = model.agentSessions().workspace(demoID(glint));
    QPointer<AgentTerminalSession> before = workspace.sessions().first();

    ProjectScreenState accepting(model, m_demo.project(glint));
    accepting.start();
    accepting.acceptResume();
    // The saved sessions replace the idle one and start again, resuming.
    QTRY_VERIFY(!before);
    QCOMPARE(workspace.sessions().size(), 1);
    AgentTerminalSession *session = workspace.sessions().first();
    QCOMPARE(session->ordinal(), 1);
    QCOMPARE(session->state(), AgentTerminalState::starting(ProjectAgent::Claude));
    QVERIFY(accepting.isAgentWorking());
    QCOMPARE(accepting.tab(), ProjectTab::Agent);
    QVERIFY(!accepting.showResumePrompt());
    // Its agent runs once the terminal is shown (not in this test).
    session->setState(AgentTerminalState::running(ProjectAgent::Claude));

    ProjectScreenState declining(model, m_demo.project(aerowend));
    declining.start();
    QVERIFY(declining.showResumePrompt());
    declining.declineResume();
    QCOMPARE(declining.tab(), ProjectTab::Media);
    const std::optional<AgentResumeStore::Records> stored =
        AgentResumeStore::decode(m_demo.defaults->string(AgentResumeStore::storageKey));
    QCOMPARE(stored->keys(), QStringList{demoID(glint)});
}

void ProjectScreenTest::statusRequestedOnlyWhenMissing()
{
    StoreModelFixture fixture;
    fixture.reset();
    const XcodeProject project = fixture.project();
    // Known to the model from the start, for the full load below.
    XcodeProject loaded = project;
    loaded.id += QStringLiteral("-loaded");
    ProjectCache(*fixture.defaults).saveProjects({loaded});
    QVERIFY(fixture.launch());
    AppModel &model = *fixture.model;
    const auto settled = [&model](const QString &key) {
        return QTest::qWaitFor([&] { return !model.loadingStatus().contains(key); }, 20000);
    };

    ProjectScreenState first(model, project);
    const qsizetype before = fixture.requestCount();
    first.start();
    QVERIFY(model.loadingStatus().contains(first.statusKey()));
    QVERIFY(settled(first.statusKey()));
    QVERIFY(model.statuses().contains(project.id + QStringLiteral("#iOS")));
    const qsizetype perLoad = fixture.requestCount() - before;
    QVERIFY(perLoad > 0);

    // Shown again, the project's status is there: nothing is asked.
    ProjectScreenState second(model, project);
    second.start();
    QVERIFY(!model.loadingStatus().contains(second.statusKey()));
    QTest::qWait(50);
    QCOMPARE(fixture.requestCount(), before + perLoad);

    // The restored choice and the task want the same missing key: asked once.
    XcodeProject twoPlatforms = project;
    twoPlatforms.id += QStringLiteral("-universal");
    twoPlatforms.platforms = {macOS, iOS};
    model.settings().defaults().setString(ProjectScreenState::platformKey(twoPlatforms.id), QStringLiteral("iOS"));
    ProjectScreenState third(model, twoPlatforms);
    third.start();
    QVERIFY(settled(third.statusKey()));
    QCOMPARE(fixture.requestCount(), before + 2 * perLoad);

    // Switching to a platform whose status is missing asks for that one; back, nothing.
    third.choosePlatform(macOS);
    QVERIFY(model.loadingStatus().contains(twoPlatforms.id + QStringLiteral("#macOS")));
    QVERIFY(settled(third.statusKey()));
    const qsizetype afterSwitch = fixture.requestCount();
    QVERIFY(afterSwitch > before + 2 * perLoad);
    third.choosePlatform(iOS);
    QVERIFY(!model.loadingStatus().contains(third.statusKey()));
    QCOMPARE(fixture.requestCount(), afterSwitch);

    // A full load asking for the key does not stop the screen: it asks itself, and its
    // own answer reaches the card.
    model.loadStatuses();
    ProjectScreenState fourth(model, loaded);
    QVERIFY(model.loadingStatus().contains(fourth.statusKey()));
    fourth.start();
    QVERIFY(model.isRefreshingStatus(fourth.statusKey()));
    QVERIFY(settled(fourth.statusKey()));
    QVERIFY(fourth.status());
    QTRY_COMPARE(fixture.requestCount(), afterSwitch + 2 * perLoad);
    QCOMPARE(fixture.finish(), QStringList());
}

// A project on two platforms, shown for its second: the sidebar grouped it by the status
// of its first platform while the header showed the chosen one's, so that the two could
// say "Live" and "In Vorbereitung" of one app. Both now read the chosen platform's.
void ProjectScreenTest::sidebarGroupedByAnotherPlatformThanTheHeader()
{
    StoreModelFixture fixture;
    fixture.reset();
    fixture.rig->store->addVersion(QStringLiteral("ios-live"), QStringLiteral("READY_FOR_SALE"), QStringLiteral("IOS"));
    fixture.rig->store->addVersion(QStringLiteral("mac-next"), QStringLiteral("PREPARE_FOR_SUBMISSION"),
                                   QStringLiteral("MAC_OS"));
    XcodeProject project = fixture.project();
    project.platforms = {iOS, macOS};
    ProjectCache(*fixture.defaults).saveProjects({project});
    fixture.defaults->setString(ProjectScreenState::platformKey(project.id), QStringLiteral("macOS"));
    QVERIFY(fixture.launch());
    AppModel &model = *fixture.model;
    // The section of the sidebar that lists the project.
    const auto group = [&model] {
        QString section;
        for (const SidebarRow &row : SidebarModel::rowsFor(model)) {
            if (row.kind == SidebarRow::Kind::Header)
                section = row.text;
            else if (row.kind == SidebarRow::Kind::Project)
                return section;
        }
        return QString();
    };
    const QString macKey = project.id + QStringLiteral("#macOS");
    const QString iosKey = project.id + QStringLiteral("#iOS");

    // Before the screen was ever shown, a full load asks for the chosen platform.
    model.loadStatuses();
    QVERIFY(model.loadingStatus().contains(macKey));
    QTRY_COMPARE_WITH_TIMEOUT(group(), QStringLiteral("In Vorbereitung"), 20000);
    QVERIFY(!model.statuses().contains(iosKey));

    RunCenter runs(*fixture.defaults);
    AppContext context;
    context.model = &model;
    context.runs = &runs;
    context.desktop = &m_desktop;
    auto screen = std::make_unique<ProjectView>(context, ProjectTabs::standard(), project);
    screen->show();
    StatTile *state = screen->findChild<ProjectStatusCard *>()->tile(2);
    QCOMPARE(screen->state().statusKey(), macKey);
    QCOMPARE(state->value(), QStringLiteral("In Vorbereitung (1.0)"));

    // The other platform chosen on the screen: the project moves in the sidebar with it.
    screen->state().choosePlatform(iOS);
    QTRY_COMPARE_WITH_TIMEOUT(state->value(), QStringLiteral("Im Store (1.0)"), 20000);
    QCOMPARE(group(), QStringLiteral("Live"));
    QCOMPARE(model.shownPlatform(project), std::optional(iOS));
    screen.reset();
    QCOMPARE(fixture.finish(), QStringList());
}

void ProjectScreenTest::placeholderWithoutSelection()
{
    QVERIFY(m_demo.start(false));
    ProjectDetailView *view = detail();
    QVERIFY(!view->projectView());
    QCOMPARE(view->placeholder()->titleLabel()->text(), QStringLiteral("Kein Projekt gewählt"));
    QCOMPARE(view->placeholder()->descriptionLabel()->text(),
             QStringLiteral("Wähle links ein Xcode-Projekt, oder lege den Projekte-Ordner in den Einstellungen fest."));
    view->show();
    QVERIFY(view->placeholder()->isVisible());
    TSN_VERIFY_LAYOUT(view);

    const QFuture<void> refresh = m_demo.model->refresh();
    QTRY_VERIFY(refresh.isFinished());
    QVERIFY(view->projectView());
    QCOMPARE(view->projectView()->project().name, glint);
    QVERIFY(view->projectView()->isVisible());
    QVERIFY(view->projectView()->state().isStarted());
}

void ProjectScreenTest::tabKeptAcrossProjects()
{
    QVERIFY(m_demo.start());
    AppModel &model = *m_demo.model;
    detail()->show();
    QVERIFY(QTest::qWaitForWindowExposed(detail()));
    ProjectView *screen = detail()->projectView();
    QVERIFY(screen);
    // The media tab opens first, with the bar in reach above the library.
    QVERIFY(qobject_cast<MediaBrowserView *>(screen->tabView()));
    QVERIFY(screen->tabBar()->isVisible());
    // Demo projects have no platform to choose; the row still holds the actions.
    QVERIFY(!screen->tabBar()->platformPicker());
    QTRY_VERIFY(!screen->tabBar()->actionBar()->isHidden());

    clickTab(*screen, ProjectTab::Automation);
    QCOMPARE(screen->state().tab(), ProjectTab::Automation);
    QPointer<AutomationPane> pane = qobject_cast<AutomationPane *>(screen->tabView());
    QVERIFY(pane);

    model.setSidebarSelection(SidebarItem::project(m_demo.id(chirrupnest)));
    QCOMPARE(detail()->projectView(), screen);
    QCOMPARE(screen->tabView(), pane.data());
    QCOMPARE(pane->project().id, m_demo.id(chirrupnest));
    QCOMPARE(screen->tabBar()->tabPicker()->currentIndex(), 3);
    QVERIFY(screen->tabView()->findChild<QLabel *>()->text() != glint);

    // A rescan hands the same view the new state of the project.
    const QFuture<void> rescan = model.rescanQuietly();
    QTRY_VERIFY(rescan.isFinished());
    QCOMPARE(screen->tabView(), pane.data());

    // Another tab is a view of its own; the old one waits, hidden, and comes back as it
    // was, with the project chosen meanwhile.
    clickTab(*screen, ProjectTab::Capture);
    QVERIFY(screen->tabView() != pane.data());
    QVERIFY(qobject_cast<ShotPlanEditorView *>(screen->tabView()));
    QVERIFY(pane);
    QVERIFY(!pane->isVisible());
    model.setSidebarSelection(SidebarItem::project(m_demo.id(glint)));
    QCOMPARE(pane->project().id, m_demo.id(chirrupnest)); // no work for a project it does not show
    clickTab(*screen, ProjectTab::Automation);
    QCOMPARE(screen->tabView(), pane.data());
    QCOMPARE(pane->project().id, m_demo.id(glint));
    QVERIFY(pane->isVisible());

    // Nothing selected: the placeholder, and a new screen with its view state new later.
    model.setSelectedProjectID(std::nullopt);
    QVERIFY(!detail()->projectView());
    model.setSidebarSelection(SidebarItem::project(m_demo.id(glint)));
    QCOMPARE(detail()->projectView()->state().tab(), ProjectTab::Media);
}

// Regression: a subtitle typed in "Metadaten" was gone after a look at "Medien", without a
// question. The tab's view waits hidden with its edits; the refresh keeps them, and another
// project still asks before it replaces them.
void ProjectScreenTest::tabSwitchKeepsUnsavedEdits()
{
    QVERIFY(m_demo.start());
    AppModel &model = *m_demo.model;
    detail()->show();
    QVERIFY(QTest::qWaitForWindowExposed(detail()));
    ProjectView *screen = detail()->projectView();
    clickTab(*screen, ProjectTab::Metadata);
    QPointer<MetadataEditorView> editor = qobject_cast<MetadataEditorView *>(screen->tabView());
    QVERIFY(editor);
    auto *subtitle = qobject_cast<QLineEdit *>(editor->row(QStringLiteral("subtitle"))->input());
    subtitle->setFocus();
    subtitle->selectAll();
    QTest::keyClicks(subtitle, QStringLiteral("Nicht gespeichert"));
    QVERIFY(editor->editor().isDirty());

    clickTab(*screen, ProjectTab::Media);
    QVERIFY(qobject_cast<MediaBrowserView *>(screen->tabView()));
    QVERIFY(editor);
    QVERIFY(!editor->isVisible());
    QVERIFY(!editor->editor().isFollowing()); // a hidden tab does no work
    clickTab(*screen, ProjectTab::Metadata);
    QCOMPARE(screen->tabView(), editor.data());
    QCOMPARE(subtitle->text(), QStringLiteral("Nicht gespeichert"));
    QVERIFY(editor->editor().isDirty());
    QVERIFY(editor->editor().isFollowing());

    screen->state().requestRefresh();
    QCOMPARE(subtitle->text(), QStringLiteral("Nicht gespeichert"));
    QVERIFY(editor->editor().isDirty());

    clickTab(*screen, ProjectTab::Media);
    model.setSidebarSelection(SidebarItem::project(m_demo.id(chirrupnest)));
    QVERIFY(editor->alert());
    QCOMPARE(editor->alert()->text(), QStringLiteral("Änderungen verwerfen?"));
    editor->alert()->escapeButton()->click();
    QTRY_VERIFY(!editor->alert());
    QCOMPARE(model.selectedProjectID(), std::optional(m_demo.id(glint)));
    QCOMPARE(editor->editor().project().id, m_demo.id(glint));
    QCOMPARE(subtitle->text(), QStringLiteral("Nicht gespeichert"));
}

// The shot plan saves itself; an edit whose save failed is kept until the user decides.
void ProjectScreenTest::captureTabAsksBeforeAnotherProject()
{
    QVERIFY(m_demo.start());
    AppModel &model = *m_demo.model;
    detail()->show();
    QVERIFY(QTest::qWaitForWindowExposed(detail()));
    ProjectView *screen = detail()->projectView();
    clickTab(*screen, ProjectTab::Capture);
    QPointer<ShotPlanEditorView> capture = qobject_cast<ShotPlanEditorView *>(screen->tabView());
    QVERIFY(capture);
    ShotPlanEditorModel &plan = capture->model();
    QVERIFY(!plan.plan().lanes.isEmpty());
    const QString fastlane = *plan.project().fastlaneDirectory;
    const QString moved = fastlane + QStringLiteral("-weg");
    QVERIFY(QDir().rename(fastlane, moved));
    auto back = qScopeGuard([&] { QDir().rename(moved, fastlane); });
    plan.renameLane(plan.plan().lanes.constFirst().id, QStringLiteral("Ungesichert"));
    QVERIFY(plan.saveError());
    QVERIFY(plan.hasUnsavedEdits());

    const auto question = [&] { return capture->findChild<QMessageBox *>(); };
    model.setSidebarSelection(SidebarItem::project(m_demo.id(chirrupnest)));
    QTRY_VERIFY(question() && question()->isVisible());
    QCOMPARE(question()->text(), QStringLiteral("Änderungen verwerfen?"));
    question()->escapeButton()->click();
    QTRY_VERIFY(!question());
    QCOMPARE(model.selectedProjectID(), std::optional(m_demo.id(glint)));
    QCOMPARE(plan.plan().lanes.constFirst().name, QStringLiteral("Ungesichert"));

    // With the folder back, "Speichern" writes the edit and goes on to the other project.
    QVERIFY(QDir().rename(moved, fastlane));
    back.dismiss();
    model.setSidebarSelection(SidebarItem::project(m_demo.id(chirrupnest)));
    QTRY_VERIFY(question() && question()->isVisible());
    QPushButton *save = nullptr;
    for (QAbstractButton *button : question()->buttons()) {
        if (button->text() == QStringLiteral("Speichern"))
            save = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(save);
    save->click();
    QTRY_COMPARE(plan.project().id, m_demo.id(chirrupnest));
    QVERIFY(test::fileContents(fastlane + QStringLiteral("/tessarinstudio/shots.json")).contains("Ungesichert"));
}

void ProjectScreenTest::agentTabShowsTheProjectsSessions()
{
    QVERIFY(m_demo.start());
    AppModel &model = *m_demo.model;
    detail()->show();
    ProjectView *screen = detail()->projectView();
    clickTab(*screen, ProjectTab::Agent);
    QPointer<AgentTerminalPane> pane = qobject_cast<AgentTerminalPane *>(screen->tabView());
    QVERIFY(pane);
    QCOMPARE(pane->workspace(), &model.agentSessions().workspace(m_demo.id(glint)));
    QVERIFY(pane->isAncestorOf(screen->tabBar()));

    // Another project: the same pane with that project's sessions.
    model.setSidebarSelection(SidebarItem::project(m_demo.id(chirrupnest)));
    QCOMPARE(screen->tabView(), pane.data());
    QCOMPARE(pane->project().id, m_demo.id(chirrupnest));
    QCOMPARE(pane->workspace(), &model.agentSessions().workspace(m_demo.id(chirrupnest)));
}

void ProjectScreenTest::agentIndicatorFollowsTheActivity()
{
    QVERIFY(m_demo.start());
    detail()->show();
    ProjectView *screen = detail()->projectView();
    ActivitySpinner *indicator = screen->tabBar()->agentIndicator();
    QVERIFY(indicator->isHidden());
    QCOMPARE(indicator->accessibleName(), QStringLiteral("Ein Agent arbeitet gerade in diesem Projekt"));

    AgentTerminalSessionStore &agents = m_demo.model->agentSessions();
    AgentTerminalSession *other = agents.workspace(m_demo.id(chirrupnest)).sessions().first();
    AgentTerminalSession *own = agents.workspace(m_demo.id(glint)).sessions().first();
    other->setState(AgentTerminalState::starting(ProjectAgent::Claude));
    QVERIFY(indicator->isHidden()); // another project's agent
    own->setState(AgentTerminalState::starting(ProjectAgent::Claude));
    QVERIFY(!indicator->isHidden());
    QCOMPARE(indicator->colour(), Colors::secondaryLabel(screen->tabBar()));

    clickTab(*screen, ProjectTab::Agent);
    indicator = screen->tabBar()->agentIndicator();
    QVERIFY(!indicator->isHidden());
    QCOMPARE(indicator->colour(), Colors::label(screen->tabBar()));
    // Clicks on the indicator reach the picker below it.
    QVERIFY(indicator->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Running and quiet: nothing to show; busy again: shown.
    own->setState(AgentTerminalState::running(ProjectAgent::Claude));
    QVERIFY(indicator->isHidden());
    own->setIsWorking(true);
    QVERIFY(!indicator->isHidden());
    own->setIsWorking(false);
    QVERIFY(indicator->isHidden());
}

namespace {

// The header card and the media tab of a project screen showing "Medien".
struct GoneParts {
    MediaBrowserView *media = nullptr;
    ProjectStatusCard *card = nullptr;
};

GoneParts goneParts(ProjectView &view)
{
    return {qobject_cast<MediaBrowserView *>(view.tabView()), view.tabView()->findChild<ProjectStatusCard *>()};
}

// The media tab's buttons that would write into the project.
const QStringList writingButtons{"import", "marketing", "panorama", "finder", "selection"};

} // namespace

// Regression: with the project folder renamed or unmounted, "Medien" showed an empty
// project ("Noch keine Screenshots", "Aus Ordner" on) and the header counted 0 languages
// and 0 screenshots. Both keep what they read under a notice, nothing that writes can be
// pressed, "Neu laden" empties nothing, and both follow the folder back; a tab that never
// read the folder says it is gone rather than empty.
void ProjectScreenTest::goneProjectFolderShowsAsGone()
{
    QVERIFY(m_demo.start());
    const XcodeProject project = m_demo.project(glint);
    const QString away = project.url + QStringLiteral(" (weg)");
    auto putBack = qScopeGuard([&] {
        if (!QFileInfo::exists(project.url))
            QDir().rename(away, project.url);
    });
    {
        ProjectView view(context(), ProjectTabs::standard(), project);
        view.resize(screenAreaAtOpening);
        view.show();
        const GoneParts parts = goneParts(view);
        QVERIFY(parts.media && parts.card);
        MediaBrowserModel &browser = parts.media->browser();
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && !browser.groups().isEmpty(), 20000);
        const QString languages = parts.card->tile(3)->value();
        const QString screenshots = parts.card->tile(4)->value();
        QVERIFY(languages.toInt() > 0 && screenshots.toInt() > 0);
        for (const QString &name : writingButtons)
            QVERIFY2(parts.media->button(name)->isEnabled(), qPrintable(name));
        // The first thumbnails are looked at once.
        ThumbnailGrid *firstGrid = parts.media->findChild<ThumbnailGrid *>();
        QVERIFY(firstGrid);
        parts.media->scroll()->ensureWidgetVisible(firstGrid, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT((firstGrid->viewport()->repaint(), !firstGrid->isWaitingForImages()), 20000);
        parts.media->scroll()->verticalScrollBar()->setValue(0);

        QVERIFY(QDir().rename(project.url, away));
        QTRY_VERIFY_WITH_TIMEOUT(browser.isFolderGone(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(parts.card->folderGoneNotice()->isVisible(), 20000);
        auto *notice = parts.media->statusStrip()->findChild<SymbolLabel *>(QStringLiteral("folderGone"));
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), MediaBrowserModel::folderGoneNotice());
        QCOMPARE(parts.card->folderGoneNotice()->text(),
                 QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt). "
                                "Sprachen und Screenshots zeigen den zuletzt gezählten Stand."));
        const auto lastReadingShown = [&] {
            QVERIFY(qobject_cast<LibraryOverview *>(parts.media->libraryContent()));
            QCOMPARE(parts.card->tile(3)->value(), languages);
            QCOMPARE(parts.card->tile(4)->value(), screenshots);
            for (const QString &name : writingButtons)
                QVERIFY2(!parts.media->button(name)->isEnabled(), qPrintable(name));
            QVERIFY(!parts.media->languagePicker()->isEnabled());
            for (ThumbnailGrid *grid : parts.media->findChildren<ThumbnailGrid *>())
                QVERIFY(!grid->isEnabled());
            QVERIFY(parts.media->button("reload")->isEnabled());
        };
        lastReadingShown();
        // "Neu laden" looks again and empties nothing.
        parts.media->button("reload")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
        lastReadingShown();
        const QStringList problems = layoutProblemsInWindowAreas(&view, QStringLiteral("project-folder-gone"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY(!QFileInfo::exists(project.url)); // nothing made under the old name
        // The thumbnails seen before stay on show.
        view.resize(screenAreaAtOpening);
        parts.media->scroll()->ensureWidgetVisible(firstGrid, 0, 0);
        shoot(&view, QStringLiteral("project-folder-gone-grid"));

        // Back under its name: both follow without "Neu laden", and no image is unreadable.
        view.resize(screenAreaAtOpening);
        QVERIFY(QDir().rename(away, project.url));
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isFolderGone(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(parts.card->folderGoneNotice()->isHidden(), 20000);
        QVERIFY(!parts.media->statusStrip()->findChild<QWidget *>(QStringLiteral("folderGone")));
        for (const QString &name : writingButtons)
            QVERIFY2(parts.media->button(name)->isEnabled(), qPrintable(name));
        QCOMPARE(parts.card->tile(4)->value(), screenshots);
        for (ThumbnailGrid *grid : parts.media->findChildren<ThumbnailGrid *>()) {
            QVERIFY(grid->isEnabled());
            grid->viewport()->repaint();
            for (int row = 0; row < grid->count(); ++row)
                QVERIFY(!grid->isUnreadable(row));
        }
    }

    // Gone before the tab ever read it: no empty library, no counts.
    QVERIFY(QDir().rename(project.url, away));
    ProjectView view(context(), ProjectTabs::standard(), project);
    view.resize(screenAreaAtOpening);
    view.show();
    const GoneParts parts = goneParts(view);
    QVERIFY(parts.media && parts.card);
    QTRY_VERIFY_WITH_TIMEOUT(parts.media->browser().isFolderGone(), 20000);
    QCOMPARE(parts.media->libraryContent()->objectName(), QStringLiteral("folderGonePlaceholder"));
    QCOMPARE(parts.card->tile(3)->value(), QStringLiteral("–"));
    QCOMPARE(parts.card->tile(4)->value(), QStringLiteral("–"));
    QVERIFY(parts.card->folderGoneNotice()->isVisible());
    for (const QString &name : writingButtons)
        QVERIFY2(!parts.media->button(name)->isEnabled(), qPrintable(name));
    const QStringList problems = layoutProblemsInWindowAreas(&view, QStringLiteral("project-folder-gone-unread"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    view.resize(screenAreaAtOpening);
    QVERIFY(QDir().rename(away, project.url));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LibraryOverview *>(parts.media->libraryContent()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(parts.card->tile(3)->value().toInt() > 0, true, 20000);
}

// Regression: a hidden "Medien" read the whole library again for every image added
// outside. Out of sight it does nothing; shown again it takes up what changed.
void ProjectScreenTest::hiddenMediaTabDoesNoWork()
{
    QVERIFY(m_demo.start());
    const XcodeProject project = m_demo.project(chirrupnest);
    ProjectView view(context(), ProjectTabs::standard(), project);
    view.resize(screenAreaAtOpening);
    view.show();
    auto *media = qobject_cast<MediaBrowserView *>(view.tabView());
    QVERIFY(media);
    MediaBrowserModel &browser = media->browser();
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy() && !browser.groups().isEmpty(), 20000);
    const QString locale = browser.selectedLocale();
    const int before = browser.counts().value(locale);
    std::atomic_int classified = 0;
    browser.setClassifier([&classified](const QString &path) {
        ++classified;
        return LibraryScan::classifyImage(path);
    });

    clickTab(view, ProjectTab::Automation);
    QVERIFY(!media->isVisible());
    QSignalSpy busy(&browser, &MediaBrowserModel::busyChanged);
    const QString added = browser.screenshotsFolder() + u'/' + locale + QStringLiteral("/zz-dazu.png");
    QVERIFY(QFile::copy(browser.currentImageURLs().constFirst(), added));
    auto removeAdded = qScopeGuard([added] { QFile::remove(added); });
    QTest::qWait(4 * FolderWatcher::settleMilliseconds);
    QCOMPARE(busy.size(), 0);
    QCOMPARE(classified.load(), 0);
    QCOMPARE(browser.counts().value(locale), before);

    clickTab(view, ProjectTab::Media);
    QTRY_COMPARE_WITH_TIMEOUT(browser.counts().value(locale), before + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), 20000);
    QVERIFY(browser.deviceByFile().contains(QStringLiteral("zz-dazu.png")));
}

void ProjectScreenTest::galleryShot_data()
{
    QTest::addColumn<QSize>("area");
    QTest::newRow("window as it opens") << screenAreaAtOpening;
    QTest::newRow("window at its least size") << screenAreaAtLeast;
}

// The screen with a platform picker and a busy agent, in the room the main window gives it.
void ProjectScreenTest::galleryShot()
{
    QFETCH(QSize, area);
    QVERIFY(m_demo.start());
    const XcodeProject project = m_demo.project(glint, {macOS, iOS});
    ProjectView view(context(), ProjectTabs::standard(), project);
    m_demo.model->agentSessions().workspace(project.id).sessions().first()->setState(
        AgentTerminalState::starting(ProjectAgent::Codex));
    view.resize(area);
    view.state().setTab(ProjectTab::Agent);
    QVERIFY(view.tabBar()->platformPicker());
    QTRY_VERIFY(view.tabBar()->actionBar()->isVisibleTo(&view));
    shoot(&view, QStringLiteral("project-screen-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(&view);
    view.state().setTab(ProjectTab::Automation);
    shoot(&view, QStringLiteral("project-screen-automation-%1").arg(area.width()));
    TSN_VERIFY_LAYOUT(&view);
}

QTEST_MAIN(ProjectScreenTest)
#include "tst_projectscreen.moc"
