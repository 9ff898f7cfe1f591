// Agent sessions in shown terminal views with the stub agents tests/stubs/claude and
// codex, run through the login shell (zsh, as AgentStubs sets it) as in the application:
// states, arguments, the guard script's hints, sent lines, relaunch, placement, and the
// wheel over full-screen agents; and the agent found through each shell's start file.
// The working state is fed to a view without a process.
#include "app/agent/AgentLaunchCommand.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/screens/CLIInstallView.h"
#include "tests/app/agent/AgentTesting.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <csignal>
#include <memory>

using namespace tsn;

namespace {

using test::stubTimeout;
// A lower-case UUID handed to launch() in argumentsArriveUnchanged(). The other cases pass no
// conversation id, so what they check does not depend on one.
const QString viewConversation = QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b");

// A window with `view` in it, shown.
std::unique_ptr<QWidget> placeInWindow(QWidget *view)
{
    // Adding the view to the layout makes it a child of this window. Showing the window shows the
    // view, and that is what starts the agent, so launch() has to come before this call.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(720, 420);
    window->show();
    // Returning null also destroys the window. Callers test the pointer before they touch the
    // view.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Append mode creates a file that does not exist yet, so the same call writes a fresh start file
// or adds a line below existing text. An empty text writes 0 bytes, 0 == 0 holds, and an empty
// file is left behind.
bool appendText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(text) == text.size();
}

// The buffer text arrives as UTF-8 bytes and includes the scrollback, so a line that has scrolled
// off the visible rows is still found in it.
QString screenText(const AgentTerminalNSView *view) { return QString::fromUtf8(view->activeBufferText()); }

// Whether the screen shows `text`, wherever the terminal wrapped its lines.
bool showsText(const AgentTerminalNSView *view, QString text)
{
    // Both sides lose their line feeds before the comparison, which is why `text` is taken by
    // value. A hint written as "gefunden.\nInstalliere" is compared as "gefunden.Installiere", so
    // neither its own break nor one made by a narrow terminal matters.
    return screenText(view).remove(u'\n').contains(text.remove(u'\n'));
}

// Waits until the stub in `view` has printed its banner, and so has recorded its
// arguments and set up its terminal.
bool waitForStub(const AgentTerminalNSView *view)
{
    // The suffix matches both banners, "claude-Stub bereit" and "codex-Stub bereit". Reading the
    // stub's records or sending it input before this returns true would race with its start.
    return QTest::qWaitFor([&] { return screenText(view).contains(QStringLiteral("-Stub bereit")); }, stubTimeout);
}

// `angle` is in eighths of a degree, so 120 is one notch of a usual wheel and a positive y turns
// it up. sendEvent() delivers at once, so `accepted` is final when the function returns.
void sendWheel(QWidget *view, QPointF position, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool *accepted = nullptr)
{
    QWheelEvent event(position, view->mapToGlobal(position), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Qt constructs events as accepted. Clearing the flag first means that true afterwards comes
    // from a widget that took the event.
    event.setAccepted(false);
    QApplication::sendEvent(view, &event);
    if (accepted)
        *accepted = event.isAccepted();
}

// A mouse-wheel report in the SGR format: 1-based cell.
QByteArray wheelReport(int code, int column, int row)
{
    // Column and row come in 0-based and go out 1-based: wheelReport(64, 9, 4) gives ESC [ <
    // 64;10;5 M.
    return "\x1b[<" + QByteArray::number(code) + ';' + QByteArray::number(column + 1) + ';'
        + QByteArray::number(row + 1) + 'M';
}

} // namespace


// Cases steer the stub through TSN_STUB_ environment variables, which have to be set before the
// view is first shown because the process takes its environment at start. A case then launches a
// session, shows its view, waits for the banner, acts on the view or session, and reads what the
// stub recorded under its process id. The working-state cases skip all this and feed bytes to a
// view directly.
class AgentTerminalViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void lifecycle_data();
    void lifecycle();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void agentFoundThroughTheShellsStartFile_data();
    void agentFoundThroughTheShellsStartFile();
    void codexServerFailure();
    void endWithoutExitCode();
    void relaunchIgnoresTheOldEnd();
    void sentLineArrivesWithoutControlCharacters();
    void refreshContextOnlyWhileRunning_data();
    void refreshContextOnlyWhileRunning();
    void startsOnceWhenFirstShown();
    void workingHint_data();
    void workingHint();
    void workingStateFollowsTheScreen();
    void wheelReports_data();
    void wheelReports();
    void wheelPassesThrough_data();
    void wheelPassesThrough();
    void pageKeysAtMostOnePerInterval();

private:
    // Launches `session` in the test's project folder and shows its view; null when the
    // window did not show.
    std::unique_ptr<QWidget> launchShown(AgentTerminalSession &session,
                                         AgentLaunchMode mode = AgentLaunchMode::NewConversation);
    // The same, and waits for the stub's banner; null when it did not come.
    std::unique_ptr<QWidget> startStub(AgentTerminalSession &session);
    // Types "ende" and Return, which ends a stub that reads one line, and gives all it read.
    QByteArray endAndRead(AgentTerminalSession &session);

