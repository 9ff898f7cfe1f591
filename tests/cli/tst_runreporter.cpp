// The run reporter's record on disk: what is written when, with a clock the test moves.
#include "cli/RunReporter.h"
#include "core/RunStatusChannel.h"
#include "core/support/ProcessStart.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <unistd.h>

using namespace tsn;
using namespace tsn::cli;

// Drives a run reporter through its life and reads back the record file it writes, to pin which
// calls write at once and which wait. Time stands still unless a test moves it, and the reporter
// reads that clock through a callback, so the 0.2 second window between unforced writes can be
// checked to the millisecond. Before each test a new runs folder is set up and the clock reset;
// this has to happen before a reporter is made, because creating one already writes. Tests compare
// the record in memory with the one on disk to see what is still pending.
class RunReporterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void createdRecordIsOnDisk();
    void blankLinesAreDropped();
    void linesAreTrimmedAndCapped();
    void logsAreThrottledUntilTheNextWrite();
    void fractionGoesOutWithAnUnforcedFlush();
    void finishWritesPendingLines();

private:
    std::unique_ptr<RunReporter> makeReporter();
    RunStatusRecord onDisk(const RunReporter &reporter) const;
    void advance(int ms) { m_now = m_now.addMSecs(ms); }

    // Replacing the pointer in init deletes the previous test's folder with its records.
    std::unique_ptr<QTemporaryDir> m_runs;
    QDateTime m_now;
};

void RunReporterTest::init()
{
    m_runs = std::make_unique<QTemporaryDir>();
    // The variable applies to the whole process, so the reporter and the test's own reads use the
    // same folder.
    qputenv("TESSARIN_RUNS_DIR", QFile::encodeName(m_runs->path()));
    // A fixed UTC time on a whole second. Times lose their milliseconds on disk, so the creation
    // time can be compared exactly.
    m_now = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0), Qt::UTC);
}

std::unique_ptr<RunReporter> RunReporterTest::makeReporter()
{
    // The callback holds this object's pointer, not a copy of the time: a later advance is seen by
    // the reporter at its next look. The reporter must not outlive the test object.
    return std::make_unique<RunReporter>(QStringLiteral("Screenshots"), QStringLiteral("MyApp"),
                                         [this] { return m_now; });
}

RunStatusRecord RunReporterTest::onDisk(const RunReporter &reporter) const
{
    const std::optional<RunStatusRecord> record = RunStatusChannel::read(RunStatusChannel::url(reporter.record().id));
    // An unreadable record becomes a default one, so the caller's comparison fails with a message
    // instead of reading an empty optional.
    return record.value_or(RunStatusRecord{});
}

void RunReporterTest::createdRecordIsOnDisk()
{
    auto reporter = makeReporter();
    const RunStatusRecord record = onDisk(*reporter);
    QCOMPARE(record.id, reporter->record().id);
    // Two null ids would pass the comparison above.
    QVERIFY(!record.id.isNull());
    QCOMPARE(record.title, QStringLiteral("Screenshots"));
    QCOMPARE(record.project, std::optional<QString>("MyApp"));
    QCOMPARE(record.summary, QStringLiteral("startet…"));
    QCOMPARE(record.fraction, std::optional<double>(0.0));
    QVERIFY(record.running);
    QCOMPARE(record.exitCode, std::nullopt);
    QCOMPARE(record.pid, qint32(::getpid()));
    // What tells this process from a later one with the same id.
    QVERIFY(record.processStart);
    QCOMPARE(record.processStart, ProcessStart::of(::getpid()));
    QCOMPARE(record.startedAt, m_now);
    QCOMPARE(record.updatedAt, m_now);
    QVERIFY(record.recentLines.isEmpty());
    // The record is the one visible file in the folder, so writing it leaves no second file
    // behind.
    QCOMPARE(QDir(m_runs->path()).entryList(QDir::Files), QStringList{RunStatusChannel::url(record.id).section('/', -1)});
}

void RunReporterTest::blankLinesAreDropped()
{
    auto reporter = makeReporter();
    const QString file = RunStatusChannel::url(reporter->record().id);
    // With the file gone, a write of any kind would bring it back, which the last check would
    // notice.
    QVERIFY(QFile::remove(file));
    // Moves past the write window. Otherwise the window alone would hold back the write and the
    // test would prove nothing about blank lines.
    advance(1000);
    reporter->log(QStringLiteral(" \t  \t"));
    reporter->log(QString());
    QVERIFY(reporter->record().recentLines.isEmpty());
    QVERIFY(!QFile::exists(file)); // nothing was written
}

