/*
 * Runs real shell commands as children and checks what reaches a consumer: the output lines in
 * order, then one exit code, with a failed launch told the same way. Events collects both signals
 * while the QTRY macros run the event loop that delivers them. The tests about stopping let the
 * shell print the pid of a grandchild, then probe both processes directly, because a consumer that
 * stopped its child gets no exit code to wait for. The last test does without an event loop after
 * the stop, as a quitting application must.
 */
#include "app/platform/ChildLifetime.h"
#include "app/runs/ChildProcess.h"
#include "app/runs/FastlaneRunner.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

using namespace tsn;

namespace {

// Everything a child's stream delivered.
struct Events {
    QStringList lines;
    // A list and not a single value, so that a second finish would show.
    QList<int> codes;

    // The lambdas hold this object's address and have no context object to cut them off, so the
    // object must stay where it is for as long as the child may emit.
    void follow(ChildProcess &child)
    {
        QObject::connect(&child, &ChildProcess::linesReceived, [this](const LineBatch &l) { lines += l.texts(); });
        QObject::connect(&child, &ChildProcess::finished, [this](int code) { codes.append(code); });
    }
};

} // namespace

class ChildProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void combinedOutputAndExitStatus_data();
    void combinedOutputAndExitStatus();
    void launchFailures_data();
    void launchFailures();
    void searchPathPrefixedOrReplaced();
    void noDescriptorOutlivesTheStream();
    void stopEndsTheWholeGroup_data();
    void stopEndsTheWholeGroup();
    void quitEndsStoppedChildrenWithoutAnEventLoop_data();
    void quitEndsStoppedChildrenWithoutAnEventLoop();
};

void ChildProcessTest::combinedOutputAndExitStatus_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code");

    // The order across both streams is part of the expectation, and err2 counts as a line although
    // no newline ends it.
    QTest::newRow("stderr interleaved, partial last line")
        << "printf 'out1\\n'; printf 'err1\\n' >&2; printf 'out2\\n'; printf 'err2' >&2"
        << QStringList{"out1", "err1", "out2", "err2"} << 0;
    QTest::newRow("exit status") << "echo bye; exit 3" << QStringList{"bye"} << 3;
    // The code is the bare signal number, 9, not the 137 (128 + 9) that a shell would report for a
    // killed command.
    QTest::newRow("killed by a signal") << "kill -9 $$" << QStringList{} << 9;
    // On the null device read meets the end of input at once and returns 1, so no command can hang
    // waiting for input.
    QTest::newRow("standard input is the null device")
        << "readlink /proc/self/fd/0; read line; echo \"read $?\"" << QStringList{"/dev/null", "read 1"} << 0;
    QTest::newRow("many lines before the end") << "seq 1 20000 | tail -n 2" << QStringList{"19999", "20000"} << 0;
    // The sleeps part the output into ab, then c, newline, d, then e, newline. The unfinished ab
    // and d must be kept until the rest of their lines arrives.
    QTest::newRow("a line split across reads") << "printf 'ab'; sleep 0.2; printf 'c\\nd'; sleep 0.2; printf 'e\\n'"
                                               << QStringList{"abc", "de"} << 0;
    // Only the newline ends a line. The last \r stands after it and so forms an unfinished line of
    // its own.
    QTest::newRow("carriage returns stay") << "printf 'eins\\r\\nzwei\\rdrei\\n\\r'"
                                           << QStringList{"eins\r", "zwei\rdrei", "\r"} << 0;
    // 1048577 bytes are 1024 * 1024 + 1, so the cut leaves exactly one x for a second line.
    QTest::newRow("a line without end is cut at 1 MiB")
        << "head -c 1048577 /dev/zero | tr '\\0' x" << QStringList{QString(1024 * 1024, u'x'), "x"} << 0;
    // The sleep keeps the output pipe open long after the child is gone.
    QTest::newRow("a grandchild holding the output holds back no end")
        << "echo a; sleep 20 & echo b" << QStringList{"a", "b"} << 0;
}