    // Created in initTestCase() and shared by the cases. Its records are looked up by process id,
    // which keeps the runs of different cases apart.
    std::unique_ptr<test::AgentStubs> m_stubs;
    // The folder agents are started in. It is shared too, and QTemporaryDir removes it together
    // with the test object.
    QTemporaryDir m_projects;
};

void AgentTerminalViewTest::initTestCase()
{
    m_stubs = std::make_unique<test::AgentStubs>();
    // A failure here makes Qt Test skip the test functions, so no case runs without stubs.
    QVERIFY(m_stubs->isValid());
    QVERIFY(m_projects.isValid());
}

void AgentTerminalViewTest::init()
{
    // Qt Test calls init() before each data row as well as before each plain case. It drops the
    // options the previous row set with qputenv() and brings the stubs back after a row that
    // called withoutStubs().
    test::AgentStubs::clearOptions();
    m_stubs->withStubs();
}

std::unique_ptr<QWidget> AgentTerminalViewTest::launchShown(AgentTerminalSession &session, AgentLaunchMode mode)
{
    // launch() only prepares the view; the process starts when placeInWindow() shows it. The
    // terminal view is asked for after the launch because a relaunch replaces it.
    session.launch(test::agentProject(m_projects.path()), mode, std::nullopt);
    return placeInWindow(session.terminalView());
}

std::unique_ptr<QWidget> AgentTerminalViewTest::startStub(AgentTerminalSession &session)
{
    auto window = launchShown(session);
    // The window is tested first, so a window that did not show costs no wait for the banner. If
    // the banner does not come, the window is destroyed on return.
    return window && waitForStub(session.terminalView()) ? std::move(window) : nullptr;
}

// Needs a stub started with TSN_STUB_AGENT_LINES set to 1, since only then does the typed line end
// it. Waiting for the Finished phase makes sure the recorded input is complete.
QByteArray AgentTerminalViewTest::endAndRead(AgentTerminalSession &session)
{
    AgentTerminalNSView *view = session.terminalView();
    view->sendLine(QStringLiteral("ende"));
    // QVERIFY cannot be used in a function that returns a value. The failure comes back as text
    // instead, which the caller's QCOMPARE then prints as the actual value.
    if (!QTest::qWaitFor([&] { return session.state().phase() == AgentTerminalState::Phase::Finished; }, stubTimeout))
        return "(the stub did not end)";
    // The process id stays readable after the process has ended. The record also holds whatever
    // was sent before "ende", such as wheel reports.
    return m_stubs->input(view->processId());
}

// Rows without an installed agent expect 127, the code shells use for a command that was not
// found.
void AgentTerminalViewTest::lifecycle_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("claude 0") << ProjectAgent::Claude << true << 0 << "claude-Stub bereit";
    QTest::newRow("claude 3") << ProjectAgent::Claude << true << 3 << "claude-Stub bereit";
    QTest::newRow("codex 0") << ProjectAgent::Codex << true << 0 << "codex-Stub bereit";
    // The guard script's hint is the first output; it stays in the terminal.
    QTest::newRow("claude missing") << ProjectAgent::Claude << false << 127
                                    << "Tessarin Studio: Claude Code wurde nicht gefunden.\n"
                                       "Installiere zuerst Claude Code und starte die Anmeldung einmal im Terminal.";
    QTest::newRow("codex missing") << ProjectAgent::Codex << false << 127
                                   << "Tessarin Studio: Codex wurde nicht gefunden.\n"
                                      "Installiere zuerst die Codex CLI und melde dich dort mit ChatGPT an.";
}