void RunReporterTest::linesAreTrimmedAndCapped()
{
    auto reporter = makeReporter();
    advance(1000);
    reporter->log(QStringLiteral("  \tSHOT-DONE de-DE\t "));
    QCOMPARE(onDisk(*reporter).recentLines, QStringList{"SHOT-DONE de-DE"});
    // Trimming takes spaces and tabs but leaves the carriage return. No time has passed since the
    // last write, so this line is looked up in memory.
    reporter->log(QStringLiteral(" error: build failed\r"));
    QCOMPARE(reporter->record().recentLines.last(), QStringLiteral("error: build failed\r"));

    // A line of any length is cut, so that 60 of them stay far below the application's
    // 1 MiB limit for a record.
    reporter->log(QString(5000, QLatin1Char('x')));
    // The limit is 2000 UTF-16 units with the ellipsis included: 1999 units of text plus one.
    QCOMPARE(reporter->record().recentLines.last(), QString(1999, QLatin1Char('x')) + QChar(0x2026));
    // The emoji takes two units, at 1998 and 1999, and the line has 2001. Cutting after 1999 would
    // leave half a character, so the whole emoji goes and 1999 units remain.
    reporter->log(QString(1998, QLatin1Char('y')) + QStringLiteral("😀z"));
    QCOMPARE(reporter->record().recentLines.last(), QString(1998, QLatin1Char('y')) + QChar(0x2026));
    // Exactly at the limit, a line is kept as it is.
    reporter->log(QString(2000, QLatin1Char('z')));
    QCOMPARE(reporter->record().recentLines.last().size(), 2000);

    // Five lines were logged above and 56 follow, 61 in all. The list holds 60, so the oldest,
    // "SHOT-DONE de-DE", drops out and the error line moves to the front.
    for (int i = 6; i <= 61; ++i)
        reporter->log(QStringLiteral("line %1").arg(i));
    reporter->finish(0);
    const QStringList lines = onDisk(*reporter).recentLines;
    QCOMPARE(lines.size(), 60);
    QCOMPARE(lines.first(), QStringLiteral("error: build failed\r"));
    QCOMPARE(lines.last(), QStringLiteral("line 61"));
}

void RunReporterTest::logsAreThrottledUntilTheNextWrite()
{
    auto reporter = makeReporter();
    advance(500);
    reporter->log(QStringLiteral("first"));   // last write 0.5 s ago: written
    advance(100);
    reporter->log(QStringLiteral("second"));  // 0.1 s after a write: kept in memory
    QCOMPARE(onDisk(*reporter).recentLines, QStringList{"first"});
    // 100 + 99 ms puts this 199 ms after the last write, one short of the window's end, so the
    // unforced flush writes nothing.
    advance(99);
    reporter->flush(false);
    QCOMPARE(onDisk(*reporter).recentLines, QStringList{"first"});
    // A new status is written at once, even inside the window, and takes the waiting line along.
    reporter->status(QStringLiteral("Slot 1/2: iphone67 – 1/2 Sprachen"));
    const RunStatusRecord written = onDisk(*reporter);
    QCOMPARE(written.recentLines, (QStringList{"first", "second"}));
    QCOMPARE(written.summary, QStringLiteral("Slot 1/2: iphone67 – 1/2 Sprachen"));
    // The clock stands 699 ms past the full second (500 + 100 + 99), and the file keeps 9:30:00.
    QCOMPARE(written.updatedAt, m_now.addMSecs(-m_now.time().msec())); // whole seconds on disk
}

void RunReporterTest::fractionGoesOutWithAnUnforcedFlush()
{
    auto reporter = makeReporter();
    // Changing the record through the reference touches memory alone; the file follows at a flush
    // that goes through.
    reporter->record().fraction = 0.5;
    reporter->flush(false); // the creation write is 0 s old
    QCOMPARE(onDisk(*reporter).fraction, std::optional<double>(0.0));
    advance(200);           // exactly 0.2 s: no longer inside the window
    reporter->flush(false);
    QCOMPARE(onDisk(*reporter).fraction, std::optional<double>(0.5));
    reporter->record().fraction = 0.75;
    // No time has passed since the last write, so it takes the forced flush to get 0.75 out.
    reporter->flush(true);
    QCOMPARE(onDisk(*reporter).fraction, std::optional<double>(0.75));
}

void RunReporterTest::finishWritesPendingLines()
{
    auto reporter = makeReporter();
    // Creation wrote the file at this same moment, so the line waits in memory. Finishing must not
    // lose it.
    reporter->log(QStringLiteral("** TEST FAILED **"));
    QVERIFY(onDisk(*reporter).recentLines.isEmpty());
    reporter->finish(1);
    const RunStatusRecord record = onDisk(*reporter);
    QCOMPARE(record.recentLines, QStringList{"** TEST FAILED **"});
    QVERIFY(!record.running);
    QCOMPARE(record.exitCode, std::optional<qint32>(1));
}

QTEST_GUILESS_MAIN(RunReporterTest)
#include "tst_runreporter.moc"
