// The simulator driver session against the stand-in driver of tests/stubs (uidump-driver,
// reached through the xcrun stub): the start and its waits, commands and their states,
// stop, and the session's child process ending with it.
#include "app/automation/SimDriverSession.h"
#include "app/automation/UIDumpProject.h"
#include "core/support/Files.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

using namespace tsn;
using StatusKind = SimDriverSession::Status::Kind;

namespace {

const QString deviceUdid = QStringLiteral("A7B8C9D0-E1F2-4A3B-8C4D-5E6F7A8B9C0D");
const QString bundleId = QStringLiteral("de.example.tessa");

QString driverFixtures() { return test::testFixtures() + QStringLiteral("/automation/driver"); }

// Short pauses, but enough of them that a stand-in driver on a loaded machine still
// gets ready in time; a driver that never does is waited for the short way.
SimDriverTiming quick() { return {std::chrono::milliseconds(50), 400, std::chrono::milliseconds(50), 400}; }
// Each pair is a pause and a number of checks: 50 ms times 60 gives up after about 3 s, where
// quick() holds on for about 20 s.
SimDriverTiming shortWait() { return {std::chrono::milliseconds(50), 60, std::chrono::milliseconds(50), 60}; }

// The identifier goes before the label, so the expected lists mix both; an element with neither
// gives an empty string and still counts.
QStringList labelsOf(const ScreenElements &elements)
{
    QStringList labels;
    for (const ScreenElement &element : elements)
        labels.append(element.identifier.value_or(element.label.value_or(QString())));
    return labels;
}

} // namespace

// Each test gets its own temporary folder and its own stubs from init(), so the logged calls and
// the driver's files come from that test alone.
class SimDriverSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsTheDriverAndReadsTheFirstState();
    void commandsAreNumberedFromOne();
    void staleStateIsNotTaken();
    void buildFailureEndsTheWaitAtOnce();
    void waitsForReadyAfterTheFolder();
    void neverReadyFailsAndStopKeepsTheMessage();
    void documentsFolderFromLog_data();
    void documentsFolderFromLog();
    void driverEndsWithTheSession();

private:
    // The session's project, build data and log all lie below this folder. It does not exist at
    // first: the session makes it on start.
    QString base() const { return m_dir->filePath(QStringLiteral("SimDriver")); }
    QString docs() const { return base() + QStringLiteral("/dd/Documents"); }
    QStringList driverCommands() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::XcrunStubs> m_stubs;
};

// Runs before each test and also before each data row. If a check in here fails, Qt skips the test
// itself.
void SimDriverSessionTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_stubs = std::make_unique<test::XcrunStubs>(QStringList{driverFixtures()});
}

void SimDriverSessionTest::cleanup()
{
    m_stubs.reset();
    m_dir.reset();
}

// Picks the driver's own entries out of the log of stub calls, in order. The second field is the
// command as the driver read it, such as "1|TAP|settings".
QStringList SimDriverSessionTest::driverCommands() const
{
    QStringList commands;
    for (const QStringList &call : test::loggedCalls(m_stubs->log())) {
        if (call.first() == QStringLiteral("driver"))
            commands.append(call.value(1));
    }
    return commands;
}