void AgentTerminalViewTest::lifecycle()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(bool, installed);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    // In the rows without an agent no stub reads this variable, so their 127 has to come from the
    // guard script itself.
    qputenv("TSN_STUB_AGENT_EXIT", QByteArray::number(exitCode));
    if (!installed)
        m_stubs->withoutStubs();
    AgentTerminalSession session(1);
    session.setSelectedAgent(agent);
    QList<AgentTerminalState> states;
    // Connected before the launch, or the starting state would be lost. Each signal adds an entry,
    // so a state reported twice would make the list longer than expected and fail the row.
    QObject::connect(&session, &AgentTerminalSession::stateChanged, &session,
                     [&] { states.append(session.state()); });
    const auto window = launchShown(session);
    QVERIFY(window);
    QVERIFY(session.terminalView()->didStart());
    QTRY_COMPARE_WITH_TIMEOUT(session.state().phase(), AgentTerminalState::Phase::Finished, stubTimeout);
    const QList<AgentTerminalState> expected{AgentTerminalState::starting(agent), AgentTerminalState::running(agent),
                                             AgentTerminalState::finished(agent, exitCode)};
    // The whole sequence is compared, not only its end: "claude 3" has to give starting, running,
    // finished with 3. A row without an agent passes through running as well.
    QCOMPARE(states, expected);
    QVERIFY2(showsText(session.terminalView(), shown), qPrintable(screenText(session.terminalView())));
    // Keeps a picture of the hint in the build folder, one for each agent. A picture that cannot
    // be written fails the row.
    if (!installed) {
        const QString file = QStringLiteral("/agent-terminal-missing-%1.png").arg(rawValue(agent));
        QVERIFY(session.terminalView()->grab().save(test::buildDir() + file));
    }
}

void AgentTerminalViewTest::argumentsArriveUnchanged_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<AgentLaunchMode>("mode");
    QTest::newRow("claude new conversation") << ProjectAgent::Claude << AgentLaunchMode::NewConversation;
    QTest::newRow("codex new conversation") << ProjectAgent::Codex << AgentLaunchMode::NewConversation;
    QTest::newRow("codex resume") << ProjectAgent::Codex << AgentLaunchMode::ResumeLatest;
}

void AgentTerminalViewTest::argumentsArriveUnchanged()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(AgentLaunchMode, mode);
    // The path holds spaces, both kinds of quotes, a variable and a command substitution. The
    // agent is started through a shell, so a gap in the quoting would split or expand the path,
    // for instance replacing $HOME.
    const QString folder = m_projects.filePath(QStringLiteral("Meine Apps/it's \"x\" $HOME `id`"));
    QVERIFY(QDir().mkpath(folder));
    AgentTerminalSession session(1);
    session.setSelectedAgent(agent);
    session.setAutomaticApprovals(true);
    // The project name ends in a backslash and the letter n, not in a line break. It has to arrive
    // like that, and $(id) must not be run.
    session.launch(test::agentProject(folder, QStringLiteral("Sag \"Hallo\" & 'tschüss' $(id)\\n")), mode,
                   viewConversation);
    const auto window = placeInWindow(session.terminalView());
    QVERIFY(window);
    const AgentTerminalNSView *view = session.terminalView();
    QVERIFY(waitForStub(view));
    const qint64 pid = view->processId();
    // The expected list is built from the view's own configuration, so this compares what was
    // meant to be sent with what reached the stub. Changing the arguments in AgentLaunchCommand
    // does not fail this comparison; the checks on the folder and the prompt below pin their
    // content.
    const QStringList expected = AgentLaunchCommand(view->configuration()).cliArguments();
    QCOMPARE(m_stubs->arguments(pid), expected);
    QCOMPARE(m_stubs->workingFolder(pid), folder);
    // The local Codex server belongs to resuming: both new conversations must leave it unstarted.
    QCOMPARE(m_stubs->startedCodexServer(pid), mode == AgentLaunchMode::ResumeLatest);
    // For a resume, the fourth argument is the project folder; value(3) gives an empty string for
    // a shorter list instead of reading past its end. For a new conversation, the last argument is
    // the prompt, and it names the project and its folder literally.
    if (mode == AgentLaunchMode::ResumeLatest)
        QCOMPARE(expected.value(3), folder);
    else
        QVERIFY(expected.constLast().contains(QStringLiteral("„Sag \"Hallo\" & 'tschüss' $(id)\\n“ unter ")
                                              + folder));
}

