/*
 * Follows records of tool runs from files in a folder to runs in the run center. Records are
 * written through RunStatusChannel, the watcher reads the folder after a short pause and hands
 * over the list, and the importer creates or updates one run per record id. Some tests call
 * update() or apply() directly to check the mapping without files; others go the whole way and
 * poll for the result. Dismissing a mirrored run deletes its record, and a run whose writing
 * process is gone must show as ended although its record says otherwise. Every test has a folder
 * of its own, set through the environment in init().
 */
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusRow.h"
#include "app/runs/RunStatusImporter.h"
#include "app/runs/RunStatusWatcher.h"
#include "core/RunStatusChannel.h"
#include "core/UserDefaults.h"
#include "core/support/ProcessStart.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <unistd.h>

using namespace tsn;

namespace {

// A record as the tool writes it while a screenshot run goes on.
RunStatusRecord toolRecord(const QString &project = QStringLiteral("Alpha"))
{
    RunStatusRecord r;
    // A new id on every call: two records with the same title and project still count as two runs.
    r.id = QUuid::createUuid();
    r.title = QStringLiteral("Screenshots");
    r.project = project;
    r.summary = QStringLiteral("startet…");
    r.fraction = 0;
    r.running = true;
    // Written by a process that lives: this one.
    r.pid = qint32(::getpid());
    // The process id alone could later belong to some other process; together with the start time
    // it names this one.
    r.processStart = ProcessStart::of(::getpid());
    r.startedAt = QDateTime::currentDateTimeUtc();
    r.updatedAt = r.startedAt;
    return r;
}

// A process of its own that the test ends when it likes, as a stand-in for the tool.
struct StandIn {
    QProcess process;
    // Stays 0 if the process could not be started, which the tests check before they rely on it.
    // The value is a copy, because QProcess no longer reports the id once the process has ended.
    qint32 pid = 0;
    std::optional<QString> start;

    StandIn()
    {
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        if (process.waitForStarted()) {
            pid = qint32(process.processId());
            start = ProcessStart::of(pid);
        }
    }
    // Killed and reaped: its id belongs to no process now.
    void end()
    {
        process.kill();
        // Waiting matters as much as the kill: a child that has not been reaped still occupies its
        // process id and could pass for alive.
        process.waitForFinished();
    }
};

// Gives the first run with this title in the center's order, or null if there is none. Titles need
// not be unique, so callers must make sure just one run can match.
LaneRunModel *runTitled(const RunCenter &center, const QString &title)
{
    for (LaneRunModel *run : center.runs()) {
        if (run->title() == title)
            return run;
    }
    return nullptr;
}

} // namespace

class RunStatusImporterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void runTitle_data();
    void runTitle();
    void updateFollowsTheRecord();
    void applyMakesOneRunPerRecord();
    void dismissDeletesOnlyItsOwnRecord();
    void startOnceCleansStaleRecords();
    void runCenterReleasedMakesNothing();
    void recordsFromTheToolShowLive();
    void runWhoseWriterIsGoneShowsAsEnded_data();
    void runWhoseWriterIsGoneShowsAsEnded();
    void runEndsOnceItsWriterDies();
    void burstOfWritesGivesOneRead();
    void unwatchableFolderIsNeverRead();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<RunCenter> m_center;
};

void RunStatusImporterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Points RunStatusChannel at a folder below the new temporary one, so it must be set before a
    // test writes or reads records. The folder "runs" is not created here.
    qputenv("TESSARIN_RUNS_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("runs"))));
    m_defaults = UserDefaults::inMemory();
    m_center = std::make_unique<RunCenter>(*m_defaults);
}

void RunStatusImporterTest::runTitle_data()
{
    QTest::addColumn<QString>("project"); // null: absent
    QTest::addColumn<QString>("title");
    QTest::newRow("with project") << "Alpha" << "Screenshots · Alpha";
    QTest::newRow("empty project") << "" << "Screenshots";
    QTest::newRow("no project") << QString() << "Screenshots";
}

