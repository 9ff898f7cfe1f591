/*
 * Runs real child processes through a RunCenter to check that it remembers a build step count per
 * run title and that dismissed runs leave its list. A count goes into UserDefaults when a run ends
 * and comes back as the expectation of the next run with that title. Every test gets a new center
 * on empty in-memory defaults, so no count carries over. Output and exits arrive through the event
 * loop, which is why the tests wait for them with QTRY macros before they compare.
 */
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "core/UserDefaults.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QSignalSpy>

using namespace tsn;

class RunCenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void buildStepsRememberedPerTitle();
    void storedCountsBelowOneAreNoExpectation_data();
    void storedCountsBelowOneAreNoExpectation();
    void dismissRunningRunStopsAndRemovesIt();
    void dismissExternalRun();

private:
    LaneRunModel *startShell(const QString &title, const QString &command);

    // Destroyed in reverse order: the center first, then the defaults it refers to, then the
    // folder its runs work in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<RunCenter> m_center;
};

// Children look up their programs in PATH, so the stubs must be in front before the first run
// starts.
void RunCenterTest::initTestCase() { test::prependToPath(test::stubsDir()); }

void RunCenterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = UserDefaults::inMemory();
    m_center = std::make_unique<RunCenter>(*m_defaults);
}

LaneRunModel *RunCenterTest::startShell(const QString &title, const QString &command)
{
    return m_center->start(LaneRunModel::shell(title, command, m_dir->path()));
}

void RunCenterTest::buildStepsRememberedPerTitle()
{
    const QString title = QStringLiteral("Lane build");
    // The key is the prefix plus the title as it stands, spaces included.
    const QString key = QStringLiteral("buildSteps.Lane build");
    auto first = LaneRunModel::fastlane(title, {QStringLiteral("build")}, m_dir->path(),
                                        {{QStringLiteral("TSN_STUB_FASTLANE_STEPS"), QStringLiteral("118")}});
    // The caller's own callback still runs, after the count has been stored.
    std::optional<qint64> storedWhenCalled;
    // Reads the defaults at the moment of the call: a callback that ran before the storing would
    // find no value.
    first->setOnFinish([&](int) { storedWhenCalled = m_defaults->optionalInteger(key); });
    QSignalSpy runsChanged(m_center.get(), &RunCenter::runsChanged);
    LaneRunModel *run = m_center->start(std::move(first));
    QCOMPARE(runsChanged.count(), 1);
    QCOMPARE(m_center->runs(), QList{run});
    QVERIFY(run->isRunning());
    // Nothing is stored for the title yet, so the first run has no expectation.
    QVERIFY(!run->progress().expectedBuildSteps);
    QTRY_VERIFY(run->progress().finished);
    // The stub is asked for 118 steps, but the run counts 120; the counted number is the one
    // stored.
    QCOMPARE(run->progress().buildSteps, 120);
    QCOMPARE(storedWhenCalled, std::optional<qint64>(120));

    // A failed run of the title leaves the count; its summary uses it.
    LaneRunModel *failed = startShell(title, QStringLiteral("for i in $(seq 80); do echo \"CompileC f$i.o\"; done; exit 1"));
    // The expectation is there as soon as the run has started, before its 80 lines are counted.
    QCOMPARE(failed->progress().expectedBuildSteps, std::optional(120));
    QTRY_VERIFY(failed->progress().finished);
    QCOMPARE(failed->progress().summary(), std::optional<QString>(QStringLiteral("80 / ~120 Schritte")));
    // Still 120, not the 80 steps the failed run reached.
    QCOMPARE(m_defaults->integer(key), 120);

    // A successful run without build steps stores nothing, nor does a cancelled one.
    LaneRunModel *quiet = startShell(title, QStringLiteral("echo fertig"));
    QTRY_VERIFY(quiet->progress().finished);
    LaneRunModel *cancelled = startShell(title, QStringLiteral("echo CompileC a.o; sleep 30"));
    // Cancelling waits for the counted step; otherwise the run could have had no steps and the
    // check below would prove nothing about cancelling.
    QTRY_COMPARE(cancelled->progress().buildSteps, 1);
    cancelled->cancel();
    QCOMPARE(m_defaults->integer(key), 120);

    // Titles are kept apart, character for character.
    LaneRunModel *other = startShell(QStringLiteral("Lane Build"), QStringLiteral("echo Ld app; echo Ld app"));
    QTRY_VERIFY(other->progress().finished);
    // The two Ld lines count as two steps, under a key that differs from the first only in its
    // capital B.
    QCOMPARE(m_defaults->integer(QStringLiteral("buildSteps.Lane Build")), 2);
    QCOMPARE(m_defaults->integer(key), 120);
    // Ended, failed and cancelled runs all stay listed until they are dismissed.
    QCOMPARE(m_center->runs().size(), 5);
}