void AgentTerminalViewTest::agentFoundThroughTheShellsStartFile_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<bool>("bashProfile"); // a ~/.bash_profile that does not read ~/.bashrc
    QTest::newRow("bash") << "/bin/bash" << false;
    QTest::newRow("bash with a login profile that skips ~/.bashrc") << "/bin/bash" << true;
    QTest::newRow("zsh") << "/bin/zsh" << false;
    QTest::newRow("sh") << "/bin/sh" << false;
}

// The agent is found in ~/.local/bin through the one line the command-line card names,
// in the start file it names for the user's shell. The home folder holds Debian's start
// files in short: ~/.profile reads ~/.bashrc in bash, and ~/.bashrc stops at once unless
// the shell is interactive; a ~/.bash_profile, where there is one, keeps a bash login
// shell from reading either. The inherited PATH has no tool on it.
void AgentTerminalViewTest::agentFoundThroughTheShellsStartFile()
{
#ifdef Q_OS_MACOS
    QSKIP("macOS starts the agents through zsh, whatever the user's shell.");
#endif
    QFETCH(QString, shell);
    QFETCH(bool, bashProfile);
    // Declared before the session, so the folder is removed only after the session is gone.
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".local/bin"))));
    QVERIFY(QFile::link(test::stubsDir() + QStringLiteral("/claude"), home.filePath(QStringLiteral(".local/bin/claude"))));
    // BASH_VERSION is set by bash alone, so another shell that reads ~/.profile passes over this
    // block.
    QVERIFY(appendText(home.filePath(QStringLiteral(".profile")),
                       "if [ -n \"$BASH_VERSION\" ] && [ -f \"$HOME/.bashrc\" ]; then\n    . \"$HOME/.bashrc\"\nfi\n"));
    // $- lists the shell's flags and contains an i in an interactive shell. The line under test is
    // appended below this check, so when it goes into ~/.bashrc it takes effect in interactive
    // shells only.
    QVERIFY(appendText(home.filePath(QStringLiteral(".bashrc")), "case $- in\n    *i*) ;;\n      *) return;;\nesac\n"));
    // An interactive zsh that finds no start files offers its setup for new users. The empty file
    // prevents that.
    QVERIFY(appendText(home.filePath(QStringLiteral(".zshrc")), ""));
    if (bashProfile)
        QVERIFY(appendText(home.filePath(QStringLiteral(".bash_profile")), "export EDITOR=vi\n"));
    // Asked once the start files are in place, because the home folder is one of the two things it
    // is given to choose by.
    const CLIInstallView::ShellStartFile start = CLIInstallView::shellStartFile(shell, home.path());
    QVERIFY(start.file.startsWith(QStringLiteral("~/")));
    // mid(2) cuts off the "~/" checked above, so "~/.zshrc" would become .zshrc inside the
    // temporary home.
    QVERIFY(appendText(home.filePath(start.file.mid(2)), start.line.toUtf8() + '\n'));

    // These variables belong to the whole test process, so the old values are kept and put back
    // for the cases that follow.
    const QList<QByteArray> names{"HOME", "ZDOTDIR", "SHELL", "PATH"};
    QList<QByteArray> saved;
    for (const QByteArray &name : names)
        saved.append(qgetenv(name.constData()));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("ZDOTDIR", QFile::encodeName(home.path()));
    qputenv("SHELL", shell.toUtf8());
    qputenv("PATH", "/usr/bin:/bin");
    AgentTerminalSession session(1);
    const auto window = launchShown(session);
    // Only stored here. A QVERIFY would leave the function on failure, before the loop below has
    // restored the environment.
    const bool started = window && waitForStub(session.terminalView());
    for (qsizetype i = 0; i < names.size(); ++i)
        qputenv(names.at(i).constData(), saved.at(i));
    QVERIFY(window);
    QVERIFY2(started, qPrintable(screenText(session.terminalView())));
}