void RunStatusImporterTest::runTitle()
{
    QFETCH(QString, project);
    QFETCH(QString, title);
    RunStatusRecord record = toolRecord();
    // A null string in the table becomes an absent project, while an empty one stays a project
    // that is present but empty. Both must give the bare title without the separator.
    record.project = project.isNull() ? std::nullopt : std::optional(project);
    QCOMPARE(RunStatusImporter::runTitle(record), title);
}

// Works on one run with no center and no files, applying one changed record after another to show
// which fields are replaced and which stay.
void RunStatusImporterTest::updateFollowsTheRecord()
{
    auto run = LaneRunModel::external(QStringLiteral("Screenshots · Alpha"));
    RunStatusRecord record = toolRecord();
    record.fraction = 0.4;
    record.summary = QStringLiteral("iPhone 6.9\" · de-DE");
    record.recentLines = {QStringLiteral("Test Case started"), QStringLiteral("SHOT-DONE de-DE")};
    RunStatusImporter::update(*run, record);
    QCOMPARE(run->progress().manualFraction, std::optional(0.4));
    QCOMPARE(run->progress().summary(), std::optional(record.summary));
    QCOMPARE(run->progress().recentLines, record.recentLines);
    QVERIFY(run->isRunning());

    // A value missing from the record clears the one set before; 0.4 and the old summary must not
    // linger.
    record.summary.clear();
    record.fraction.reset();
    RunStatusImporter::update(*run, record);
    QVERIFY(!run->progress().manualSummary);
    QVERIFY(!run->progress().manualFraction);

    // The end comes from the running flag: with it false the run is finished and takes over the
    // exit code.
    record.running = false;
    record.exitCode = 0;
    RunStatusImporter::update(*run, record);
    QVERIFY(run->progress().finished);
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(0));
    QVERIFY(!run->isRunning());

    // The same ended record again changes nothing.
    QSignalSpy progress(run.get(), &LaneRunModel::progressChanged);
    QSignalSpy running(run.get(), &LaneRunModel::runningChanged);
    RunStatusImporter::update(*run, record);
    // The folder is read again and again, so an unchanged record must not make the views update.
    // Adding both counts checks the two signals in one go.
    QCOMPARE(progress.count() + running.count(), 0);

    // Running again: shown as running, the end kept.
    record.running = true;
    RunStatusImporter::update(*run, record);
    QVERIFY(run->isRunning());
    QVERIFY(run->progress().finished);
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(0));

    // An end without an exit code.
    auto other = LaneRunModel::external(QStringLiteral("Screenshots"));
    record.running = false;
    // Without a code the run still ends, but the exit code stays unset instead of turning into 0,
    // which would read as success.
    record.exitCode.reset();
    RunStatusImporter::update(*other, record);
    QVERIFY(other->progress().finished);
    QVERIFY(!other->progress().exitCode);
    QVERIFY(!other->isRunning());
}

// Hands the lists to apply() directly and writes no files, so the result does not depend on the
// watcher's timing.
void RunStatusImporterTest::applyMakesOneRunPerRecord()
{
    RunStatusImporter importer;
    importer.start(*m_center);
    RunStatusRecord alpha = toolRecord(QStringLiteral("Alpha"));
    // The project is present here but holds a null string, which must give the same bare title as
    // an empty one.
    RunStatusRecord bare = toolRecord(QString());
    importer.apply({alpha, bare});
    QCOMPARE(m_center->runs().size(), 2);
    // Runs are added in the order of the records, so index 0 is Alpha.
    LaneRunModel *alphaRun = m_center->runs().at(0);
    QCOMPARE(alphaRun->title(), QStringLiteral("Screenshots · Alpha"));
    QCOMPARE(m_center->runs().at(1)->title(), QStringLiteral("Screenshots"));
    QVERIFY(alphaRun->isExternal());
    QCOMPARE(alphaRun->displayCommand(), QStringLiteral("tessarin (CLI)"));

    // A known id updates its run; a later project change does not rename it. A record
    // missing from a list leaves its run as it was.
    alpha.project = QStringLiteral("Beta");
    alpha.summary = QStringLiteral("iPad");
    importer.apply({alpha});
    QCOMPARE(m_center->runs().size(), 2);
    QCOMPARE(alphaRun->title(), QStringLiteral("Screenshots · Alpha"));
    QCOMPARE(alphaRun->progress().summary(), std::optional<QString>(QStringLiteral("iPad")));
    QCOMPARE(m_center->runs().at(1)->progress().summary(), std::optional<QString>(QStringLiteral("startet…")));
}

