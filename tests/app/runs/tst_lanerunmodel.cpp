/*
 * Drives LaneRunModel through its four kinds of run: fastlane, shell command, operation and
 * external. Fastlane and shell runs start real processes, with a stub found first on the search
 * path in place of fastlane; their output is folded into the progress until the exit code arrives.
 * An operation returns a future instead, and a promise held by the test decides when it ends.
 * Cancelling is where the kinds part: a stopped child leaves no exit code behind, while a
 * cancelled operation still records the one its future delivers.
 */
#include "app/runs/LaneRunModel.h"
#include "core/support/Files.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QTemporaryDir>
#include <QSignalSpy>

using namespace tsn;

namespace {

// Exit codes passed to a run's onFinish.
std::shared_ptr<QList<int>> recordFinishes(LaneRunModel &run)
{
    // The handler and the test share the list, so it stays valid whichever of the two goes first.
    auto codes = std::make_shared<QList<int>>();
    run.setOnFinish([codes](int code) { codes->append(code); });
    return codes;
}

} // namespace

class LaneRunModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void fastlaneRunThroughItsOutput();
    void fastOutputIsFoldedWholeAndPassedOnAtABoundedRate();
    void exitCodes_data();
    void exitCodes();
    void fastlaneMissingIsALaunchFailure();
    void startOnlyOnce();
    void cancelStopsTheChild();
    void operationRun();
    void operationCancelledStillRecordsItsCode();
    void displayCommand_data();
    void displayCommand();

private:
    // Replaced before each test, which also removes the folder of the test before. It serves as
    // working folder and takes the files the runs write.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Once for the whole program: runs that set no PATH of their own inherit the changed one and find
// the stub.
void LaneRunModelTest::initTestCase() { test::prependToPath(test::stubsDir()); }

void LaneRunModelTest::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void LaneRunModelTest::fastlaneRunThroughItsOutput()
{
    const QString log = m_dir->filePath(QStringLiteral("fastlane.log"));
    auto run = LaneRunModel::fastlane(QStringLiteral("Lane build"), {QStringLiteral("build")}, m_dir->path(),
                                      {{QStringLiteral("FASTLANE_DISABLE_COLORS"), QStringLiteral("0")},
                                       {QStringLiteral("TSN_STUB_FASTLANE_LOG"), log},
                                       {QStringLiteral("TSN_STUB_FASTLANE_STEPS"), QStringLiteral("5")}});
    // The handler and the spy are in place before start(), so no change can be missed.
    const auto codes = recordFinishes(*run);
    QSignalSpy running(run.get(), &LaneRunModel::runningChanged);
    run->start();
    QVERIFY(run->isRunning());
    QTRY_VERIFY(!run->isRunning());

    QCOMPARE(*codes, QList<int>{0});
    // One change when the run starts and one when it ends.
    QCOMPARE(running.count(), 2);
    const LaneRunProgress &p = run->progress();
    QVERIFY(p.finished);
    QCOMPARE(p.exitCode, std::optional<qint32>(0));
    QCOMPARE(p.buildSteps, 7); // five CompileC, Ld, CodeSign
    QCOMPARE(p.manualFraction, std::optional(0.75));
    QVERIFY(!p.manualSummary); // set, then cleared by the lane
    QCOMPARE(p.recentLines.last(), QStringLiteral("[14:02:55]: fastlane.tools finished successfully 🎉"));
    for (const QString &line : p.recentLines)
        QVERIFY2(!line.startsWith(QLatin1String("TSN_")), qPrintable(line));

    // The stub writes down its arguments, environment and folder, which shows what the child
    // really got and not just what the model was given.
    const QString seen = QString::fromUtf8(readFile(log).value_or(QByteArray()));
    QVERIFY2(seen.contains(QStringLiteral("args: build\n")), qPrintable(seen));
    QVERIFY(seen.contains(QStringLiteral("FASTLANE_SKIP_UPDATE_CHECK=1\n")));
    // The caller passed 0 for this variable, but the child saw 1: the model's own setting wins
    // over the one handed in.
    QVERIFY(seen.contains(QStringLiteral("FASTLANE_DISABLE_COLORS=1\n")));
    // The canonical path, since the temporary folder may be reached through a symbolic link.
    QVERIFY(seen.contains(QStringLiteral("pwd=") + QDir(m_dir->path()).canonicalPath()));
}