void AgentTerminalViewTest::codexServerFailure()
{
    // Makes the stub's server start fail. The launch has to be a resume, because a new Codex
    // conversation does not start the server.
    qputenv("TSN_STUB_CODEX_DAEMON", "fail");
    AgentTerminalSession session(1);
    session.setSelectedAgent(ProjectAgent::Codex);
    const auto window = launchShown(session, AgentLaunchMode::ResumeLatest);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), AgentTerminalState::finished(ProjectAgent::Codex, 1), stubTimeout);
    QVERIFY2(showsText(session.terminalView(),
                       QStringLiteral("codex app-server: Start fehlgeschlagen\n\n"
                                      "Tessarin Studio: Der lokale Codex-Server konnte nicht gestartet werden.")),
             qPrintable(screenText(session.terminalView())));
    const qint64 pid = session.terminalView()->processId();
    QVERIFY(m_stubs->startedCodexServer(pid));
    // The server start was recorded but the tool's run was not, so the script stopped between the
    // two and the exit code 1 is its own.
    QVERIFY(!m_stubs->hasRecord(pid)); // the tool itself never ran
}

void AgentTerminalViewTest::endWithoutExitCode()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    // With one line to read, the stub stays alive until it is killed. Waiting for its banner makes
    // sure the signal hits a running agent.
    const auto window = startStub(session);
    QVERIFY(window);
    ::kill(pid_t(session.terminalView()->processId()), SIGKILL);
    // A process ended by a signal has no exit code, so the state carries none, rather than a
    // made-up 0 or 1.
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), AgentTerminalState::finished(ProjectAgent::Claude, std::nullopt),
                              stubTimeout);
}

void AgentTerminalViewTest::relaunchIgnoresTheOldEnd()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    qputenv("TSN_STUB_AGENT_PRINT", "Context: 35% used\\r\\n");
    AgentTerminalSession session(1);
    const auto window = launchShown(session);
    QVERIFY(window);
    // The agent prints what is used and the session keeps what is left: 100 - 35 = 65.
    QTRY_COMPARE_WITH_TIMEOUT(session.contextRemainingPercent(), std::optional(65), stubTimeout);
    QCOMPARE(session.state(), AgentTerminalState::running(ProjectAgent::Claude));
    // Taken before the relaunch, since terminalView() then gives the new view.
    const qint64 oldProcess = session.terminalView()->processId();

    session.setSelectedAgent(ProjectAgent::Codex);
    // The new view is not put in a window, so its agent does not start and the session has to stay
    // at starting. A change of state after this point can only come from the old view.
    session.launch(test::agentProject(m_projects.path()), AgentLaunchMode::NewConversation, std::nullopt);
    QCOMPARE(session.state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QVERIFY(!session.contextRemainingPercent());
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(oldProcess), stubTimeout);
    QTest::qWait(200); // whatever the old view still had to say
    // Had the old agent's end been credited to the new launch, the state would now be finished.
    QCOMPARE(session.state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QVERIFY(session.transcript().isEmpty());
}

void AgentTerminalViewTest::sentLineArrivesWithoutControlCharacters()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    const auto window = startStub(session);
    QVERIFY(window);
    AgentTerminalNSView *view = session.terminalView();
    // The carriage return, line feed and tab become spaces. ESC, DEL and the two C1 controls
    // U+0085 and U+009B are dropped, which leaves "[2J" as plain text. The accented letter and
    // U+2028 stay. The single return that submits the line is added at the end; one inside the
    // text would have submitted it early.
    view->sendLine(QStringLiteral("a\rb\nc\td\x1b[2J\x7f\u0085\u009bé\u2028!"));
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), AgentTerminalState::finished(ProjectAgent::Claude, 0), stubTimeout);
    QCOMPARE(m_stubs->input(view->processId()), QByteArray("a b c d[2J\xc3\xa9\xe2\x80\xa8!\r"));
}