// Writes the records as files and also applies them directly, so there are files whose deletion
// can be checked without waiting for the watcher.
void RunStatusImporterTest::dismissDeletesOnlyItsOwnRecord()
{
    RunStatusImporter importer;
    importer.start(*m_center);
    const RunStatusRecord alpha = toolRecord(QStringLiteral("Alpha"));
    const RunStatusRecord beta = toolRecord(QStringLiteral("Beta"));
    RunStatusChannel::write(alpha);
    RunStatusChannel::write(beta);
    importer.apply({alpha, beta});
    // Has the same title as Alpha's run but did not come from a record. Dismissing it must leave
    // Alpha's file alone, which shows that records are not matched by title.
    LaneRunModel *stranger = m_center->addExternal(LaneRunModel::external(QStringLiteral("Screenshots · Alpha")));

    m_center->dismiss(stranger);
    QVERIFY(QFileInfo::exists(RunStatusChannel::url(alpha.id)));
    m_center->dismiss(runTitled(*m_center, QStringLiteral("Screenshots · Alpha")));
    QVERIFY(!QFileInfo::exists(RunStatusChannel::url(alpha.id)));
    QVERIFY(QFileInfo::exists(RunStatusChannel::url(beta.id)));
    QCOMPARE(m_center->runs().size(), 1);

    // The record written again (the tool still runs) shows as a new run.
    importer.apply({alpha, beta});
    // Beta still has its run and is only updated; Alpha's was dismissed, so the same id is taken
    // as new and the count goes from 1 back to 2.
    QCOMPARE(m_center->runs().size(), 2);
    QVERIFY(runTitled(*m_center, QStringLiteral("Screenshots · Alpha")));
}

void RunStatusImporterTest::startOnceCleansStaleRecords()
{
    RunStatusRecord recent = toolRecord(QStringLiteral("Recent"));
    // Ten minutes old and kept, against twenty minutes for the stale one, which is deleted. The
    // age limit lies between the two.
    recent.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    RunStatusRecord stale = toolRecord(QStringLiteral("Stale"));
    stale.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-1200);
    RunStatusChannel::write(recent);
    RunStatusChannel::write(stale);

    RunStatusImporter importer;
    importer.start(*m_center);
    QVERIFY(importer.isStarted());
    // The first read comes through the watcher, so the run appears a little after start() returns.
    QTRY_COMPARE(m_center->runs().size(), 1);
    QCOMPARE(m_center->runs().first()->title(), QStringLiteral("Screenshots · Recent"));
    QVERIFY(!QFileInfo::exists(RunStatusChannel::url(stale.id)));

    // A second start, even with another run center, does nothing.
    RunCenter other(*m_defaults);
    importer.start(other);
    // The other center has no dismiss handler, so the second start did not attach to it. The
    // record written next must still reach the first center.
    QVERIFY(!other.onDismissExternal());
    RunStatusChannel::write(toolRecord(QStringLiteral("Neu")));
    QTRY_COMPARE(m_center->runs().size(), 2);
    QVERIFY(other.runs().isEmpty());
}

