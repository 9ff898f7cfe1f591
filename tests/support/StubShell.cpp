/*
 * Changes this process's environment for the lifetime of guard objects, so that scripts and
 * lookups meet the stub tools or miss them, then runs scripts and parses the calls logged. Each
 * guard saves the old value on construction and puts it back on destruction, so guards over the
 * same variable must end in reverse order.
 */
#include "tests/support/StubShell.h"

#include "core/support/Files.h"
#include "core/support/Text.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tsn::test {

StubShellHome::StubShellHome() : m_oldHome(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME"))
{
    // $PATH stays unexpanded here; the login shell fills in its own value when it reads the
    // profile.
    const QByteArray profile = "PATH=" + shellQuote(stubsDir()).toUtf8() + ":\"$PATH\"\nexport PATH\n";
    if (!m_home.isValid() || !writeFileAtomically(m_home.filePath(QStringLiteral(".profile")), profile))
        qFatal("cannot prepare the home folder of the stub shell");
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

StubShellHome::~StubShellHome()
{
    // qgetenv returns an empty value both for an unset and for an empty HOME, so the flag tells
    // them apart.
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

XcrunStubs::XcrunStubs(const QStringList &fixtureFolders) : m_oldPath(qgetenv("PATH"))
{
    if (!m_dir.isValid() || !createFolder(overrides()))
        qFatal("cannot prepare the folder of the Xcode stubs");
    prependToPath(stubsDir());
    qputenv("TSN_XCRUN_LOG", QFile::encodeName(log()));
    // The overrides folder comes first in the colon-separated list, so no folder name may contain
    // a colon.
    qputenv("TSN_XCRUN_FIXTURES", QFile::encodeName((QStringList{overrides()} + fixtureFolders).join(u':')));
}

XcrunStubs::~XcrunStubs()
{
    qputenv("PATH", m_oldPath);
    qunsetenv("TSN_XCRUN_LOG");
    qunsetenv("TSN_XCRUN_FIXTURES");
}

NoXcodeTools::NoXcodeTools() : m_oldPath(qgetenv("PATH"))
{
    // Both sides are cleaned, so "/a/stubs/" matches "/a/stubs". Kept entries retain their
    // spelling and order.
    const QString stubs = QDir::cleanPath(stubsDir());
    QStringList kept;
    for (const QString &folder : QFile::decodeName(m_oldPath).split(u':')) {
        if (QDir::cleanPath(folder) != stubs)
            kept.append(folder);
    }
    qputenv("PATH", QFile::encodeName(kept.join(u':')));
}

NoXcodeTools::~NoXcodeTools() { qputenv("PATH", m_oldPath); }

bool XcrunStubs::answer(const QString &call, int exitCode, const QByteArray &printed) const
{
    // For "build" with exit code 65 and a text, build.exit holds "65" and build.err the text. A
    // failed first write skips the second.
    return putFixture(call + QStringLiteral(".exit"), QByteArray::number(exitCode))
        && (printed.isEmpty() || putFixture(call + QStringLiteral(".err"), printed));
}

bool XcrunStubs::putFixture(const QString &name, const QByteArray &bytes) const
{
    return writeFileAtomically(overrides() + u'/' + name, bytes);
}

QStringList ShellRun::lines() const
{
    QStringList result = output.split(u'\n');
    // Drops only the empty piece after a final newline: "a\n\n" gives "a" and one blank line, and
    // empty output gives no lines.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QList<QStringList> loggedCalls(const QString &logPath)
{
    QList<QStringList> calls;
    // An unreadable log counts as no calls.
    const QString log = QString::fromUtf8(readFile(logPath).value_or(QByteArray()));
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts))
        calls.append(line.split(u'\t'));
    return calls;
}

ShellRun runLoginShell(const QString &script, const QString &folder)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    // A script that reads its input gets end of file at once instead of waiting.
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-lc"), script});
    ShellRun run;
    // Also false when the shell did not start; exitCode then keeps its -1, and output holds
    // whatever was printed so far.
    if (!shell.waitForFinished(60000)) {
        shell.kill();
        shell.waitForFinished();
        run.output = QString::fromUtf8(shell.readAll());
        return run;
    }
    run.output = QString::fromUtf8(shell.readAll());
    // After a crash QProcess has no valid exit code, so -1 stands in.
    run.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    return run;
}

} // namespace tsn::test