void LaneRunModelTest::fastOutputIsFoldedWholeAndPassedOnAtABoundedRate()
{
    // About 1.6 MB at once: many reads of the pipe, every line counted, a few changes told.
    auto run = LaneRunModel::shell(QStringLiteral("Viel Ausgabe"),
                                   QStringLiteral("yes 'CompileC a.o' | head -n 100000; seq 1 1000"), m_dir->path());
    QSignalSpy changes(run.get(), &LaneRunModel::progressChanged);
    QElapsedTimer clock;
    clock.start();
    run->start();
    QTRY_VERIFY(run->progress().finished);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(0));
    // Throttling may only merge the change signals. Each line still counts, including those the
    // log has long dropped.
    QCOMPARE(run->progress().buildSteps, 100000);
    QCOMPARE(run->progress().recentLines.size(), LaneRunProgress::maxRecentLines);
    // The 1000 numbers come last and the log keeps 400 lines, so it begins at 1000 - 400 + 1 =
    // 601.
    QCOMPARE(run->progress().recentLines.first(), QStringLiteral("601"));
    QCOMPARE(run->progress().recentLines.last(), QStringLiteral("1000"));
    // At once, then at most once per interval, and once more for the end.
    QVERIFY2(changes.count() <= elapsed / ChangeThrottle::intervalMilliseconds + 3,
             qPrintable(QStringLiteral("%1 changes in %2 ms").arg(changes.count()).arg(elapsed)));
}

void LaneRunModelTest::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("failed build") << QStringList{"fail"} << 3
                                  << "[!] Error building the application - see the log above";
    // The stub gets the exit code 3 in this row too, but a lane it does not know ends with 1
    // before that matters.
    QTest::newRow("unknown lane") << QStringList{"nope"} << 1
                                  << "[!] Could not find lane 'nope'. Available lanes: build, screenshots, fail, wait";
}

void LaneRunModelTest::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, lastLine);
    auto run = LaneRunModel::fastlane(QStringLiteral("Lane"), arguments, m_dir->path(),
                                      {{QStringLiteral("TSN_STUB_FASTLANE_EXIT"), QStringLiteral("3")}});
    const auto codes = recordFinishes(*run);
    run->start();
    QTRY_VERIFY(run->progress().finished);
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(code));
    QCOMPARE(run->progress().recentLines.last(), lastLine);
    QVERIFY(!run->isRunning());
    // Leaves time for a late or second call of the handler; the list must hold the code exactly
    // once.
    QTest::qWait(20);
    QCOMPARE(*codes, QList<int>{code});
}

void LaneRunModelTest::fastlaneMissingIsALaunchFailure()
{
    // This PATH names only the empty test folder and takes the place of the inherited one, so the
    // stub cannot be found.
    auto run = LaneRunModel::fastlane(QStringLiteral("Lane beta"), {QStringLiteral("beta")}, m_dir->path(),
                                      {{QStringLiteral("PATH"), m_dir->path()}});
    run->start();
    QTRY_VERIFY(run->progress().finished);
    // The failure comes through the usual channels, as an exit code and one log line, so the run
    // ends like any other.
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(127));
    QCOMPARE(run->progress().recentLines,
             QStringList{"Konnte fastlane nicht starten: fastlane wurde im Suchpfad nicht gefunden"});
}

void LaneRunModelTest::startOnlyOnce()
{
    // The command appends to the file, so each additional child would leave another x in it.
    auto run = LaneRunModel::shell(QStringLiteral("Zähler"), QStringLiteral("echo x >> count"), m_dir->path());
    run->start();
    run->start();
    QTRY_VERIFY(run->progress().finished);
    run->start(); // an ended run keeps its task
    // Time for a child started by mistake to write its line.
    QTest::qWait(100);
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("count"))), std::optional<QByteArray>("x\n"));

    auto external = LaneRunModel::external(QStringLiteral("Screenshots"));
    // An external run has no task of its own. It is running from the moment it is made, and
    // start() changes nothing about that.
    QVERIFY(external->isRunning());
    external->start();
    QVERIFY(!external->hasTask());
    QVERIFY(external->isRunning());
    QCOMPARE(external->kind(), LaneRunModel::Kind::External);
}

void LaneRunModelTest::cancelStopsTheChild()
{
    auto run = LaneRunModel::fastlane(QStringLiteral("Lane wait"), {QStringLiteral("wait")}, m_dir->path());
    const auto codes = recordFinishes(*run);
    run->start();
    QTRY_VERIFY(!run->progress().recentLines.isEmpty() && run->progress().recentLines.last().startsWith(QLatin1String("pid ")));
    // The stub's line reads like pid 1234; dropping its first four characters leaves the number.
    const qint64 pid = run->progress().recentLines.last().mid(4).toLongLong();
    QVERIFY(test::isAlive(pid));

    run->cancel();
    // The model lets go of its task at once. The process itself takes a moment longer, hence the
    // QTRY for its end.
    QVERIFY(!run->isRunning());
    QVERIFY(!run->hasTask());
    QTRY_VERIFY(!test::isAlive(pid));
    // A late exit of the child would show up in this time. Neither the progress nor the handler
    // may hear of it, so a cancelled run stays without a code.
    QTest::qWait(50);
    QVERIFY(!run->progress().finished);
    QVERIFY(!run->progress().exitCode);
    QVERIFY(codes->isEmpty());
}

