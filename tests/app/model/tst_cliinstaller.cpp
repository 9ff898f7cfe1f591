// Installing the command-line tool into a home folder of the test's own.
#include "app/model/CLIInstaller.h"
#include "core/support/Files.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

using namespace tsn;
using namespace Qt::StringLiterals;

using State = CLIInstaller::State;
using Kind = CLIInstaller::State::Kind;

namespace QTest {
// QCOMPARE prints both states through this when they differ. The specialization has to be in
// namespace QTest and come before the first comparison of states.
template <>
char *toString(const State &state)
{
    // Indexed by the numeric value of the kind, so the names must follow the order of Kind, and a
    // new kind needs an entry here.
    static const char *const kinds[] = {"installed", "failed", "checking", "notBundled", "notInstalled"};
    // Qt Test frees the returned text with delete[], and the temporary byte array dies with this
    // statement, so a copy made by qstrdup is needed.
    return qstrdup(QStringLiteral("%1(upToDate %2, \"%3\")")
                       .arg(QLatin1String(kinds[int(state.kind)]), state.upToDate ? u"true"_s : u"false"_s,
                            state.message)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

// Creates missing parent folders and replaces earlier content completely. The file is closed on
// return, so the installer can read all the bytes afterwards.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each test gets a new home folder, with the tool to install at app/libexec/tessarin and the
// install target at .local/bin/tessarin below it. refresh only compares the two files, while
// install writes the target.
class CLIInstallerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void noBundleCopyWritesNothing();
    void installCreatesTheFolderAndAnExecutable();
    void olderCopyIsReplaced();
    void linkIsReplacedNotFollowed();
    void folderInTheWayFailsAndLeavesNoTemporaryFile();
    void pipeInTheWayIsNotReplaced();
    void pathHint_data();
    void pathHint();

private:
    // Waits until the future has set what it sets.
    static void await(QFuture<void> future);
    QStringList temporaryFiles() const;
    QString target() const { return m_home->path() + u"/.local/bin/tessarin"_s; }

    // The content of the bundled copy. An installed file counts as up to date when it holds the
    // same bytes; the script is never run.
    const QByteArray m_tool = "#!/bin/sh\necho tessarin 2\n";
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CLIInstaller> m_installer;
    QString m_bundleCopy;
    QByteArray m_oldHome;
    QByteArray m_oldPath;
};

void CLIInstallerTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The old values are saved before HOME is redirected, and the installer is built only after
    // that, so its target lies in the temporary folder and not in the real home.
    m_oldHome = qgetenv("HOME");
    m_oldPath = qgetenv("PATH");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    m_bundleCopy = m_home->path() + u"/app/libexec/tessarin"_s;
    write(m_bundleCopy, m_tool);
    m_installer = std::make_unique<CLIInstaller>(m_bundleCopy);
    QCOMPARE(m_installer->state(), State::checking());
}

void CLIInstallerTest::cleanup()
{
    // The installer goes first, while HOME still points at the test's folder. Restoring the
    // variables then lets the next init save the real values again.
    m_installer.reset();
    qputenv("HOME", m_oldHome);
    qputenv("PATH", m_oldPath);
}

void CLIInstallerTest::await(QFuture<void> future)
{
    // Runs the event loop while it waits, so queued results can arrive, and allows ten seconds for
    // slow disks instead of the default five.
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
}

QStringList CLIInstallerTest::temporaryFiles() const
{
    // The names start with a dot, so they are listed only with the Hidden flag; System adds
    // special files such as pipes. A missing folder gives an empty list.
    return QDir(QFileInfo(target()).path()).entryList({u".tessarin.tmp-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void CLIInstallerTest::noBundleCopyWritesNothing()
{
    // A separate installer is needed because init has already written the bundled copy that
    // m_installer uses.
    CLIInstaller installer(m_home->path() + u"/app/libexec/missing"_s);
    await(installer.refresh());
    QCOMPARE(installer.state(), State::notBundled());
    await(installer.install());
    QCOMPARE(installer.state(), State::notBundled());
    QVERIFY(!QFileInfo::exists(m_home->path() + u"/.local"_s));
}

void CLIInstallerTest::installCreatesTheFolderAndAnExecutable()
{
    QList<State> seen;
    connect(m_installer.get(), &CLIInstaller::stateChanged, this, [&] { seen << m_installer->state(); });

    await(m_installer->refresh());
    await(m_installer->install());
    // A refresh never shows "checking"; an install goes through it once.
    QCOMPARE(seen, (QList<State>{State::notInstalled(), State::checking(), State::installed(true)}));
    QCOMPARE(readFile(target()), std::optional(m_tool));
    // The mode is checked separately because the right bytes alone would not make the tool
    // executable.
    QCOMPARE(test::fileMode(target()), 0755);
    QVERIFY(temporaryFiles().isEmpty());

    // Nothing changed, nothing told.
    await(m_installer->refresh());
    QCOMPARE(seen.size(), 3);
}

void CLIInstallerTest::olderCopyIsReplaced()
{
    // Differs from the bundled script in one digit and has the same length, so comparing sizes
    // would not tell the two apart.
    write(target(), "#!/bin/sh\necho tessarin 1\n");
    await(m_installer->refresh());
    QCOMPARE(m_installer->state(), State::installed(false));
    await(m_installer->install());
    QCOMPARE(m_installer->state(), State::installed(true));
    QCOMPARE(readFile(target()), std::optional(m_tool));
    QVERIFY(temporaryFiles().isEmpty());
}

void CLIInstallerTest::linkIsReplacedNotFollowed()
{
    const QString elsewhere = m_home->path() + u"/bin/tessarin-dev"_s;
    write(elsewhere, "developer build\n");
    QDir().mkpath(QFileInfo(target()).path());
    QVERIFY(QFile::link(elsewhere, target()));
    await(m_installer->refresh());
    QCOMPARE(m_installer->state(), State::installed(false));

    await(m_installer->install());
    QCOMPARE(m_installer->state(), State::installed(true));
    QVERIFY(!QFileInfo(target()).isSymLink());
    // Writing through the link would have overwritten this file. It has to keep its content while
    // the link itself gives way to a regular file.
    QCOMPARE(readFile(elsewhere), std::optional(QByteArray("developer build\n")));
}

void CLIInstallerTest::folderInTheWayFailsAndLeavesNoTemporaryFile()
{
    // The subfolder makes the target a folder that is not empty, and its survival shows that the
    // installer did not clear the way by deleting.
    QVERIFY(QDir().mkpath(target() + u"/keep"_s));
    await(m_installer->refresh());
    QCOMPARE(m_installer->state(), State::installed(false)); // there, but not a file to read

    await(m_installer->install());
    const State state = m_installer->state();
    QCOMPARE(state.kind, Kind::Failed);
    // The expected text comes from the error code, because the system's wording differs between
    // platforms. The message has to hold both that text and the path.
    const QString systemError = QString::fromLocal8Bit(std::make_error_code(std::errc::is_a_directory).message());
    QVERIFY2(state.message.contains(systemError) && state.message.contains(target()), qPrintable(state.message));
    QVERIFY(QFileInfo(target() + u"/keep"_s).isDir());
    QVERIFY(temporaryFiles().isEmpty());

    // Once the folder is gone, a retry installs.
    QVERIFY(QDir(target()).removeRecursively());
    await(m_installer->install());
    QCOMPARE(m_installer->state(), State::installed(true));
}

void CLIInstallerTest::pipeInTheWayIsNotReplaced()
{
    QDir().mkpath(QFileInfo(target()).path());
    // POSIX lets a rename replace a pipe without an error, so unlike with a folder the system
    // would not refuse; the installer has to check what is there.
    QCOMPARE(::mkfifo(QFile::encodeName(target()).constData(), 0644), 0);
    // Reading a pipe would wait for a writer: it counts as unreadable.
    await(m_installer->refresh());
    QCOMPARE(m_installer->state(), State::installed(false));

    await(m_installer->install());
    QCOMPARE(m_installer->state().kind, Kind::Failed);
    QVERIFY2(m_installer->state().message.contains(target()), qPrintable(m_installer->state().message));
    QFileInfo pipe(target());
    QVERIFY(pipe.exists() && !pipe.isFile() && !pipe.isDir());
    QVERIFY(temporaryFiles().isEmpty());
}

void CLIInstallerTest::pathHint_data()
{
    // The entries are compared as text after "~" is resolved. "::~/.local/bin:" splits into three
    // empty entries and one match, while a trailing slash or a literal $HOME is no match and the
    // hint appears.
    QTest::addColumn<std::optional<QString>>("path"); // with "<home>" for the home folder; nothing: unset
    QTest::addColumn<bool>("onPath");
    QTest::newRow("absolute") << std::optional(u"/usr/bin:<home>/.local/bin"_s) << true;
    QTest::newRow("tilde") << std::optional(u"/usr/bin:~/.local/bin:/bin"_s) << true;
    QTest::newRow("empty entries skipped") << std::optional(u"::~/.local/bin:"_s) << true;
    QTest::newRow("$HOME is not expanded") << std::optional(u"$HOME/.local/bin:/usr/bin"_s) << false;
    QTest::newRow("trailing slash differs") << std::optional(u"<home>/.local/bin/"_s) << false;
    QTest::newRow("other folders") << std::optional(u"/usr/local/bin:/usr/bin"_s) << false;
    QTest::newRow("no PATH") << std::optional<QString>() << false;
}

void CLIInstallerTest::pathHint()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(bool, onPath);
    if (path)
        qputenv("PATH", QFile::encodeName(QString(*path).replace(u"<home>"_s, m_home->path())));
    else
        qunsetenv("PATH");
    QSignalSpy hints(m_installer.get(), &CLIInstaller::pathHintChanged);
    const QFuture<void> refreshed = m_installer->refresh();
    // The hint is there at once; the files are read afterwards.
    QCOMPARE(m_installer->pathHint(), onPath ? std::nullopt : std::optional(m_home->path() + u"/.local/bin"_s));
    // The hint starts out empty, so a folder already on the path brings no notice and a missing
    // one brings exactly one. Both checks come before the wait to show that refresh sets the hint
    // before it returns.
    QCOMPARE(hints.size(), onPath ? 0 : 1);
    await(refreshed);
}

QTEST_GUILESS_MAIN(CLIInstallerTest)
#include "tst_cliinstaller.moc"
