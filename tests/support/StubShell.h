#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tsn::test {

// A home folder for login shells with tests/stubs first on PATH. The application runs
// its scripts with "/bin/sh -lc", and a login shell on Debian takes PATH from
// /etc/profile, so a PATH set by the test would be lost: the stubs come first through
// this folder's ".profile" instead. The folder is HOME of this process (and of every
// child) while the object lives; the old HOME comes back when it goes.
class StubShellHome {
public:
    StubShellHome();
    ~StubShellHome();
    StubShellHome(const StubShellHome &) = delete;
    StubShellHome &operator=(const StubShellHome &) = delete;

    QString path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// The stand-in Xcode tools of tests/stubs for one test: the stubs first on PATH, their
// calls logged to log() (TSN_XCRUN_LOG) and their fixtures read from overrides() first,
// then from `fixtureFolders` (TSN_XCRUN_FIXTURES). PATH and the variables come back as
// they were when the object goes.
class XcrunStubs {
public:
    explicit XcrunStubs(const QStringList &fixtureFolders = {});
    ~XcrunStubs();
    XcrunStubs(const XcrunStubs &) = delete;
    XcrunStubs &operator=(const XcrunStubs &) = delete;

    QString log() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    QString overrides() const { return m_dir.filePath(QStringLiteral("overrides")); }
    // Makes the stubs answer `call` ("location", "build" …) with `exitCode` and, when
    // not empty, `printed` on standard error. False when the files could not be written.
    bool answer(const QString &call, int exitCode, const QByteArray &printed = {}) const;
    // Makes the stubs never answer `call`, deaf to SIGTERM, with a grandchild of the same
    // kind (tests/stubs/stubborn). False when the file could not be written.
    bool hang(const QString &call) const { return putFixture(call + QStringLiteral(".hang"), {}); }
    // Writes a fixture file into overrides(). False when it could not be written.
    bool putFixture(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// A machine without Xcode's tools, as far as this process looks for them: while the object
// lives, PATH lacks the folder of the stand-in tools. Login shells still find the stubs
// through StubShellHome, so that a script that starts all the same shows in their log.
class NoXcodeTools {
public:
    NoXcodeTools();
    ~NoXcodeTools();
    NoXcodeTools(const NoXcodeTools &) = delete;
    NoXcodeTools &operator=(const NoXcodeTools &) = delete;

private:
    QByteArray m_oldPath;
};

// What a script printed (standard output and standard error together) and its exit code.
struct ShellRun {
    int exitCode = -1; // -1: it did not end in time or did not start
    QString output;
    QStringList lines() const;
};

// The calls the stubs logged to `logPath` (TSN_XCRUN_LOG), each as its tab-separated
// fields; lines a stub adds to a call ("child", "env", "record") come as calls of their
// own. Empty when nothing was logged.
QList<QStringList> loggedCalls(const QString &logPath);

// Runs `script` as the application does, "/bin/sh -lc SCRIPT", in `folder`, and waits
// for it (a minute at most).
ShellRun runLoginShell(const QString &script, const QString &folder);

} // namespace tsn::test