void RunStatusImporterTest::runCenterReleasedMakesNothing()
{
    RunStatusImporter importer;
    importer.start(*m_center);
    const RunStatusRecord before = toolRecord();
    importer.apply({before});
    QVERIFY(importer.run(before.id));
    // The importer outlives the center here, so it must not hold on to the center or to the runs
    // that went with it.
    m_center.reset();
    // The mirrored run went with its center, and new records make no run.
    QVERIFY(!importer.run(before.id));
    const RunStatusRecord after = toolRecord(QStringLiteral("Beta"));
    importer.apply({before, after});
    QVERIFY(!importer.run(before.id));
    QVERIFY(!importer.run(after.id));
    // The watcher still reads the folder; what it reads makes nothing either, and the
    // record stays for the tool.
    RunStatusChannel::write(after);
    // There is no event to wait for when nothing is meant to happen, so the test waits past the
    // watcher's pause before it looks.
    QTest::qWait(RunStatusWatcher::debounceMilliseconds + 200);
    QVERIFY(!importer.run(after.id));
    QVERIFY(QFileInfo::exists(RunStatusChannel::url(after.id)));
}

void RunStatusImporterTest::recordsFromTheToolShowLive()
{
    RunStatusImporter importer;
    importer.start(*m_center);
    // Starting the importer creates the folder if needed; init() only chose its path.
    QVERIFY(QFileInfo(RunStatusChannel::directory()).isDir());

    // The tool's run: created, progressing, ended.
    RunStatusRecord record = toolRecord();
    RunStatusChannel::write(record);
    QTRY_COMPARE(m_center->runs().size(), 1);
    LaneRunModel *run = m_center->runs().first();
    QCOMPARE(run->title(), QStringLiteral("Screenshots · Alpha"));
    QVERIFY(run->isRunning());

    record.summary = QStringLiteral("iPhone 6.9\" · de-DE");
    record.fraction = 0.5;
    record.recentLines = {QStringLiteral("Test Suite 'ScreenshotTests' started")};
    RunStatusChannel::write(record);
    // Polls for one field and compares the others directly, because a single update brings them
    // all from the same record.
    QTRY_COMPARE(run->progress().manualFraction, std::optional(0.5));
    QCOMPARE(run->progress().recentLines, record.recentLines);
    QCOMPARE(run->progress().summary(), std::optional(record.summary));

    // The same id is written again with its end, so the run already in the list changes instead of
    // a second one appearing.
    record.running = false;
    record.exitCode = 1;
    RunStatusChannel::write(record);
    QTRY_VERIFY(!run->isRunning());
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(1));

    // Dismissing deletes the record; the tool writing again brings a new run.
    m_center->dismiss(run);
    QVERIFY(!QFileInfo::exists(RunStatusChannel::url(record.id)));
    QVERIFY(m_center->runs().isEmpty());
    RunStatusChannel::write(record);
    QTRY_COMPARE(m_center->runs().size(), 1);
    // A record deleted by hand leaves its run in the list.
    RunStatusChannel::remove(record.id);
    QTest::qWait(RunStatusWatcher::debounceMilliseconds + 200);
    QCOMPARE(m_center->runs().size(), 1);
}

// Covers a writer that lives, one that died and an id that now belongs to another process, and the
// first two again without a start time, where the process id is all there is to go by.
void RunStatusImporterTest::runWhoseWriterIsGoneShowsAsEnded_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("withStart"); // false: a record of an older tool
    QTest::addColumn<bool>("running");
    QTest::newRow("writer lives") << "live" << true << true;
    QTest::newRow("writer died") << "dead" << true << false;
    QTest::newRow("id taken by another process") << "reused" << true << false;
    QTest::newRow("older record, writer lives") << "live" << false << true;
    QTest::newRow("older record, writer died") << "dead" << false << false;
}