void AgentTerminalViewTest::refreshContextOnlyWhileRunning_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("claude") << ProjectAgent::Claude << QByteArray("/context\r");
    QTest::newRow("codex") << ProjectAgent::Codex << QByteArray("/status\r");
}

void AgentTerminalViewTest::refreshContextOnlyWhileRunning()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(QByteArray, command);
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    session.setSelectedAgent(agent);
    const auto window = startStub(session);
    QVERIFY(window);
    // The banner and the session's state are separate signals, so the state is awaited before it
    // is overridden below.
    QTRY_VERIFY(session.state().isRunning());
    // The agent runs, but the session says otherwise: nothing is typed.
    for (const AgentTerminalState &state :
         {AgentTerminalState::starting(agent), AgentTerminalState::finished(agent, 0)}) {
        // This changes only what the session believes; the process goes on running and could still
        // read input.
        session.setState(state);
        session.refreshContext();
    }
    session.setState(AgentTerminalState::running(agent));
    session.refreshContext();
    // The stub ends after the one line it reads, so the end shows that the command was submitted
    // with its return.
    QTRY_COMPARE_WITH_TIMEOUT(session.state().phase(), AgentTerminalState::Phase::Finished, stubTimeout);
    QCOMPARE(m_stubs->input(session.terminalView()->processId()), command);
}

void AgentTerminalViewTest::startsOnceWhenFirstShown()
{
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    session.launch(test::agentProject(m_projects.path()), AgentLaunchMode::NewConversation, std::nullopt);
    AgentTerminalNSView *view = session.terminalView();
    QVERIFY(!view->didStart());
    // A process id of 0 means not started: launch() alone must not run anything.
    QCOMPARE(view->processId(), 0);

    const auto first = placeInWindow(view);
    QVERIFY(first);
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first.get()));
    // The first start gives the view the keyboard focus. The second window below checks that this
    // does not happen again.
    QVERIFY(view->hasFocus());
    QVERIFY(waitForStub(view));
    const qint64 pid = view->processId();
    QVERIFY(pid > 0);

    view->hide();
    view->show();
    // Another tab's window, whose field has the focus, takes the view over.
    QWidget second;
    auto *layout = new QVBoxLayout(&second);
    auto *field = new QLineEdit(&second);
    layout->addWidget(field);
    second.resize(720, 420);
    second.show();
    second.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    field->setFocus();
    // Adding the view to another layout moves it out of the first window. A reparented widget is
    // hidden until shown, hence the explicit show(), which is also the chance for a mistaken
    // second start.
    layout->addWidget(view);
    view->show();
    QVERIFY(view->isVisible());
    QCOMPARE(QApplication::focusWidget(), field);
    // The same process id, and a session still running, show that neither hiding nor moving the
    // view started the agent again.
    QCOMPARE(view->processId(), pid);
    QVERIFY(view->isRunning());
    QCOMPARE(session.state(), AgentTerminalState::running(ProjectAgent::Claude));
    layout->removeWidget(view);
    // `second` is destroyed before the session and deletes its children, so the view is taken out
    // first.
    view->setParent(nullptr); // the session owns it
}

void AgentTerminalViewTest::workingHint_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("working");
    QTest::newRow("esc to interrupt") << QByteArray("\xe2\x9c\xbb Denke nach (12s \xc2\xb7 esc to interrupt)") << true;
    QTest::newRow("letter case") << QByteArray("Esc To INTERRUPT") << true;
    QTest::newRow("escape to cancel") << QByteArray("escape to cancel") << true;
    QTest::newRow("ctrl+c to stop") << QByteArray("ctrl+c to stop") << true;
    QTest::newRow("ctrl + c to cancel") << QByteArray("ctrl + c to cancel") << true;
    QTest::newRow("bold escape sequences") << QByteArray("\x1b[1mesc\x1b[0m to interrupt") << true;
    QTest::newRow("other verb") << QByteArray("esc to continue") << false;
    // The verb has to end at a word boundary, so "interrupted" does not count as "interrupt".
    QTest::newRow("longer word") << QByteArray("esc to interrupted") << false;
    // The two bytes are the UTF-8 form of a letter with umlaut, which must count as part of the
    // word before "esc". The literal is split because the e of "esc" would otherwise be read as a
    // third hex digit of \xa4.
    QTest::newRow("letter before, Unicode word") << QByteArray("\xc3\xa4" "esc to interrupt") << false;
    QTest::newRow("nothing") << QByteArray("Fertig.") << false;
}