void RunCenterTest::storedCountsBelowOneAreNoExpectation_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<int>("expected"); // 0: none
    QTest::newRow("zero") << QJsonValue(0) << 0;
    QTest::newRow("negative") << QJsonValue(-4) << 0;
    // Text that looks like a number is not converted.
    QTest::newRow("not a number") << QJsonValue(QStringLiteral("120")) << 0;
    QTest::newRow("one") << QJsonValue(1) << 1;
}

void RunCenterTest::storedCountsBelowOneAreNoExpectation()
{
    QFETCH(QJsonValue, stored);
    QFETCH(int, expected);
    // Stored before the start, since the expectation is compared right after it.
    m_defaults->setValue(QStringLiteral("buildSteps.Script: build.sh"), stored);
    LaneRunModel *run = startShell(QStringLiteral("Script: build.sh"), QStringLiteral("true"));
    QCOMPARE(run->progress().expectedBuildSteps, expected ? std::optional(expected) : std::nullopt);
    QTRY_VERIFY(run->progress().finished);
}

void RunCenterTest::dismissRunningRunStopsAndRemovesIt()
{
    LaneRunModel *keep = startShell(QStringLiteral("bleibt"), QStringLiteral("true"));
    // With exec, sleep takes over the shell's process, so the printed id is that of the process
    // which has to end.
    QPointer<LaneRunModel> run = startShell(QStringLiteral("läuft"), QStringLiteral("echo $$; exec sleep 30"));
    QTRY_COMPARE(run->progress().recentLines.size(), 1);
    const qint64 pid = run->progress().recentLines.first().toLongLong();
    QVERIFY(test::isAlive(pid));
    m_center->setOpenLogRunID(run->id());
    QSignalSpy logChanged(m_center.get(), &RunCenter::openLogRunIDChanged);
    m_center->setOpenLogRunID(run->id()); // the same value again notifies nobody
    QCOMPARE(logChanged.count(), 0);
    QCOMPARE(m_center->openLogRun(), run.data());

    m_center->dismiss(run);
    QCOMPARE(m_center->runs(), QList{keep});
    QVERIFY(m_center->openLogRunID().isNull());
    QVERIFY(!m_center->openLogRun());
    QCOMPARE(logChanged.count(), 1);
    QTRY_VERIFY(!run); // deleted from the event loop
    // The wait is at most five seconds by default, well under the 30 of sleep, so the process
    // cannot pass by ending on its own.
    QTRY_VERIFY(!test::isAlive(pid));
}

void RunCenterTest::dismissExternalRun()
{
    QList<LaneRunModel *> dismissed;
    m_center->setOnDismissExternal([&](LaneRunModel &run) {
        dismissed.append(&run);
        QVERIFY(m_center->runs().contains(&run)); // called before the run leaves the list
    });
    LaneRunModel *external = m_center->addExternal(LaneRunModel::external(QStringLiteral("Screenshots · Alpha")));
    QVERIFY(external->isRunning());
    QVERIFY(!m_defaults->contains(QStringLiteral("buildSteps.Screenshots · Alpha")));
    LaneRunModel *own = startShell(QStringLiteral("eigen"), QStringLiteral("true"));
    QTRY_VERIFY(own->progress().finished);

    // Only external runs are reported to the callback; this one was started by the center.
    m_center->dismiss(own);
    QVERIFY(dismissed.isEmpty());
    m_center->dismiss(external);
    // Compares addresses only, as the dismissed run may not be used any more.
    QCOMPARE(dismissed, QList{external});
    QVERIFY(m_center->runs().isEmpty());
}

QTEST_GUILESS_MAIN(RunCenterTest)
#include "tst_runcenter.moc"