void LaneRunModelTest::operationRun()
{
    // QPromise can be moved but not copied. Behind a shared pointer the lambda stays copyable, and
    // the test can finish the promise from outside.
    auto promise = std::make_shared<QPromise<int>>();
    auto run = LaneRunModel::operation(QStringLiteral("Nach ASC: Demo"),
                                       QStringLiteral("App Store Connect · Screenshots hochladen"),
                                       [promise](LaneRunModel &r) {
                                           r.setManualProgress(0, QStringLiteral("Lade nach App Store Connect …"));
                                           promise->start();
                                           return promise->future();
                                       });
    const auto codes = recordFinishes(*run);
    // An operation is given no folder and reports the temporary one.
    QCOMPARE(run->workingDirectory(), QDir::tempPath());
    run->start();
    QVERIFY(run->isRunning());
    // The operation's body sets this text itself. The wait leaves open whether it runs within
    // start() or shortly after.
    QTRY_COMPARE(run->progress().summary(), std::optional<QString>(QStringLiteral("Lade nach App Store Connect …")));
    QCOMPARE(run->progress().manualFraction, std::optional(0.0));

    // A fraction without a text keeps the summary; a value that is no number is none.
    run->setManualProgress(0.5, std::nullopt);
    QCOMPARE(run->progress().manualFraction, std::optional(0.5));
    QCOMPARE(run->progress().manualSummary, std::optional<QString>(QStringLiteral("Lade nach App Store Connect …")));
    // NaN takes away the 0.5 set before, it does not just get ignored.
    run->setManualProgress(std::numeric_limits<double>::quiet_NaN(), std::nullopt);
    QVERIFY(!run->progress().manualFraction);
    // Lines added by hand fall under the same cap as a child's output: of 401, the first is
    // dropped.
    for (int i = 1; i <= 401; ++i)
        run->appendLogLine(QString::number(i));
    QCOMPARE(run->progress().recentLines.size(), 400);
    QCOMPARE(run->progress().recentLines.first(), QStringLiteral("2"));

    // The future's result serves as the exit code, and the run goes on until the future has
    // finished.
    promise->addResult(0);
    promise->finish();
    QTRY_VERIFY(!run->isRunning());
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(0));
    QCOMPARE(*codes, QList<int>{0});
}

void LaneRunModelTest::operationCancelledStillRecordsItsCode()
{
    auto promise = std::make_shared<QPromise<int>>();
    // Declared before the run because the lambda writes to it by reference. The copy made there
    // must still see the later cancel.
    CancelToken seen;
    auto run = LaneRunModel::operation(QStringLiteral("Von ASC"), QStringLiteral("Laden"),
                                       [promise, &seen](LaneRunModel &r) {
                                           seen = r.cancelToken();
                                           promise->start();
                                           return promise->future();
                                       });
    run->start();
    QTRY_VERIFY(promise->future().isStarted());
    run->cancel();
    QVERIFY(seen.isCancelled());
    // The run counts as ended right after the cancel although the future is still open. Its
    // result, 1, is recorded once the promise finishes.
    QVERIFY(!run->isRunning());
    promise->addResult(1);
    promise->finish();
    QTRY_VERIFY(run->progress().finished);
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(1));
}

void LaneRunModelTest::displayCommand_data()
{
    // The number is also the expected value of the run's Kind, checked at the end, so the rows
    // have to follow the order of that enum.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fastlane") << 0 << "fastlane upload_metadata --force";
    // A shell run shows this fixed text and not its command, so the script path passed below
    // appears nowhere.
    QTest::newRow("shell") << 1 << "Shell-Befehl";
    QTest::newRow("operation") << 2 << "App Store Connect · Screenshots hochladen";
    QTest::newRow("external") << 3 << "tessarin (CLI)";
}

void LaneRunModelTest::displayCommand()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    std::unique_ptr<LaneRunModel> run;
    switch (kind) {
    case 0:
        run = LaneRunModel::fastlane(QStringLiteral("t"), {QStringLiteral("upload_metadata"), QStringLiteral("--force")},
                                     m_dir->path());
        break;
    case 1:
        run = LaneRunModel::shell(QStringLiteral("t"), QStringLiteral("'/x/my script.sh'"), m_dir->path());
        break;
    case 2:
        // None of these runs is started, as the displayed command must be known before; the ready
        // future only completes the signature.
        run = LaneRunModel::operation(QStringLiteral("t"), QStringLiteral("App Store Connect · Screenshots hochladen"),
                                      [](LaneRunModel &) { return QtFuture::makeReadyFuture(0); });
        break;
    default:
        run = LaneRunModel::external(QStringLiteral("t"));
    }
    QCOMPARE(run->displayCommand(), expected);
    QCOMPARE(int(run->kind()), kind);
}

QTEST_GUILESS_MAIN(LaneRunModelTest)
#include "tst_lanerunmodel.moc"
