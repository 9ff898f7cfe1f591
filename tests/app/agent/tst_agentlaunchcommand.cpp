// The agent's command line: the shell it starts through per login shell, the shell's
// arguments, the guard scripts and the first prompts, byte for byte, and the screenshot
// templates folder they name.
#include "app/agent/AgentLaunchCommand.h"
#include "core/UserDefaults.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tsn;

namespace {

// Has the lower-case UUID form without braces. The rows with unusual ids are built from it by
// adding characters or changing case.
const QString conversationId = QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b");
// Ends in a slash, like the folders expected in templatesFolder_data().
const QString templates = QStringLiteral("/home/tester/.tessarin/screenshot-templates/");
// Stands for the first prompt in the expected arguments.
const QString prompt = QStringLiteral("<prompt>");

// Sets a valid configuration in which only the agent, the mode, the id and the approvals vary. Id
// and url of the project are the same path, which comes back in the "--cd" argument and as the
// working folder. A test that needs another workflow or project changes the returned copy.
AgentLaunchConfiguration configuration(ProjectAgent agent, AgentLaunchMode mode,
                                       std::optional<QString> conversationID = std::nullopt,
                                       bool automaticApprovals = false)
{
    AgentLaunchConfiguration configuration;
    configuration.agent = agent;
    configuration.workflow = AgentWorkflow::Metadata;
    configuration.project.id = QStringLiteral("/tmp/Demo");
    configuration.project.name = QStringLiteral("Demo");
    configuration.project.url = QStringLiteral("/tmp/Demo");
    configuration.launchMode = mode;
    configuration.automaticApprovals = automaticApprovals;
    configuration.conversationID = std::move(conversationID);
    configuration.screenshotTemplatesFolder = templates;
    return configuration;
}

// Reads the bytes without converting line ends, so the comparison stays exact. A file that cannot
// be opened gives an empty string, so callers must make sure that an empty text cannot pass.
QString fixture(const QString &name)
{
    QFile file(test::testFixtures() + QStringLiteral("/agent/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Lets a configuration be a column of test data. The macro specialises a Qt template and therefore
// has to stand outside every namespace.
Q_DECLARE_METATYPE(tsn::AgentLaunchConfiguration)

class AgentLaunchCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test does not run a slot ending in _data as a test; it takes from it the rows for the
    // slot of the same name and runs that slot once per row.
    void startLinePerShell_data();
    void startLinePerShell();
    void cliArguments_data();
    void cliArguments();
    void guardScripts_data();
    void guardScripts();
    void prompts_data();
    void prompts();
    void quotesAndBlanksStayInTheirArguments();
    void templatesFolder_data();
    void templatesFolder();
};

// "options" are the arguments of the first shell. "restart" is non-empty only where that shell has
// to start a second one. An empty optional means that SHELL is not set, which is a different case
// from a SHELL set to an empty text.
void AgentLaunchCommandTest::startLinePerShell_data()
{
    QTest::addColumn<std::optional<QString>>("shell"); // SHELL; "@" stands for a temporary folder
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("restart");
    const QStringList interactive{"-l", "-i"};
#ifdef Q_OS_MACOS
    QTest::newRow("bash") << std::optional<QString>("/bin/bash") << "/bin/zsh" << interactive << QStringList();
    QTest::newRow("unset") << std::optional<QString>() << "/bin/zsh" << interactive << QStringList();
#else
    // bash reads ~/.bashrc only as an interactive shell that is not a login shell: after
    // its login files it becomes one.
    QTest::newRow("bash") << std::optional<QString>("/bin/bash") << "/bin/bash" << QStringList{"-l"}
                          << QStringList{"-i"};
    // A usable shell that is not bash gets both options at once and needs no second start.
    QTest::newRow("zsh") << std::optional<QString>("/usr/bin/zsh") << "/usr/bin/zsh" << interactive << QStringList();
    QTest::newRow("sh") << std::optional<QString>("/bin/sh") << "/bin/sh" << interactive << QStringList();
    QTest::newRow("unset") << std::optional<QString>() << "/bin/sh" << interactive << QStringList();
    // An empty SHELL counts like an unset one and keeps "-i", unlike the unusable shells below,
    // which get "-l" alone.
    QTest::newRow("empty") << std::optional<QString>("") << "/bin/sh" << interactive << QStringList();
    // A shell that is not there, or whose start files are not written in sh's syntax:
    // /bin/sh reads ~/.profile as a login shell.
    QTest::newRow("non-existent") << std::optional<QString>("/nonexistent/zsh") << "/bin/sh" << QStringList{"-l"}
                                  << QStringList();
    // The test puts an executable file at this path, so the fall back to /bin/sh cannot come from
    // the file being absent.
    QTest::newRow("fish") << std::optional<QString>("@/fish") << "/bin/sh" << QStringList{"-l"} << QStringList();
    QTest::newRow("a name, not a path") << std::optional<QString>("bash") << "/bin/sh" << QStringList{"-l"}
                                        << QStringList();
#endif
}

// The agent starts through the user's shell: the guard script named "tessarin-agent",
// the tool's arguments as its parameters (how each shell passes them on is the login
// shell's own test).
void AgentLaunchCommandTest::startLinePerShell()
{
    QFETCH(std::optional<QString>, shell);
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(QStringList, restart);
    QTemporaryDir folder;
    // Created for each row, though only the fish row points to it. This check comes before SHELL
    // is touched, so a failure here leaves the environment as it was.
    QFile fish(folder.filePath(QStringLiteral("fish")));
    QVERIFY(fish.open(QIODevice::WriteOnly) && fish.setPermissions(fish.permissions() | QFileDevice::ExeOwner));
    const QByteArray saved = qgetenv("SHELL");
    // qgetenv() gives an empty value for an unset variable too, so this flag decides whether SHELL
    // is set again or removed at the end.
    const bool wasSet = qEnvironmentVariableIsSet("SHELL");
    // Only the fish row contains "@"; the replacement leaves the other paths unchanged.
    if (shell)
        qputenv("SHELL", shell->replace(u'@', folder.path()).toUtf8());
    else
        qunsetenv("SHELL");
    // Built while the row's SHELL is in place. SHELL is restored before the first comparison,
    // because a failing one returns at once and would leave the changed value to later rows. The
    // command must therefore settle on its shell in the constructor.
    const AgentLaunchCommand command(configuration(ProjectAgent::Claude, AgentLaunchMode::NewConversation));
    if (wasSet)
        qputenv("SHELL", saved);
    else
        qunsetenv("SHELL");

    QCOMPARE(command.program(), program);
    // Built from the row's values, so the comparison shows that the command hands its script, name
    // and arguments to LoginShell unchanged.
    const LoginShell expected{program, options, restart};
    QCOMPARE(command.shellArguments(),
             expected.arguments(command.guardScript(), "tessarin-agent", command.cliArguments()));
    // The order spelled out without LoginShell's help. For "-l", "-i" the first 2 + 3 = 5
    // arguments are both options, "-c", the script and the name. A shell that starts a second one
    // has another layout, so rows with a restart are left out.
    const QStringList start = options + QStringList{"-c", command.guardScript(), "tessarin-agent"};
    if (restart.isEmpty())
        QCOMPARE(command.shellArguments().mid(0, options.size() + 3), start);
}

// The expected lists hold a placeholder where the first prompt belongs, and cliArguments() puts
// the real text in. That keeps these rows independent of the prompt's wording, which prompts()
// checks.
void AgentLaunchCommandTest::cliArguments_data()
{
    QTest::addColumn<AgentLaunchConfiguration>("configuration");
    QTest::addColumn<QStringList>("expected");
    using M = AgentLaunchMode;
    const auto claude = ProjectAgent::Claude;
    const auto codex = ProjectAgent::Codex;
    const QStringList manual{"--permission-mode", "manual"};
    const QStringList automatic{"--permission-mode", "auto"};
    const QStringList codexManual{"--sandbox",  "workspace-write", "--ask-for-approval",
                                  "on-request", "-c",              "approvals_reviewer=\"user\""};
    // Resuming in codex takes no permission arguments, so the manual and the automatic row expect
    // this same list.
    const QStringList codexResume{"--remote", "unix://", "--cd", "/tmp/Demo", "resume", "--last"};

    QTest::newRow("claude new with id") << configuration(claude, M::NewConversation, conversationId)
                                        << manual + QStringList{"--session-id", conversationId, prompt};
    QTest::newRow("claude new without id, automatic")
        << configuration(claude, M::NewConversation, std::nullopt, true) << automatic + QStringList{prompt};
    QTest::newRow("claude resume with id") << configuration(claude, M::ResumeLatest, conversationId)
                                           << manual + QStringList{"--resume", conversationId};
    // Without an id "--resume" stands alone and names no conversation.
    QTest::newRow("claude resume without id, automatic")
        << configuration(claude, M::ResumeLatest, std::nullopt, true) << automatic + QStringList{"--resume"};
    QTest::newRow("claude resume without id, manual")
        << configuration(claude, M::ResumeLatest) << manual + QStringList{"--resume"};
    // With an id, attaching passes no permission arguments, even with automatic approvals. Without
    // an id, the next row, only the permission part is left and no "attach".
    QTest::newRow("claude attach with id, automatic")
        << configuration(claude, M::Attach, conversationId, true) << QStringList{"attach", conversationId};
    QTest::newRow("claude attach without id") << configuration(claude, M::Attach) << manual;
    QTest::newRow("codex new, id ignored") << configuration(codex, M::NewConversation, conversationId)
                                           << codexManual + QStringList{prompt};
    QTest::newRow("codex new, automatic") << configuration(codex, M::NewConversation, std::nullopt, true)
                                          << QStringList{"--approve-for-me", prompt};
    QTest::newRow("codex resume, automatic") << configuration(codex, M::ResumeLatest, std::nullopt, true)
                                             << codexResume;
    QTest::newRow("codex resume, manual") << configuration(codex, M::ResumeLatest) << codexResume;
    // The chosen id takes the place of "--last".
    QTest::newRow("codex resume of a chosen conversation")
        << configuration(codex, M::ResumeLatest, conversationId)
        << QStringList{"--remote", "unix://", "--cd", "/tmp/Demo", "resume", conversationId};
    // The value starts like an option and would be read as one by the tool. It is dropped, and the
    // launch resumes the latest conversation.
    QTest::newRow("codex resume, option as id")
        << configuration(codex, M::ResumeLatest, "--dangerously-bypass-approvals-and-sandbox") << codexResume;
    // For codex, attaching uses neither the id nor a prompt; just the approvals remain.
    QTest::newRow("codex attach") << configuration(codex, M::Attach, conversationId, true)
                                  << QStringList{"--approve-for-me"};
    // An id of any other form never reaches the tool; the launch goes on without one.
    QTest::newRow("option as id, new") << configuration(claude, M::NewConversation, "--dangerously-skip-permissions")
                                       << manual + QStringList{prompt};
    QTest::newRow("option as id, resume") << configuration(claude, M::ResumeLatest, "--permission-mode=auto")
                                          << manual + QStringList{"--resume"};
    QTest::newRow("option as id, attach") << configuration(claude, M::Attach, "-p") << manual;
    // Guards against a pattern that ends in "$", which in a regular expression also matches before
    // a final line feed.
    QTest::newRow("id with a line feed") << configuration(claude, M::ResumeLatest, conversationId + "\n")
                                         << manual + QStringList{"--resume"};
    // QUuid accepts braces as well, so parsing the id with it would not be enough to reject this
    // form.
    QTest::newRow("id in braces") << configuration(claude, M::ResumeLatest, "{" + conversationId + "}")
                                  << manual + QStringList{"--resume"};
    // Upper case is a valid form, and the id is passed on as given, not turned into lower case.
    QTest::newRow("id in upper case") << configuration(claude, M::ResumeLatest, conversationId.toUpper())
                                      << manual + QStringList{"--resume", conversationId.toUpper()};
}

void AgentLaunchCommandTest::cliArguments()
{
    QFETCH(AgentLaunchConfiguration, configuration);
    QFETCH(QStringList, expected);
    // The shell is given here, so the result does not depend on the SHELL of the machine running
    // the test.
    const AgentLaunchCommand command(configuration, LoginShell{"/bin/zsh", {"-l", "-i"}});
    // Works on the row's own copy. Rows without a first prompt do not contain the placeholder and
    // stay as they are.
    expected.replaceInStrings(prompt, command.initialPrompt());
    QCOMPARE(command.cliArguments(), expected);
    QCOMPARE(command.shellArguments(),
             QStringList({"-l", "-i", "-c", command.guardScript(), "tessarin-agent"}) + expected);
    // Where a row has both parts, the permission part comes first.
    const QStringList approvals = command.approvalArguments();
    // Compares only where the expected list begins with the approvals. Codex resume, for example,
    // begins with "--remote", so approvals that are not empty skip the comparison. In "claude
    // attach without id" the approvals are the whole list, so modeArguments() has to be empty.
    if (expected.mid(0, approvals.size()) == approvals)
        QCOMPARE(approvals + command.modeArguments(), expected);
    QCOMPARE(command.workingFolder(), QStringLiteral("/tmp/Demo"));
}

// Claude uses one script in all three modes. Codex shares one between new and attach and has its
// own for resuming, so a change to a fixture affects each mode that shares it.
void AgentLaunchCommandTest::guardScripts_data()
{
    QTest::addColumn<AgentLaunchConfiguration>("configuration");
    QTest::addColumn<QString>("expected");
    using M = AgentLaunchMode;
    for (const M mode : {M::NewConversation, M::ResumeLatest, M::Attach}) {
        // The row's name carries the mode's number, which keeps the three names distinct.
        QTest::addRow("claude %d", int(mode)) << configuration(ProjectAgent::Claude, mode) << "guard-claude.txt";
    }
    QTest::newRow("codex new") << configuration(ProjectAgent::Codex, M::NewConversation) << "guard-codex.txt";
    QTest::newRow("codex attach") << configuration(ProjectAgent::Codex, M::Attach) << "guard-codex.txt";
    QTest::newRow("codex resume") << configuration(ProjectAgent::Codex, M::ResumeLatest, std::nullopt, true)
                                  << "guard-codex-resume.txt";
}

void AgentLaunchCommandTest::guardScripts()
{
    QFETCH(AgentLaunchConfiguration, configuration);
    QFETCH(QString, expected);
    const QString script = fixture(expected);
    // Without this check a missing fixture would show up only as a difference from an empty text.
    QVERIFY(!script.isEmpty());
    // No shell is given, so the script has to be the same whatever login shell the machine has.
    QCOMPARE(AgentLaunchCommand(configuration).guardScript(), script);
}

void AgentLaunchCommandTest::prompts_data()
{
    QTest::addColumn<AgentWorkflow>("workflow");
    QTest::addColumn<QString>("expected");
    QTest::newRow("project") << AgentWorkflow::Project << "prompt-project.txt";
    QTest::newRow("metadata") << AgentWorkflow::Metadata << "prompt-metadata.txt";
    QTest::newRow("screenshots") << AgentWorkflow::Screenshots << "prompt-screenshots.txt";
}

// The id, the approvals and the project stay the same in each row, so the prompts differ through
// the workflow alone.
void AgentLaunchCommandTest::prompts()
{
    QFETCH(AgentWorkflow, workflow);
    QFETCH(QString, expected);
    AgentLaunchConfiguration config = configuration(ProjectAgent::Claude, AgentLaunchMode::NewConversation);
    config.workflow = workflow;
    const QString prompt = AgentLaunchCommand(config).initialPrompt();
    QCOMPARE(prompt, fixture(expected));
    // Also catches a fixture that could not be read: an empty prompt would equal the empty fixture
    // but does not start with this sentence.
    QVERIFY(prompt.startsWith(
        QStringLiteral("Du arbeitest über Tessarin Studio im Projekt „Demo“ unter /tmp/Demo.\n")));
    QVERIFY(!prompt.endsWith(u'\n'));
    // Checks both directions: the project and screenshots prompts must name the templates folder,
    // and the metadata prompt must not.
    QCOMPARE(prompt.contains(templates), workflow != AgentWorkflow::Metadata);
}

void AgentLaunchCommandTest::quotesAndBlanksStayInTheirArguments()
{
    AgentLaunchConfiguration config = configuration(ProjectAgent::Codex, AgentLaunchMode::ResumeLatest);
    // Holds what a shell would act on: both kinds of quotes, "&", a variable and a command in
    // backticks. If any of it were parsed, the prompt would no longer contain the name unchanged.
    config.project.name = QStringLiteral("Sag \"Hallo\" & 'tschüss' $HOME `id`");
    config.project.url = QStringLiteral("/tmp/Meine Apps/it's \"x\"");
    QCOMPARE(AgentLaunchCommand(config).cliArguments().value(3), config.project.url);
    config.launchMode = AgentLaunchMode::NewConversation;
    // For a new conversation the prompt is the last argument, all of it in one piece.
    const QString prompt = AgentLaunchCommand(config).cliArguments().constLast();
    QVERIFY(prompt.startsWith(QStringLiteral("Du arbeitest über Tessarin Studio im Projekt „") + config.project.name
                              + QStringLiteral("“ unter ") + config.project.url + QStringLiteral(".\n")));
    // Nothing of the user's data is in the script the shell parses.
    QVERIFY(!AgentLaunchCommand(config).guardScript().contains(QStringLiteral("Hallo")));
}

void AgentLaunchCommandTest::templatesFolder_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("expected");
    // Taken from the running system, so the expected paths fit whichever user runs the test.
    const QString home = QDir::homePath();
    QTest::newRow("not set") << QJsonValue() << home + "/.tessarin/screenshot-templates/";
    // An empty text counts as no choice, and so does a value that is not a text, such as the
    // number in the next row.
    QTest::newRow("empty") << QJsonValue("") << home + "/.tessarin/screenshot-templates/";
    QTest::newRow("not a text") << QJsonValue(3) << home + "/.tessarin/screenshot-templates/";
    QTest::newRow("tilde") << QJsonValue("~/Vorlagen") << home + "/Vorlagen/";
    // The result ends in exactly one slash: it is added where it is missing, as two rows below,
    // and not doubled here.
    QTest::newRow("absolute") << QJsonValue("/srv/vorlagen/") << "/srv/vorlagen/";
    QTest::newRow("absolute without slash") << QJsonValue("/srv/vorlagen") << "/srv/vorlagen/";
    // A relative path starts from the home folder, not from the folder the program was started in.
    QTest::newRow("relative") << QJsonValue("vorlagen/screens") << home + "/vorlagen/screens/";
    // The root is already its own closing slash and must not become "//".
    QTest::newRow("root") << QJsonValue("/") << "/";
}

void AgentLaunchCommandTest::templatesFolder()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, expected);
    const auto defaults = UserDefaults::inMemory();
    if (!stored.isUndefined())
        defaults->setValue(AgentLaunchCommand::screenshotTemplatesFolderKey, stored);
    // The function gets a plain pointer, so the store has to stay owned by defaults for the length
    // of the call.
    QCOMPARE(AgentLaunchCommand::screenshotTemplatesFolder(defaults.get()), expected);
    if (stored.isUndefined())
        QCOMPARE(AgentLaunchCommand::screenshotTemplatesFolder(nullptr), expected);
}

// Nothing here opens a window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(AgentLaunchCommandTest)
#include "tst_agentlaunchcommand.moc"