void SimDriverSessionTest::startsTheDriverAndReadsTheFirstState()
{
    SimDriverSession session(base(), quick());
    QCOMPARE(session.status().kind, StatusKind::Idle);
    // Constructing a session must leave the disk untouched; only start() creates the folder.
    QVERIFY(!QFileInfo::exists(base()));
    // The spy has to be in place before the start, or it would miss the signal for the first
    // state.
    QSignalSpy version(&session, &SimDriverSession::stateVersionChanged);

    QFuture<void> started = session.start(bundleId, deviceUdid);
    // The status changes within the call to start(), before any waiting, and that is what lets the
    // second call below see that a start is under way.
    QCOMPARE(session.status().kind, StatusKind::Starting);
    QVERIFY(session.start(bundleId, deviceUdid).isFinished()); // a start while starting does nothing
    test::resultOf(started);

    QCOMPARE(session.status(), (SimDriverSession::Status{StatusKind::Running, {}}));
    QCOMPARE(session.documentsFolder(), std::optional<QString>(docs()));
    QCOMPARE(session.screenshotPath(), std::optional<QString>(docs() + QStringLiteral("/shot.png")));
    // The version counts the states taken over: the driver's first screen is 1, and each answered
    // command adds one.
    QCOMPARE(session.stateVersion(), 1);
    QCOMPARE(version.count(), 1);
    QCOMPARE(labelsOf(session.elements()), (QStringList{"Tessa", "Tessa", "settings", "newTrip"}));
    QVERIFY(QFileInfo::exists(base() + QStringLiteral("/project/") + UIDumpProject::driverTestFile));
    QVERIFY(readFile(session.logPath()).value_or(QByteArray()).contains(QByteArray("TSN-DOCS " + docs().toUtf8() + '\n')));

    const QList<QStringList> calls = test::loggedCalls(m_stubs->log());
    // One start leaves two entries: the xcodebuild command line and the environment it was given.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0), (QStringList{"xcodebuild", "test", "-project", base() + "/project/UIDump.xcodeproj", "-scheme",
                                       "UIDumpUITests", "-destination", "platform=iOS Simulator,id=" + deviceUdid,
                                       "-derivedDataPath", base() + "/dd", "CODE_SIGNING_ALLOWED=NO"}));
    // The bundle id reaches the driver through the environment; the command line above does not
    // contain it. Of PATH only the beginning is fixed here.
    QCOMPARE(calls.at(1).value(1), QStringLiteral("UIDUMP_BUNDLE_ID=") + bundleId);
    QVERIFY(calls.at(1).value(2).startsWith(QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin:")));

    // A start while running does nothing either.
    QVERIFY(session.start(bundleId, deviceUdid).isFinished());
    // Still two entries, so no second xcodebuild was started.
    QCOMPARE(test::loggedCalls(m_stubs->log()).size(), 2);
    session.stop();
}

void SimDriverSessionTest::commandsAreNumberedFromOne()
{
    SimDriverSession session(base(), quick());
    test::resultOf(session.start(bundleId, deviceUdid));
    QCOMPARE(session.status().kind, StatusKind::Running);

    test::resultOf(session.send(QStringLiteral("TAP"), QStringLiteral("settings")));
    QCOMPARE(session.stateVersion(), 2);
    QCOMPARE(labelsOf(session.elements()), (QStringList{"Einstellungen", "back", "darkMode", "save", "Fertig"}));
    // A tap that finds nothing, and a verb the driver does not know: answered, same screen.
    test::resultOf(session.send(QStringLiteral("TAP"), QStringLiteral("nirgends")));
    test::resultOf(session.send(QStringLiteral("WINK")));
    // The start gave 1, and the three commands bring it to 4. An answer counts even when the
    // screen stays the same.
    QCOMPARE(session.stateVersion(), 4);
    QCOMPARE(labelsOf(session.elements()).size(), 5);

    session.stop();
    QCOMPARE(session.status().kind, StatusKind::Stopped);
    // A command is written as number, verb and argument, with the last bar kept when there is no
    // argument. Three commands went before, so the stop is number 4.
    QCOMPARE(readFile(docs() + QStringLiteral("/cmd.txt")), std::optional<QByteArray>("4|STOP|"));
    // The stop ends xcodebuild right after writing its command; on a busy machine the
    // driver may still have read it before it went.
    QStringList commands = driverCommands();
    commands.removeAll(QStringLiteral("4|STOP|"));
    QCOMPARE(commands, (QStringList{"1|TAP|settings", "2|TAP|nirgends", "3|WINK|"}));

    // After a stop nothing more is sent.
    QVERIFY(session.send(QStringLiteral("TAP"), QStringLiteral("save")).isFinished());
    // A command sent after the stop would have replaced the file's content with number 5.
    QCOMPARE(readFile(docs() + QStringLiteral("/cmd.txt")), std::optional<QByteArray>("4|STOP|"));
}

void SimDriverSessionTest::staleStateIsNotTaken()
{
    SimDriverSession session(base(), quick());
    test::resultOf(session.start(bundleId, deviceUdid));
    // Put in place only after the start, so that the delay falls on the answer to the tap and not
    // on the first state.
    QVERIFY(m_stubs->putFixture(QStringLiteral("driver-answer.delay"), "0.6"));
    const QFuture<void> sent = session.send(QStringLiteral("TAP"), QStringLiteral("settings"));
    // "SEQ 0" stays in the state file meanwhile; the session keeps looking.
    QTest::qWait(350);
    // At a check every 50 ms the session has looked about seven times by now. That it still waits
    // shows that it compares the sequence number and does not take whatever the file holds.
    QVERIFY(!sent.isFinished());
    QCOMPARE(session.stateVersion(), 1);
    test::resultOf(sent);
    QCOMPARE(session.stateVersion(), 2);
    QCOMPARE(labelsOf(session.elements()).first(), QStringLiteral("Einstellungen"));
    session.stop();
}

void SimDriverSessionTest::buildFailureEndsTheWaitAtOnce()
{
    QVERIFY(m_stubs->answer(QStringLiteral("driver-build"), 65, "error: no such module 'XCTest'\n** TEST BUILD FAILED **\n"));
    SimDriverSession session(base()); // the waits as in use: 300 checks, 0.6 s apart
    QElapsedTimer clock;
    clock.start();
    test::resultOf(session.start(bundleId, deviceUdid));
    // Waiting out all 300 checks would take 180 s, so ending within 10 s shows that the failed
    // build itself stopped the wait.
    QVERIFY(clock.elapsed() < 10'000);
    // The message is compared whole, with the path of the log, which is kept after the failure and
    // holds the build's output.
    QCOMPARE(session.status(),
             SimDriverSession::Status::failed(QStringLiteral("Treiber wurde nicht bereit (Build/Start). Log: ")
                                              + base() + QStringLiteral("/driver.log")));
    QVERIFY(readFile(session.logPath()).value_or(QByteArray()).contains("** TEST BUILD FAILED **"));
    QVERIFY(!session.screenshotPath());
}

void SimDriverSessionTest::waitsForReadyAfterTheFolder()
{
    QVERIFY(m_stubs->putFixture(QStringLiteral("driver-ready.delay"), "0.8"));
    SimDriverSession session(base(), quick());
    const QFuture<void> started = session.start(bundleId, deviceUdid);
    // The folder is in the log before the driver is ready, which opens the gap this test looks
    // into. QTRY_VERIFY keeps the event loop running, so the session can work meanwhile.
    QTRY_VERIFY(session.documentsFolderFromLog().has_value());
    QTest::qWait(200);
    QCOMPARE(session.status().kind, StatusKind::Starting);
    // documentsFolder() stays empty until the session is running, even though
    // documentsFolderFromLog() already finds the path.
    QVERIFY(!session.documentsFolder());
    test::resultOf(started);
    QCOMPARE(session.status().kind, StatusKind::Running);
    session.stop();
}

void SimDriverSessionTest::neverReadyFailsAndStopKeepsTheMessage()
{
    QVERIFY(m_stubs->putFixture(QStringLiteral("driver-never-ready"), ""));
    SimDriverSession session(base(), shortWait());
    test::resultOf(session.start(bundleId, deviceUdid));
    // Kept as a copy, to be compared after stop().
    const SimDriverSession::Status failed = session.status();
    QCOMPARE(failed.kind, StatusKind::Failed);
    QVERIFY(failed.message.endsWith(QStringLiteral("/driver.log")));
    // The driver that never got ready was ended.
    bool ok = false;
    const qint64 pid = readFile(docs() + QStringLiteral("/driver.pid")).value_or(QByteArray()).trimmed().toLongLong(&ok);
    QVERIFY(ok);
    // Signal 0 sends nothing and only asks whether the process exists. Its end takes a moment,
    // hence the repeated check.
    QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);

    session.stop();
    // Stopping a failed session must not turn it into a stopped one, which would lose the message,
    // and it writes no command, as there is no driver to read it.
    QCOMPARE(session.status(), failed);
    QVERIFY(!QFileInfo::exists(docs() + QStringLiteral("/cmd.txt")));
}

void SimDriverSessionTest::documentsFolderFromLog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<std::optional<QString>>("folder");
    QTest::newRow("among other lines") << QByteArray("Build\nTSN-DOCS /data/Documents\nTest Suite\n")
                                       << std::optional<QString>(QStringLiteral("/data/Documents"));
    // The path is the whole rest of the line, spaces included, and the last line counts even
    // without its line feed.
    QTest::newRow("at the end without a line feed") << QByteArray("TSN-DOCS /a b/Documents")
                                                    << std::optional<QString>(QStringLiteral("/a b/Documents"));
    QTest::newRow("the first of two") << QByteArray("TSN-DOCS /one\nTSN-DOCS /two\n")
                                      << std::optional<QString>(QStringLiteral("/one"));
    // An empty path counts as no folder; the text of the next line is not taken for it.
    QTest::newRow("nothing after the marker") << QByteArray("TSN-DOCS \nmore\n") << std::optional<QString>();
    QTest::newRow("no marker") << QByteArray("** BUILD SUCCEEDED **\n") << std::optional<QString>();
    // The byte FF never occurs in UTF-8. Such a path is refused, since replacing the byte would
    // name a different folder.
    QTest::newRow("not UTF-8") << QByteArray("TSN-DOCS /x\xff\n") << std::optional<QString>();
}

