// The blocking runner: separate channels, exit status and signals, launch failures, and
// the whole process group ended at the deadline or on cancel.
#include "app/runs/BlockingProcess.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

using namespace tsn;
using namespace std::chrono_literals;

// Runs short shell commands and a stub program through BlockingProcess::run() and checks the
// Result it returns. Every test fills a Spec with program, arguments and time limit, then blocks
// in run() until the child has ended or been stopped. The outcome is told by the End value, which
// this declaration makes usable as a column type in the test data. The last test also looks at the
// process table, because a grandchild can outlive the child that run() started.
Q_DECLARE_METATYPE(tsn::BlockingProcess::End)

class BlockingProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcome_data();
    void outcome();
    void bothChannelsDrained();
    void launchFailure();
    void endsTheWholeGroup_data();
    void endsTheWholeGroup();
};

namespace {

// The 20 s limit only keeps a hanging command from blocking the test. The command is a single
// argument after -c, so the shell alone interprets its quotes and variables.
BlockingProcess::Spec shell(const QString &command)
{
    BlockingProcess::Spec spec(20s);
    spec.program = QStringLiteral("/bin/sh");
    spec.arguments = {QStringLiteral("-c"), command};
    return spec;
}

} // namespace

void BlockingProcessTest::outcome_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<BlockingProcess::End>("end");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Output alternates between the channels, yet each buffer must hold just its own text, in
    // order: "o1o2" and "e1".
    QTest::newRow("channels kept apart") << "printf o1; printf e1 >&2; printf o2" << BlockingProcess::End::Exited
                                         << 0 << QByteArray("o1o2") << QByteArray("e1");
    // A nonzero status is still a normal exit: the end stays Exited and only succeeded() turns
    // false.
    QTest::newRow("exit status") << "echo x >&2; exit 7" << BlockingProcess::End::Exited << 7 << QByteArray()
                                 << QByteArray("x\n");
    // $$ is the shell's own process id. For a crash, exitCode holds the signal number, here 9.
    QTest::newRow("killed by a signal") << "kill -9 $$" << BlockingProcess::End::Crashed << 9 << QByteArray()
                                        << QByteArray();
    // cat reaches the end of its input at once; with an open pipe or terminal as input it would
    // wait until the deadline.
    QTest::newRow("standard input is the null device") << "cat; echo done" << BlockingProcess::End::Exited << 0
                                                        << QByteArray("done\n") << QByteArray();
    // Prints only the last part of the working folder, since the temporary path before it differs
    // from run to run.
    QTest::newRow("environment added, working folder set")
        << "printf '%s %s' \"$TSN_PROBE\" \"$(basename \"$PWD\")\"" << BlockingProcess::End::Exited << 0
        << QByteArray("set work") << QByteArray();
}

void BlockingProcessTest::outcome()
{
    QFETCH(QString, command);
    QFETCH(BlockingProcess::End, end);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("work"));
    BlockingProcess::Spec spec = shell(command);
    spec.workingDirectory = dir.filePath(QStringLiteral("work"));
    spec.environment.insert(QStringLiteral("TSN_PROBE"), QStringLiteral("set"));

    const BlockingProcess::Result result = BlockingProcess::run(spec);
    QCOMPARE(result.end, end);
    QCOMPARE(result.exitCode, code);
    QCOMPARE(result.standardOutput, out);
    QCOMPARE(result.standardError, err);
    QCOMPARE(result.succeeded(), end == BlockingProcess::End::Exited && code == 0);
}

void BlockingProcessTest::bothChannelsDrained()
{
    // 1 MiB on each channel: a runner that read only one pipe would stall the child.
    for (const bool keep : {true, false}) {
        BlockingProcess::Spec spec(20s);
        spec.program = test::stubsDir() + QStringLiteral("/magick-stub");
        spec.arguments = {QStringLiteral("flood")};
        // When false, standard output is discarded but must still be read, or the child would
        // block on a full pipe. Standard error is kept either way.
        spec.keepStandardOutput = keep;
        const BlockingProcess::Result result = BlockingProcess::run(spec);
        QCOMPARE(result.end, BlockingProcess::End::Exited);
        // The stub's own exit status, expected in both passes along with the full amount of data.
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput.size(), keep ? 1 << 20 : 0);
        QCOMPARE(result.standardError.size(), 1 << 20);
    }
}

void BlockingProcessTest::launchFailure()
{
    BlockingProcess::Spec spec(20s);
    // A program that cannot be started is reported through the result, not by an exception.
    spec.program = QStringLiteral("/nonexistent/program");
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    QCOMPARE(result.end, BlockingProcess::End::FailedToStart);
    QVERIFY(!result.launchError.isEmpty());
    QVERIFY(!result.succeeded());
}

void BlockingProcessTest::endsTheWholeGroup_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("deadline") << false;
    QTest::newRow("cancel token") << true;
}

void BlockingProcessTest::endsTheWholeGroup()
{
    // Both rows share one course: the stop begins after about 700 ms, caused either by the
    // deadline or by the token. With the token the deadline is 60 s, so it cannot be what ended
    // the run.
    QFETCH(bool, cancel);
    // The stub starts a grandchild that ignores SIGTERM and waits for it.
    BlockingProcess::Spec spec(cancel ? 60s : 700ms);
    spec.program = test::stubsDir() + QStringLiteral("/magick-stub");
    spec.arguments = {QStringLiteral("hang")};
    // The grandchild ignores SIGTERM, so this wait is used up too: about 700 + 500 = 1200 ms in
    // total, well below the upper bound checked later.
    spec.stopGrace = 500ms;
    std::unique_ptr<QThread> canceller;
    if (cancel) {
        spec.cancel = CancelToken();
        // The thread gets its own copy of the token; cancelling that copy has to reach the one in
        // the spec.
        canceller.reset(QThread::create([token = *spec.cancel] {
            QThread::msleep(700);
            token.cancel();
        }));
        canceller->start();
    }

    QElapsedTimer clock;
    clock.start();
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    // A QThread must not be destroyed while it runs. Waiting comes before the checks because a
    // failing one leaves the function and destroys the thread object.
    if (canceller)
        canceller->wait();
    QCOMPARE(result.end, cancel ? BlockingProcess::End::Cancelled : BlockingProcess::End::TimedOut);
    // The lower bound is 650 rather than 700 because the cancelling thread starts its sleep
    // slightly before the clock does.
    QVERIFY2(clock.elapsed() >= 650 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The stub writes the grandchild's process id to standard error. Text that is not a number
    // gives 0, which the next check rejects.
    const qint64 grandchild = result.standardError.trimmed().toLongLong();
    QVERIFY(grandchild > 0);
    // Polls for up to 3 s, as a killed process may take a moment to disappear after run() has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(grandchild), 3000);
}

QTEST_GUILESS_MAIN(BlockingProcessTest)
#include "tst_blockingprocess.moc"