void AgentTerminalViewTest::workingHint()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, working);
    test::FedAgentView view(AgentLaunchConfiguration{});
    QList<bool> reports;
    view.setOnWorkingChange([&](bool value) { reports.append(value); });
    view.feed(line + "\r\n");
    // The screen is examined after a delay, so the wait is longer than that delay. A fixed wait is
    // needed because the rows without a hint have no report to wait for.
    QTest::qWait(AgentTerminalNSView::activityCheckMilliseconds + 100);
    // A view that was not working before reports nothing when it finds no hint, rather than
    // reporting false.
    QCOMPARE(reports, working ? QList<bool>{true} : QList<bool>{});
    QCOMPARE(view.reportedWorking(), working);
}

void AgentTerminalViewTest::workingStateFollowsTheScreen()
{
    test::FedAgentView view(AgentLaunchConfiguration{});
    QList<bool> reports;
    view.setOnWorkingChange([&](bool value) { reports.append(value); });
    view.feed("Arbeite (esc to interrupt)\r\nZeile\r\n");
    QTRY_COMPARE(reports, QList<bool>{true});
    view.feed("weiter\r\n"); // the hint still shows: nothing more
    QTest::qWait(AgentTerminalNSView::activityCheckMilliseconds + 100);
    QCOMPARE(reports, QList<bool>{true});
    // Three lines were fed, each ending in a line break, so the cursor stands on the fourth. Going
    // up 3 reaches the hint's line, \r goes to its start, and the last sequence erases it.
    view.feed("\x1b[3A\r\x1b[2K"); // the agent erases the hint
    QTRY_COMPARE(reports, (QList<bool>{true, false}));

    view.feed("esc to interrupt\r\n");
    QTRY_COMPARE(reports, (QList<bool>{true, false, true}));
    // Scrolled above the last screen rows, though still in the scrollback.
    view.feed(QByteArray("x\r\n").repeated(view.rows()));
    // Feeding as many lines as the screen has rows is enough to push the hint off the top, and the
    // state has to fall back to false.
    QTRY_COMPARE(reports, (QList<bool>{true, false, true, false}));
    // The hint is still in the buffer, so the change came from where the line is, not from its
    // text being gone.
    QVERIFY(view.activeBufferText().contains("esc to interrupt"));
}

void AgentTerminalViewTest::wheelReports_data()
{
    QTest::addColumn<QPointF>("position"); // share of the width and height
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    // One notch is 120: 48 / 120 = 0.4, and even part of a notch sends one report. Code 64 is
    // wheel up in the SGR format, 65 wheel down.
    QTest::newRow("0.4 up") << QPointF(0.5, 0.5) << QPoint(0, 48) << Qt::KeyboardModifiers() << 64 << 1;
    // -900 / 120 is 7.5 notches, but one event sends no more than 3 reports.
    QTest::newRow("7.5 down") << QPointF(0.3, 0.6) << QPoint(0, -900) << Qt::KeyboardModifiers() << 65 << 3;
    // 1.5 notches become 2 reports.
    QTest::newRow("1.5 down") << QPointF(0.3, 0.6) << QPoint(0, -180) << Qt::KeyboardModifiers() << 65 << 2;
    QTest::newRow("top right corner") << QPointF(1, 0) << QPoint(0, 120) << Qt::KeyboardModifiers() << 64 << 1;
    QTest::newRow("bottom left corner") << QPointF(0, 1) << QPoint(0, 120) << Qt::KeyboardModifiers() << 64 << 1;
    // Control adds 16 to the button code: 64 + 16 = 80.
    QTest::newRow("with control") << QPointF(0.5, 0.5) << QPoint(0, 120)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier) << 80 << 1;
}