void SimDriverSessionTest::documentsFolderFromLog()
{
    QFETCH(QByteArray, log);
    QFETCH(std::optional<QString>, folder);
    // The session is never started: the folder is looked up from the log file alone, so a file
    // written by hand is enough.
    SimDriverSession session(base());
    QVERIFY(!session.documentsFolderFromLog()); // no log yet
    // The folder must be made here, as neither the constructor nor the lookup creates it.
    QVERIFY(createFolder(base()));
    QVERIFY(writeFileAtomically(session.logPath(), log));
    QCOMPARE(session.documentsFolderFromLog(), folder);
}

void SimDriverSessionTest::driverEndsWithTheSession()
{
    // Held by pointer so that the session can be destroyed in the middle of the test.
    auto session = std::make_unique<SimDriverSession>(base(), quick());
    test::resultOf(session->start(bundleId, deviceUdid));
    bool ok = false;
    const qint64 pid = readFile(docs() + QStringLiteral("/driver.pid")).value_or(QByteArray()).trimmed().toLongLong(&ok);
    QVERIFY(ok);
    // The driver must be seen alive first; otherwise the last check would also pass if it had
    // ended by itself.
    QCOMPARE(::kill(pid_t(pid), 0), 0);
    session.reset(); // without a stop: xcodebuild must not outlive it
    QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
}

QTEST_GUILESS_MAIN(SimDriverSessionTest)
#include "tst_simdriversession.moc"