void ChildProcessTest::combinedOutputAndExitStatus()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QTemporaryDir dir;
    auto child = FastlaneRunner::runShell(command, dir.path());
    Events events;
    events.follow(*child);
    QTRY_COMPARE(events.codes.size(), 1);
    QCOMPARE(events.lines, lines);
    QCOMPARE(events.codes.first(), code);
    // Time for a second finish to arrive, which the check after it would then catch.
    QTest::qWait(50);
    QCOMPARE(events.codes.size(), 1);
}

void ChildProcessTest::launchFailures_data()
{
    QTest::addColumn<bool>("fastlane");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("shell in a missing folder") << false << "Konnte den Befehl nicht starten: ";
    QTest::newRow("fastlane not on the search path") << true << "Konnte fastlane nicht starten: ";
}

void ChildProcessTest::launchFailures()
{
    QFETCH(bool, fastlane);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    // Each case breaks another thing: fastlane gets an existing folder but a search path holding
    // only that empty folder, the shell gets a folder that was never created.
    const QString folder = fastlane ? dir.path() : dir.filePath(QStringLiteral("missing"));
    auto spec = fastlane ? FastlaneRunner::fastlaneSpec({QStringLiteral("beta")}, folder,
                                                        {{QStringLiteral("PATH"), dir.path()}})
                         : FastlaneRunner::shellSpec(QStringLiteral("echo never"), folder);
    ChildProcess child(spec);
    child.start();
    Events events;
    events.follow(child); // connected after start(): nothing may be lost
    // A launch that fails ends like a run, with the 127 shells use for a command not found, so
    // consumers need no separate path for it.
    QTRY_COMPARE(events.codes, QList<int>{127});
    QCOMPARE(events.lines.size(), 1);
    QVERIFY2(events.lines.first().startsWith(prefix), qPrintable(events.lines.first()));
    // Some reason must follow the prefix; its wording is left open here.
    QVERIFY(events.lines.first().size() > prefix.size());
}

void ChildProcessTest::searchPathPrefixedOrReplaced()
{
    // This changes the test program's own PATH. It is put back before the first QTRY, since a
    // failing check returns from the function and would leave the short PATH to the tests after
    // it.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", "/usr/bin:/bin");
    QTemporaryDir dir;
    // Without a login shell, whose profile may set a PATH of its own.
    ChildProcess::Spec spec = FastlaneRunner::shellSpec(QStringLiteral("printf '%s\\n' \"$PATH\""), dir.path());
    spec.arguments[0] = QStringLiteral("-c");
    Events inherited;
    auto child = FastlaneRunner::stream(spec);
    inherited.follow(*child);
    // A PATH given in the spec is taken as it stands, while an inherited one gets the usual tool
    // folders in front.
    spec.environment.insert(QStringLiteral("PATH"), QStringLiteral("/only/here:/bin"));
    Events replaced;
    auto other = FastlaneRunner::stream(spec);
    replaced.follow(*other);
    qputenv("PATH", savedPath);

    QTRY_COMPARE(replaced.codes.size(), 1);
    QCOMPARE(replaced.lines, QStringList{"/only/here:/bin"});
    QTRY_COMPARE(inherited.codes.size(), 1);
    // The prefix goes in front without a look at what is there already, so /usr/bin and /bin
    // appear twice.
    QCOMPARE(inherited.lines, QStringList{"/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/bin:/bin"});
}

// Every run opens a pipe of its own: whichever way the stream ends, it is closed.
void ChildProcessTest::noDescriptorOutlivesTheStream()
{
    // Whatever the listing itself adds to the count is there both times, so only the comparison of
    // two counts says anything.
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    QTemporaryDir dir;
    // The socket to the guard that ends children with the application is the program's
    // own, opened for the first child and kept.
    ChildLifetime::plan();
    const qsizetype before = openDescriptors();
    // Each round ends one stream in each of three ways: by its own end, by stop() and by a failed
    // launch. Over three rounds a descriptor left behind by one of them adds up.
    for (int round = 0; round < 3; ++round) {
        auto finished = FastlaneRunner::runShell(QStringLiteral("seq 1 5000"), dir.path());
        Events events;
        events.follow(*finished);
        QTRY_COMPARE(events.codes.size(), 1);
        QCOMPARE(events.lines.size(), 5000);

        auto stopped = FastlaneRunner::runShell(QStringLiteral("sleep 20"), dir.path());
        QTRY_VERIFY(stopped->isRunning());
        stopped->stop();

        ChildProcess failed(FastlaneRunner::shellSpec(QStringLiteral("true"), dir.filePath(QStringLiteral("missing"))));
        Events failure;
        failure.follow(failed);
        failed.start();
        QTRY_COMPARE(failure.codes, QList<int>{127});
    }
    // Stopped children are reaped by the event loop, their process objects with them.
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), before, ChildProcess::stopGraceMilliseconds + 5000);
}