void AgentTerminalViewTest::wheelReports()
{
    QFETCH(QPointF, position);
    QFETCH(QPoint, angle);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, code);
    QFETCH(int, count);
    qputenv("TSN_STUB_AGENT_SCREEN", "mouse");
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    const auto window = startStub(session);
    QVERIFY(window);
    AgentTerminalNSView *view = session.terminalView();
    // The stub sets its terminal modes before its banner, so both hold by now. Together they
    // select reports rather than page keys.
    QVERIFY(view->isAlternateScreen() && view->mouseMode() != TerminalView::MouseMode::Off);

    // The edges are the last pixels inside the view.
    const QPointF point(std::min(position.x() * view->width(), view->width() - 1.0),
                        std::min(position.y() * view->height(), view->height() - 1.0));
    bool accepted = false;
    sendWheel(view, point, angle, modifiers, &accepted);
    QVERIFY(accepted);
    // The expected cell is the pixel's share of the view: with 90 columns on 720 pixels, x = 360
    // gives column 45, reported as 46. The clamp keeps edge pixels inside the grid.
    const int column = std::clamp(int(view->columns() * point.x() / view->width()), 0, view->columns() - 1);
    const int row = std::clamp(int(view->rows() * point.y() / view->height()), 0, view->rows() - 1);
    if (position.x() == 1)
        QCOMPARE(column, view->columns() - 1);
    if (position.y() == 0)
        QCOMPARE(row, 0);
    // Reports and typed line share one input stream, so their order and number are checked
    // together: "7.5 down" has to give three reports with code 65, then "ende" and a return.
    QCOMPARE(endAndRead(session), wheelReport(code, column, row).repeated(count) + "ende\r");
}

void AgentTerminalViewTest::wheelPassesThrough_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QPoint>("angle");
    // An empty option leaves the stub on the normal screen, where the wheel is for the scrollback
    // and the agent must get nothing.
    QTest::newRow("normal screen") << QByteArray() << QPoint(0, 120);
    QTest::newRow("only sideways") << QByteArray("mouse") << QPoint(120, 0);
    QTest::newRow("only sideways, no mouse") << QByteArray("alternate") << QPoint(-120, 0);
}

void AgentTerminalViewTest::wheelPassesThrough()
{
    QFETCH(QByteArray, screen);
    QFETCH(QPoint, angle);
    if (!screen.isEmpty())
        qputenv("TSN_STUB_AGENT_SCREEN", screen);
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    const auto window = startStub(session);
    QVERIFY(window);
    AgentTerminalNSView *view = session.terminalView();
    // Starts as true, so a false afterwards has to come from sendWheel().
    bool accepted = true;
    sendWheel(view, QPointF(view->width() / 2.0, view->height() / 2.0), angle, Qt::NoModifier, &accepted);
    if (angle.y() == 0)
        QVERIFY(!accepted); // left to the widgets around it
    QCOMPARE(endAndRead(session), QByteArray("ende\r"));
}

void AgentTerminalViewTest::pageKeysAtMostOnePerInterval()
{
    qputenv("TSN_STUB_AGENT_SCREEN", "alternate");
    qputenv("TSN_STUB_AGENT_LINES", "1");
    AgentTerminalSession session(1);
    const auto window = startStub(session);
    QVERIFY(window);
    AgentTerminalNSView *view = session.terminalView();
    QVERIFY(view->isAlternateScreen() && view->mouseMode() == TerminalView::MouseMode::Off);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    bool accepted = false;
    // Without mouse reports, a turn of the wheel becomes a page key: this one sends ESC [5~, page
    // up.
    sendWheel(view, centre, QPoint(0, 120));
    sendWheel(view, centre, QPoint(0, 120), Qt::NoModifier, &accepted); // too soon: swallowed
    QVERIFY(accepted);
    // Waits past the interval, so the next turn counts again.
    QTest::qWait(AgentTerminalNSView::pageScrollMilliseconds + 30);
    // Three notches in one event still send a single page down, ESC [6~. With the swallowed second
    // event, three turns give two keys in all.
    sendWheel(view, centre, QPoint(0, -360));
    QCOMPARE(endAndRead(session), QByteArray("\x1b[5~\x1b[6~ende\r"));
}

QTEST_MAIN(AgentTerminalViewTest)
#include "tst_agentterminalview.moc"
