// The agent tab in the application's main window at the sizes users have: the terminal,
// with the agent's input line in its last row, lies wholly in view when a session starts
// and when the tab opens again, below the project's header and the pinned bars. The
// application runs on the demo workspace with the stub agents.
#include "app/agent/AgentTerminalHost.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SegmentedPicker.h"
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "app/screens/ProjectDetailView.h"
#include "app/screens/ProjectScreenState.h"
#include "app/screens/ProjectTabBar.h"
#include "app/screens/ProjectView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/TessarinStudioApp.h"
#include "tests/app/agent/AgentPaneRig.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace tsn;
using namespace tsn::test;

namespace {

using test::stubTimeout;

// Whether a user sees all of `widget`: inside the viewport of `scroll` and its window,
// not under the pinned header.
bool wholeInView(const QWidget *widget, const ProjectScroll *scroll)
{
    const QWidget *window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QWidget *viewport = scroll->viewport();
    QRect view(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    if (scroll->isHeaderPinned())
        view.setTop(view.top() + scroll->header()->height());
    return view.intersected(window->rect()).contains(area);
}

} // namespace

class AgentPaneWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void terminalInViewAtWindowSize_data();
    void terminalInViewAtWindowSize();

private:
    ProjectView *projectView() const;
    AgentTerminalPane *openAgentTab();

    QTemporaryDir m_data;
    std::unique_ptr<AgentStubs> m_stubs;
    std::unique_ptr<TessarinStudioApp> m_app;
};

void AgentPaneWindowTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    qunsetenv("TESSARIN_RUNS_DIR");
    m_stubs = std::make_unique<AgentStubs>();
    QVERIFY(m_stubs->isValid());
    QVERIFY(useFreshHome(m_stubs->home()));
    qputenv("TSN_STUB_AGENT_LINES", "1"); // the agents wait for input
    TessarinStudioApp::configureApplication();
    TessarinStudioApp::Platform platform;
    platform.secrets = std::make_unique<MemorySecretStore>();
    platform.desktop = std::make_unique<RecordingDesktop>();
    m_app = std::make_unique<TessarinStudioApp>(QStringList{QStringLiteral("TessarinStudio"), QStringLiteral("--demo")},
                                                std::move(platform));
    m_app->launch();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->mainWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(projectView(), stubTimeout);
}

ProjectView *AgentPaneWindowTest::projectView() const
{
    auto *detail = qobject_cast<ProjectDetailView *>(m_app->mainWindow()->rootView()->currentScreen());
    return detail ? detail->projectView() : nullptr;
}

AgentTerminalPane *AgentPaneWindowTest::openAgentTab()
{
    ProjectView *screen = projectView();
    SegmentedPicker *picker = screen->tabBar()->tabPicker();
    constexpr auto tabs = allCases<ProjectTab>();
    const int index = int(std::find(tabs.begin(), tabs.end(), ProjectTab::Agent) - tabs.begin());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
    // Laid out once the tab bar has its action row and the page starts below the header
    // (or scrolls under the pinned one).
    const auto laidOut = [screen] {
        const auto *pane = qobject_cast<AgentTerminalPane *>(screen->tabView());
        if (!pane || !screen->tabBar()->actionBar()->isVisible())
            return false;
        const ProjectScroll *scroll = pane->scroll();
        return scroll->isHeaderPinned() || scroll->content()->y() > scroll->header()->geometry().bottom();
    };
    if (!QTest::qWaitFor(laidOut, stubTimeout))
        return nullptr;
    return qobject_cast<AgentTerminalPane *>(screen->tabView());
}

void AgentPaneWindowTest::terminalInViewAtWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("leastRows"); // what the window leaves below the pinned bars
    QTest::addColumn<bool>("checkLayout");
    QTest::newRow("default window") << MainWindow::initialSize << 18 << true;
    QTest::newRow("1600 × 1000") << QSize(1600, 1000) << 30 << true;
    QTest::newRow("1100 × 750") << QSize(1100, 750) << 18 << true;
    // The project screen's tab bar, above the pane's own parts, is squeezed there.
    QTest::newRow("smallest window") << RootView::minimumWindowSize << 8 << false;
}

void AgentPaneWindowTest::terminalInViewAtWindowSize()
{
    QFETCH(QSize, size);
    QFETCH(int, leastRows);
    QFETCH(bool, checkLayout);
    MainWindow *window = m_app->mainWindow();
    window->resize(size);
    QTRY_COMPARE(window->size(), size);

    // A session starts from the introduction card.
    AgentTerminalPane *pane = openAgentTab();
    QVERIFY(pane);
    AgentTerminalSession *session = pane->workspace()->selectedSession();
    session->stop();
    if (checkLayout)
        TSN_VERIFY_LAYOUT(pane);
    test::shoot(window, QStringLiteral("agent-pane-window-intro-%1x%2").arg(size.width()).arg(size.height()));
    QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("start-claude")), Qt::LeftButton);
    QVERIFY(pane->launchDialog());
    QVERIFY(QTest::qWaitForWindowExposed(pane->launchDialog()));
    TSN_VERIFY_LAYOUT(pane->launchDialog());
    press(pane->launchDialog(), QStringLiteral("Neue Unterhaltung"));
    QVERIFY(pane->terminalHost());
    AgentTerminalNSView *terminal = pane->terminalHost()->terminalView();
    QTRY_VERIFY_WITH_TIMEOUT(terminal->activeBufferText().contains("claude-Stub bereit"), stubTimeout);
    const auto terminalInView = [this] {
        auto *shown = qobject_cast<AgentTerminalPane *>(projectView()->tabView());
        return shown && shown->terminalHost() && wholeInView(shown->terminalHost(), shown->scroll());
    };
    QTRY_VERIFY2(terminalInView(), qPrintable(QStringLiteral("terminal %1 px high, %2 rows")
                                               .arg(pane->terminalHost()->height())
                                               .arg(terminal->rows())));
    if (checkLayout)
        TSN_VERIFY_LAYOUT(pane);
    test::shoot(window, QStringLiteral("agent-pane-window-%1x%2").arg(size.width()).arg(size.height()));
    pane->setPendingClearSessionID(session->id());
    QVERIFY(QTest::qWaitForWindowExposed(pane->clearConfirmation()));
    TSN_VERIFY_LAYOUT(pane->clearConfirmation());
    press(pane->clearConfirmation(), QStringLiteral("Abbrechen"));
    QVERIFY2(terminal->rows() >= leastRows, qPrintable(QString::number(terminal->rows())));

    // Another tab and back: the same terminal, again wholly in view.
    QTest::mouseClick(projectView()->tabBar()->tabPicker(), Qt::LeftButton, {},
                      projectView()->tabBar()->tabPicker()->segmentRect(0).center());
    QTRY_VERIFY(!qobject_cast<AgentTerminalPane *>(projectView()->tabView()));
    pane = openAgentTab();
    QVERIFY(pane);
    QCOMPARE(pane->terminalHost()->terminalView(), terminal);
    QTRY_VERIFY(terminalInView());
    session->stop();
}

// Windows up to 1600 × 1000, with room around them.
TSN_TEST_MAIN_ON_LARGE_SCREEN(AgentPaneWindowTest, QSize(1920, 1200))
#include "tst_agentpanewindow.moc"