void ChildProcessTest::stopEndsTheWholeGroup_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<bool>("ignoresTerm");
    QTest::newRow("stop") << false << false;
    QTest::newRow("stream discarded") << true << false;
    QTest::newRow("grandchild ignoring SIGTERM is killed") << false << true;
}

void ChildProcessTest::stopEndsTheWholeGroup()
{
    QFETCH(bool, destroy);
    QFETCH(bool, ignoresTerm);
    QTemporaryDir dir;
    // The shell starts a grandchild in the background and reports its pid.
    const QString command = ignoresTerm ? QStringLiteral("sh -c 'trap \"\" TERM; exec sleep 60' & echo $!; wait")
                                        : QStringLiteral("sleep 60 & echo $!; wait");
    auto child = FastlaneRunner::runShell(command, dir.path());
    Events events;
    events.follow(*child);
    QTRY_COMPARE(events.lines.size(), 1);
    // Both pids are noted now because the discarding case leaves no child object to ask later.
    const qint64 shell = child->processId();
    // In the stubborn case a separate sh sets the trap and then becomes the sleep by exec. That
    // keeps its pid and the ignored signal, so the printed pid is that of the process to be
    // killed.
    const qint64 grandchild = events.lines.first().toLongLong();
    QVERIFY(shell > 0 && grandchild > 0);
    QVERIFY(test::isAlive(shell) && test::isAlive(grandchild));

    if (destroy)
        child.reset();
    else
        child->stop();
    // A group that heeds SIGTERM has to be gone within two seconds. Only the grandchild ignoring
    // it may use up the grace period, after which it has to be killed.
    if (!ignoresTerm)
        QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), ChildProcess::stopGraceMilliseconds + 3000);
    QTRY_VERIFY(!test::isAlive(shell));
    QVERIFY(events.codes.isEmpty()); // the consumer that stopped sees no end
}

void ChildProcessTest::quitEndsStoppedChildrenWithoutAnEventLoop_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stopped") << false;
    QTest::newRow("stream discarded") << true;
}

void ChildProcessTest::quitEndsStoppedChildrenWithoutAnEventLoop()
{
    QFETCH(bool, destroy);
    QTemporaryDir dir;
    // The shell and its grandchild both ignore SIGTERM.
    auto child = FastlaneRunner::runShell(QStringLiteral("trap '' TERM; sleep 60 & echo $!; wait"), dir.path());
    Events events;
    events.follow(*child);
    QTRY_COMPARE(events.lines.size(), 1);
    const qint64 shell = child->processId();
    const qint64 grandchild = events.lines.first().toLongLong();
    QVERIFY(test::isAlive(shell) && test::isAlive(grandchild));

    if (destroy)
        child.reset();
    else
        child->stop();
    // From here on no event loop runs, as after the application's last one has ended.
    QVERIFY(test::isAlive(shell) && test::isAlive(grandchild));
    QElapsedTimer quit;
    quit.start();
    ChildProcess::endStoppedChildren();
    // Ending the children at quit must kill those still there instead of granting them the rest of
    // their grace period.
    QVERIFY2(quit.elapsed() < ChildProcess::stopGraceMilliseconds, "the quit waited the whole grace period");
    QVERIFY(!test::isAlive(shell)); // reaped
    // The grandchild got its kill too; it dies a moment later, still with no event loop.
    QDeadlineTimer gone(2000);
    // The grandchild is not this process's own child and cannot be waited for here, so its end is
    // polled. The pause is a plain sleep because QTest::qWait would run an event loop and spoil
    // the condition under test.
    while (test::isAlive(grandchild) && !gone.hasExpired())
        QThread::msleep(10);
    QVERIFY(!test::isAlive(grandchild));
    QVERIFY(events.codes.isEmpty());
}

QTEST_MAIN(ChildProcessTest)
#include "tst_childprocess.moc"
