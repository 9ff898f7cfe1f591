// The shell through which the agents and their helpers start, run for real: a program
// is found through a PATH line in whichever start file the user's shell reads, as in the
// user's own terminal, and the script's name and parameters reach it unchanged.
#include "app/platform/LoginShell.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

namespace {

using HomeFiles = QMap<QString, QByteArray>;

const QByteArray pathLine = "export PATH=\"$HOME/.local/bin:$PATH\"\n";
const QByteArray nothing = "# nothing for the search path here\n";
// Debian's start files in short: ~/.profile reads ~/.bashrc in bash, and ~/.bashrc stops
// at once unless the shell is interactive.
const QByteArray readsBashrc = "if [ -n \"$BASH_VERSION\" ] && [ -f \"$HOME/.bashrc\" ]; then\n"
                               "    . \"$HOME/.bashrc\"\nfi\n";
const QByteArray interactiveOnly = "case $- in\n    *i*) ;;\n      *) return;;\nesac\n";

struct Ran {
    int exitCode = -1;
    QString output;
};

// Runs `arguments` of `shell` with `home` as the home folder and a search path without
// the home's programs; standard error is left out (an interactive shell without a
// terminal complains there).
Ran runShell(const LoginShell &shell, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("ZDOTDIR"), QStringLiteral("ENV"), QStringLiteral("BASH_ENV")})
        environment.remove(name);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(home);
    process.start(shell.program, arguments);
    Ran ran;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    ran.output = QString::fromUtf8(process.readAllStandardOutput());
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

bool makeExecutable(const QString &path, const QByteArray &content)
{
    return writeFileAtomically(path, content)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class LoginShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programFoundThroughStartFiles_data();
    void programFoundThroughStartFiles();
    void nameAndParametersReachTheScript_data();
    void nameAndParametersReachTheScript();
};

void LoginShellTest::programFoundThroughStartFiles_data()
{
    QTest::addColumn<QString>("shell"); // SHELL; "@" stands for the test's own folder
    QTest::addColumn<HomeFiles>("files");
    QTest::addColumn<bool>("found");
#ifdef Q_OS_MACOS
    // zsh, whatever the user's shell.
    QTest::newRow("any shell, ~/.zshrc") << "/bin/bash" << HomeFiles{{".zshrc", pathLine}} << true;
    QTest::newRow("any shell, ~/.bashrc") << "/bin/bash" << HomeFiles{{".bashrc", pathLine}} << false;
#else
    QTest::newRow("bash, ~/.bashrc alone") << "/bin/bash" << HomeFiles{{".bashrc", pathLine}} << true;
    QTest::newRow("bash, ~/.bashrc, a ~/.bash_profile that skips it")
        << "/bin/bash" << HomeFiles{{".bashrc", pathLine}, {".bash_profile", nothing}} << true;
    QTest::newRow("bash, ~/.bashrc, a ~/.profile that skips it")
        << "/bin/bash" << HomeFiles{{".bashrc", pathLine}, {".profile", nothing}} << true;
    QTest::newRow("bash, ~/.bashrc for interactive shells, read by ~/.profile")
        << "/bin/bash" << HomeFiles{{".bashrc", interactiveOnly + pathLine}, {".profile", readsBashrc}} << true;
    QTest::newRow("bash, ~/.bash_profile")
        << "/bin/bash" << HomeFiles{{".bash_profile", pathLine}, {".bashrc", nothing}} << true;
    QTest::newRow("bash, ~/.profile") << "/bin/bash" << HomeFiles{{".profile", pathLine}, {".bashrc", interactiveOnly}}
                                      << true;
    // bash's own rule: a login shell reads the first of its login files only.
    QTest::newRow("bash, ~/.profile behind a ~/.bash_profile")
        << "/bin/bash" << HomeFiles{{".profile", pathLine}, {".bash_profile", nothing}} << false;
    QTest::newRow("zsh, ~/.zshrc") << "/usr/bin/zsh" << HomeFiles{{".zshrc", pathLine}} << true;
    QTest::newRow("zsh, ~/.zprofile") << "/usr/bin/zsh" << HomeFiles{{".zprofile", pathLine}} << true;
    QTest::newRow("zsh, ~/.bashrc") << "/usr/bin/zsh" << HomeFiles{{".bashrc", pathLine}} << false;
    QTest::newRow("sh, ~/.profile") << "/bin/sh" << HomeFiles{{".profile", pathLine}} << true;
    QTest::newRow("sh, ~/.bashrc") << "/bin/sh" << HomeFiles{{".bashrc", pathLine}} << false;
    QTest::newRow("dash, ~/.profile") << "/usr/bin/dash" << HomeFiles{{".profile", pathLine}} << true;
    QTest::newRow("no SHELL, ~/.profile") << "" << HomeFiles{{".profile", pathLine}} << true;
    QTest::newRow("fish, ~/.profile") << "@/fish" << HomeFiles{{".profile", pathLine}} << true;
    QTest::newRow("fish, ~/.bashrc") << "@/fish" << HomeFiles{{".bashrc", pathLine}} << false;
#endif
}

void LoginShellTest::programFoundThroughStartFiles()
{
    QFETCH(QString, shell);
    QFETCH(HomeFiles, files);
    QFETCH(bool, found);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(makeExecutable(home.filePath(QStringLiteral("fish")), "#!/bin/sh\n"));
    shell.replace(u'@', home.path());
    const QString probe = home.filePath(QStringLiteral(".local/bin/tsnprobe"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".local/bin"))));
    QVERIFY(makeExecutable(probe, "#!/bin/sh\n"));
    // Without any start file of its own, zsh would start its set-up for new users.
    files.insert(QStringLiteral(".zshrc"), files.value(QStringLiteral(".zshrc")));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(writeFileAtomically(home.filePath(it.key()), it.value()));

    const LoginShell login = LoginShell::forShell(shell);
    const Ran ran = runShell(login, login.arguments(QStringLiteral("command -v tsnprobe")), home.path());
    QVERIFY(ran.exitCode >= 0);
    QCOMPARE(ran.exitCode == 0, found);
    QCOMPARE(ran.output.trimmed(), found ? probe : QString());
}

void LoginShellTest::nameAndParametersReachTheScript_data()
{
    QTest::addColumn<QString>("shell");
    QTest::newRow("bash") << "/bin/bash";
    QTest::newRow("zsh") << "/usr/bin/zsh";
    QTest::newRow("sh") << "/bin/sh";
    QTest::newRow("no SHELL") << "";
    QTest::newRow("not a shell it knows") << "/nonexistent/fish";
}

void LoginShellTest::nameAndParametersReachTheScript()
{
    QFETCH(QString, shell);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(writeFileAtomically(home.filePath(QStringLiteral(".zshrc")), ""));
    const LoginShell login = LoginShell::forShell(shell);
    const QString script = QStringLiteral("printf '[%s]' \"$0\" \"$@\"");
    const QStringList parameters{"two words", "it's \"x\" $HOME `id` $(id) ${@:2}", "", "-i", "line\nfeed", "-c"};
    const Ran named = runShell(login, login.arguments(script, QStringLiteral("tsn-name"), parameters), home.path());
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.output, QStringLiteral("[tsn-name][") + parameters.join(QStringLiteral("][")) + u']');

    // Without a name or parameters the script sees none.
    const Ran bare = runShell(login, login.arguments(QStringLiteral("printf '%s' \"$#\"")), home.path());
    QCOMPARE(bare.exitCode, 0);
    QCOMPARE(bare.output, QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(LoginShellTest)
#include "tst_loginshell.moc"