void RunStatusImporterTest::runWhoseWriterIsGoneShowsAsEnded()
{
    QFETCH(QString, writer);
    QFETCH(bool, withStart);
    QFETCH(bool, running);
    StandIn tool;
    QVERIFY(tool.pid > 0 && tool.start);
    RunStatusRecord record = toolRecord();
    record.pid = tool.pid;
    record.processStart = tool.start;
    // The process is ended only after its id and start time have gone into the record, as with a
    // tool that dies after its last write.
    if (writer == QLatin1String("dead"))
        tool.end();
    else if (writer == QLatin1String("reused"))
        record.processStart = *tool.start + QStringLiteral("0"); // the id is alive, but started at another time
    // Comes last so that it also removes a start time set above.
    if (!withStart)
        record.processStart.reset();

    // Checks the decision on its own first, then its effect on a run made from the same record. A
    // dead writer leaves the run finished without an exit code, which the status text shows as
    // "abgebrochen".
    QCOMPARE(RunStatusImporter::writerLives(record), running);
    RunStatusImporter importer;
    importer.start(*m_center);
    importer.apply({record});
    LaneRunModel *run = importer.run(record.id);
    QVERIFY(run);
    QCOMPARE(run->isRunning(), running);
    QCOMPARE(run->progress().finished, !running);
    QCOMPARE(run->progress().exitCode, std::nullopt);
    QCOMPARE(RunStatusRow::statusText(*run), running ? QStringLiteral("startet…") : QStringLiteral("abgebrochen"));
}

void RunStatusImporterTest::runEndsOnceItsWriterDies()
{
    // The tool is killed: its record still says it runs, and nothing writes it again.
    StandIn tool;
    QVERIFY(tool.pid > 0 && tool.start);
    RunStatusRecord record = toolRecord();
    record.pid = tool.pid;
    record.processStart = tool.start;
    record.summary = QStringLiteral("Slot 1/2 · 2/2 Sprachen");
    // Written before the importer starts, so the first read already finds it.
    RunStatusChannel::write(record);
    RunStatusImporter importer;
    importer.start(*m_center);
    QTRY_VERIFY(importer.run(record.id));
    LaneRunModel *run = importer.run(record.id);
    QVERIFY(run->isRunning());

    tool.end();
    // No file changes when the process dies, so the importer has to notice it through its own
    // regular check. Three intervals leave room for a check that has just passed and for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), 3 * RunStatusImporter::liveCheckMilliseconds);
    QCOMPARE(RunStatusRow::statusText(*run), QStringLiteral("abgebrochen"));
    QCOMPARE(run->progress().exitCode, std::nullopt);
    // Read again, the record still says it runs: the run stays ended.
    RunStatusChannel::write(record);
    QTest::qWait(RunStatusWatcher::debounceMilliseconds + 200);
    QVERIFY(!run->isRunning());
}

void RunStatusImporterTest::burstOfWritesGivesOneRead()
{
    RunStatusChannel::ensureDirectory();
    RunStatusWatcher watcher(RunStatusChannel::directory());
    QSignalSpy reads(&watcher, &RunStatusWatcher::recordsRead);
    QVERIFY(watcher.start());
    // The first read must be over before the writes begin; otherwise it could pick up some of the
    // new records and the counts below would no longer hold.
    QTRY_COMPARE(reads.count(), 1); // the immediate read
    QVERIFY(reads.first().first().value<QList<RunStatusRecord>>().isEmpty());

    // Each record has its own id and so its own file: five changes in the folder in quick
    // succession, which must lead to a single read with all five.
    for (int i = 0; i < 5; ++i)
        RunStatusChannel::write(toolRecord(QString::number(i)));
    QTRY_COMPARE(reads.count(), 2);
    QCOMPARE(reads.last().first().value<QList<RunStatusRecord>>().size(), 5);
    // Waits for two more pauses, so that a late extra read would still be counted.
    QTest::qWait(RunStatusWatcher::debounceMilliseconds * 2);
    QCOMPARE(reads.count(), 2);
}

// The folder is never created, so start() must report failure, and not even the immediate read may
// follow.
void RunStatusImporterTest::unwatchableFolderIsNeverRead()
{
    RunStatusWatcher watcher(m_dir->filePath(QStringLiteral("missing")));
    QSignalSpy reads(&watcher, &RunStatusWatcher::recordsRead);
    QVERIFY(!watcher.start());
    QTest::qWait(100);
    QCOMPARE(reads.count(), 0);
}

// A test without windows: of the row class only the static statusText() is used, so no widget is
// created and an application object without a GUI is enough.
QTEST_GUILESS_MAIN(RunStatusImporterTest)
#include "tst_runstatusimporter.moc"
