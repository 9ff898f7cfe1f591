#pragma once
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tsn::test {

// How long a test waits on a stub agent, its login shell's start included.
constexpr int stubTimeout = 15000;
// A stub reads what is typed byte by byte: a sync message takes a while.
constexpr int syncReadTimeout = 90000;

// The stub agents tests/stubs/claude and tests/stubs/codex for tests that run them
// through the user's login shell, as the application does. Sets, for this process and its
// children: SHELL to zsh, whatever the developer's own (run as "/bin/zsh -l -i", it keeps
// PATH, which bash's and sh's /etc/profile set anew), HOME and ZDOTDIR to a temporary
// folder with an empty ".zshrc" (else zsh starts its set-up for new users), PATH to
// tests/stubs, /usr/bin and /bin, and the stubs' record
// folder (TSN_STUB_AGENT_RECORD). What a stub does is chosen with its other variables
// (see the stub); clearOptions() unsets them.
class AgentStubs {
public:
    AgentStubs()
    {
        QFile zshrc(m_home.filePath(QStringLiteral(".zshrc")));
        m_valid = m_home.isValid() && m_records.isValid() && m_emptyFolder.isValid()
            && zshrc.open(QIODevice::WriteOnly);
        qputenv("SHELL", "/bin/zsh");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("ZDOTDIR", QFile::encodeName(m_home.path()));
        qputenv("TSN_STUB_AGENT_RECORD", QFile::encodeName(m_records.path()));
        withStubs();
    }

    bool isValid() const { return m_valid; }
    QString home() const { return m_home.path(); }

    // The stubs first on PATH (the default).
    void withStubs() { qputenv("PATH", QFile::encodeName(stubsDir()) + ":/usr/bin:/bin"); }
    // A PATH on which no agent tool is found.
    void withoutStubs() { qputenv("PATH", QFile::encodeName(m_emptyFolder.path())); }

    static void clearOptions()
    {
        for (const char *name : {"TSN_STUB_AGENT_SCREEN", "TSN_STUB_AGENT_WORKING", "TSN_STUB_AGENT_PRINT",
                                 "TSN_STUB_AGENT_LINES", "TSN_STUB_AGENT_EXIT", "TSN_STUB_CODEX_DAEMON",
                                 "TSN_STUB_AGENT_REPLY", "TSN_STUB_AGENT_SLEEP", "TSN_STUB_AGENT_LIVE",
                                 "TSN_STUB_AGENT_LIVE_SLEEP"})
            qunsetenv(name);
    }

    // What the stub with process id `pid` recorded: its arguments, working folder, the
    // bytes it read, and whether it was asked to start the Codex server (`pid` being the
    // shell that asked).
    QStringList arguments(qint64 pid) const
    {
        QStringList arguments;
        for (const QByteArray &argument : read(pid, QStringLiteral("args")).split('\0'))
            arguments.append(QString::fromUtf8(argument));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }
    QString workingFolder(qint64 pid) const { return QString::fromUtf8(read(pid, QStringLiteral("cwd")).trimmed()); }
    QByteArray input(qint64 pid) const { return read(pid, QStringLiteral("input")); }
    bool startedCodexServer(qint64 pid) const
    {
        return QFile::exists(m_records.filePath(QStringLiteral("%1.daemon").arg(pid)));
    }
    bool hasRecord(qint64 pid) const { return QFile::exists(m_records.filePath(QStringLiteral("%1.args").arg(pid))); }
    // The ids of the stubs that recorded their arguments so far.
    QList<qint64> recordedPids() const
    {
        QList<qint64> pids;
        for (const QString &name : QDir(m_records.path()).entryList({QStringLiteral("*.args")}, QDir::Files))
            pids.append(name.section(QLatin1Char('.'), 0, 0).toLongLong());
        return pids;
    }
    // The process the stub with id `pid` waited on (TSN_STUB_AGENT_SLEEP); 0 without one.
    qint64 sleeper(qint64 pid) const { return read(pid, QStringLiteral("sleeper")).trimmed().toLongLong(); }

private:
    QByteArray read(qint64 pid, const QString &kind) const
    {
        QFile file(m_records.filePath(QStringLiteral("%1.%2").arg(pid).arg(kind)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
    QTemporaryDir m_records;
    QTemporaryDir m_emptyFolder;
    bool m_valid = false;
};

} // namespace tsn::test
