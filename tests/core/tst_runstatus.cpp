/*
 * Checks how run status records are written as JSON files, read back, listed and cleaned up.
 * RunStatusChannel takes its folder from the environment, so init points it at a fresh temporary
 * folder before each test. The tests share one sample record and change single fields of it. Some
 * go through the channel's own write, while others place files in the folder directly to test what
 * the channel must skip or leave alone.
 */
#include "core/RunStatusChannel.h"
#include "core/RunStatusRecord.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonArray>

using namespace tsn;

namespace {

// Written in lower case here, while the files carry the id in upper case; comparing QUuid values
// ignores that difference.
const QUuid sampleId = QUuid::fromString(QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b"));

RunStatusRecord sampleRecord()
{
    RunStatusRecord r;
    r.id = sampleId;
    r.title = QStringLiteral("Screenshots");
    r.project = QStringLiteral("Alpha");
    r.summary = QStringLiteral("iPhone 6.9\" · de-DE");
    r.fraction = 0.25;
    r.running = false;
    r.exitCode = 1;
    r.pid = 4242;
    r.startedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    r.updatedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 31, 5), Qt::UTC);
    // The umlaut and the carriage return test the encoding: the first stays as UTF-8 bytes, the
    // second is escaped.
    r.recentLines = {QStringLiteral("Test Case '-[UITests testShots]' started."), QStringLiteral("Fehler: ä\r")};
    return r;
}

// A file that can't be read gives empty bytes, which then fail the comparison with the expected
// content.
QByteArray fileBytes(const QString &path) { return readFile(path).value_or(QByteArray()); }

// A failing QVERIFY returns from this helper only. The test is marked as failed, but its caller
// goes on.
void writeRecord(const QString &path, const QByteArray &bytes) { QVERIFY(writeFileAtomically(path, bytes)); }

} // namespace

class RunStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void encodesCompactSortedWholeSeconds();
    void decodeRules_data();
    void decodeRules();
    void directoryFromEnvironment();
    void writeCreatesPrivateFolder();
    void listSkipsWhatIsNotARecord();
    void cleanupStaleDeletesOnlyOldRecords();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies two levels below the temporary folder. Neither level exists until a record is written,
    // which the folder test relies on.
    QString m_runs;
};

// Qt Test calls this before every test function and every data row. Replacing m_dir deletes the
// previous folder with its records, and setting the variable again undoes the changes made by
// directoryFromEnvironment.
void RunStatusTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_runs = m_dir->filePath(QStringLiteral("state/runs"));
    qputenv("TESSARIN_RUNS_DIR", QFile::encodeName(m_runs));
}

void RunStatusTest::encodesCompactSortedWholeSeconds()
{
    RunStatusRecord full = sampleRecord();
    // Milliseconds never reach the file.
    full.updatedAt = full.updatedAt.addMSecs(678);
    RunStatusChannel::write(full);
    const QString path = RunStatusChannel::url(sampleId);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B.json"));
    // The exact bytes are the contract: no white space, keys in alphabetical order and dates in
    // UTC. The time 09:31:05.678 is cut to 09:31:05.
    QCOMPARE(fileBytes(path),
             QByteArray("{\"exitCode\":1,\"fraction\":0.25,\"id\":\"6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B\","
                        "\"pid\":4242,\"project\":\"Alpha\",\"recentLines\":[\"Test Case '-[UITests testShots]' started.\","
                        "\"Fehler: \xC3\xA4\\r\"],\"running\":false,\"startedAt\":\"2025-03-01T09:30:00Z\","
                        "\"summary\":\"iPhone 6.9\\\" \xC2\xB7 de-DE\",\"title\":\"Screenshots\","
                        "\"updatedAt\":\"2025-03-01T09:31:05Z\"}"));
    // Equal to the unchanged sample, because the added milliseconds were lost in writing.
    RunStatusRecord expected = sampleRecord();
    QCOMPARE(RunStatusChannel::read(path), std::optional(expected));

    // Absent optionals are left out and read back absent.
    RunStatusRecord bare = sampleRecord();
    bare.project.reset();
    bare.fraction.reset();
    bare.exitCode.reset();
    bare.running = true;
    bare.recentLines.clear();
    // The id is the same, so this replaces the first file and path stays valid for all later
    // steps.
    RunStatusChannel::write(bare);
    // The keys project, fraction and exitCode are gone, but the empty list of lines is still
    // written, since a record without recentLines does not decode.
    QCOMPARE(fileBytes(path),
             QByteArray("{\"id\":\"6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B\",\"pid\":4242,\"recentLines\":[],"
                        "\"running\":true,\"startedAt\":\"2025-03-01T09:30:00Z\","
                        "\"summary\":\"iPhone 6.9\\\" \xC2\xB7 de-DE\",\"title\":\"Screenshots\","
                        "\"updatedAt\":\"2025-03-01T09:31:05Z\"}"));
    QCOMPARE(RunStatusChannel::read(path), std::optional(bare));

    // The writer's start goes out and comes back as it was.
    RunStatusRecord started = bare;
    started.processStart = QStringLiteral("0f3c9a2e-0d7b-4b8e-9a43-1c2d3e4f5a6b/81234");
    RunStatusChannel::write(started);
    QVERIFY(fileBytes(path).contains("\"processStart\":\"0f3c9a2e-0d7b-4b8e-9a43-1c2d3e4f5a6b/81234\""));
    QCOMPARE(RunStatusChannel::read(path), std::optional(started));

    // A fraction that JSON cannot carry is not written at all; the old file stays.
    RunStatusRecord broken = bare;
    // JSON has no NaN. The write must give up before it touches the file, so the read below still
    // finds the record named started.
    broken.fraction = std::numeric_limits<double>::quiet_NaN();
    RunStatusChannel::write(broken);
    QCOMPARE(RunStatusChannel::read(path), std::optional(started));
}

// Each row changes one key of the encoded sample record and says whether the result still decodes.
void RunStatusTest::decodeRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // Undefined removes the key
    QTest::addColumn<bool>("decodes");

    // Letter case in the id is free, but the braces that QUuid prints by default are refused.
    QTest::newRow("lower-case id") << "id" << QJsonValue("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b") << true;
    QTest::newRow("id with braces") << "id" << QJsonValue("{6F1C2A0E-4B7D-4E21-9A53-0C8D9E7F1A2B}") << false;
    QTest::newRow("extra key from a newer writer") << "host" << QJsonValue("mac") << true;
    // Null is taken as absent for optional fields; for a required one, such as summary below, it
    // makes the record unreadable.
    QTest::newRow("null project is absent") << "project" << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("null exit code is absent") << "exitCode" << QJsonValue(QJsonValue::Null) << true;
    // 11:31:05 at two hours ahead of UTC is the same instant as the sample's 09:31:05Z, which
    // decodeRules checks.
    QTest::newRow("offset date") << "updatedAt" << QJsonValue("2025-03-01T11:31:05+02:00") << true;
    QTest::newRow("missing title") << "title" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("missing recentLines") << "recentLines" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("null summary") << "summary" << QJsonValue(QJsonValue::Null) << false;
    // Dates must have whole seconds and a zone; this row and the next each break one of these
    // rules.
    QTest::newRow("fractional seconds") << "startedAt" << QJsonValue("2025-03-01T09:30:00.250Z") << false;
    QTest::newRow("date without zone") << "startedAt" << QJsonValue("2025-03-01T09:30:00") << false;
    QTest::newRow("running as text") << "running" << QJsonValue("true") << false;
    QTest::newRow("exit code not whole") << "exitCode" << QJsonValue(1.5) << false;
    // This is 2 to the power of 32, one more than the largest unsigned 32-bit number.
    QTest::newRow("pid beyond 32 bits") << "pid" << QJsonValue(4294967296.0) << false;
    QTest::newRow("line that is no text") << "recentLines" << QJsonValue(QJsonArray{1}) << false;
    QTest::newRow("process start") << "processStart" << QJsonValue("0f3c9a2e-0d7b-4b8e-9a43-1c2d3e4f5a6b/81234")
                                   << true;
    QTest::newRow("null process start is absent") << "processStart" << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("process start that is no text") << "processStart" << QJsonValue(81234) << false;
}

void RunStatusTest::decodeRules()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, decodes);
    // Encoding can fail, as it does for a NaN fraction, so the result has to be dereferenced; the
    // sample has finite values only.
    QJsonObject object = *toJson(sampleRecord());
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    const auto record = runStatusRecordFromJson(object);
    QCOMPARE(record.has_value(), decodes);
    if (record && key == QLatin1String("updatedAt"))
        QCOMPARE(record->updatedAt, sampleRecord().updatedAt.addSecs(0));
    // Whichever key was changed, a record that decodes must keep its id, also when it was given in
    // lower case.
    if (record)
        QCOMPARE(record->id, sampleId);
    if (record && key == QLatin1String("processStart"))
        QCOMPARE(record->processStart, value.isString() ? std::optional(value.toString()) : std::nullopt);
}

void RunStatusTest::directoryFromEnvironment()
{
    QCOMPARE(RunStatusChannel::directory(), QDir::cleanPath(m_runs));
    // With HOME inside the temporary folder, the default location can be checked without touching
    // the real home folder.
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    // An empty variable counts as unset, so the default below HOME applies.
    qputenv("TESSARIN_RUNS_DIR", "");
    QCOMPARE(RunStatusChannel::directory(), m_dir->filePath(QStringLiteral(".tessarin/runs")));
    // A relative path is resolved against the current directory.
    qputenv("TESSARIN_RUNS_DIR", "relative/runs");
    QCOMPARE(RunStatusChannel::directory(), QDir::current().absoluteFilePath(QStringLiteral("relative/runs")));
}

void RunStatusTest::writeCreatesPrivateFolder()
{
    // Listing and cleaning must cope with a missing folder and must not create it.
    QVERIFY(RunStatusChannel::list().isEmpty());
    RunStatusChannel::cleanupStale(0);
    QVERIFY(!QFileInfo::exists(m_runs));

    RunStatusChannel::write(sampleRecord());
    // The write creates both the runs folder and its parent, and both have to be private.
    for (const QString &folder : {m_runs, QFileInfo(m_runs).path()}) {
        // The mask is hexadecimal, as QFileDevice keeps one hex digit for each class of user:
        // 0x0070 is the group and 0x0007 everyone else.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFileInfo(folder).permissions() & QFileDevice::ExeOwner);
    }
    QCOMPARE(RunStatusChannel::list(), QList{sampleRecord()});
    RunStatusChannel::remove(sampleId);
    RunStatusChannel::remove(sampleId); // already gone: nothing happens
    QVERIFY(RunStatusChannel::list().isEmpty());
}

void RunStatusTest::listSkipsWhatIsNotARecord()
{
    RunStatusChannel::write(sampleRecord());
    const QByteArray valid = fileBytes(RunStatusChannel::url(sampleId));
    const QDir runs(m_runs);
    // None of the next files may be listed: one is cut-off JSON, and two hold a valid record but
    // lack the exact lower-case ending. The folder has the right ending but is no file.
    writeRecord(runs.filePath(QStringLiteral("broken.json")), "{\"id\":");
    writeRecord(runs.filePath(QStringLiteral("notes.txt")), valid);
    writeRecord(runs.filePath(QStringLiteral("CAPS.JSON")), valid);
    QVERIFY(runs.mkdir(QStringLiteral("folder.json")));
    // A record blown up past 1 MiB is skipped, although it would decode.
    RunStatusRecord huge = sampleRecord();
    huge.id = QUuid::createUuid();
    // The single line alone has maxRecordBytes characters, so the other keys push the file over
    // the limit.
    huge.recentLines = {QString(RunStatusChannel::maxRecordBytes, QLatin1Char('x'))};
    RunStatusChannel::write(huge);
    // Shows that the large file really was written, so its absence from the list is due to the
    // reading side.
    QVERIFY(QFileInfo(RunStatusChannel::url(huge.id)).size() > RunStatusChannel::maxRecordBytes);
    // A hidden record is listed.
    RunStatusRecord hidden = sampleRecord();
    hidden.id = QUuid::createUuid();
    // Written with line breaks and indents and under a name that is not its id; listing must
    // accept both.
    writeRecord(runs.filePath(QStringLiteral(".hidden.json")), QJsonDocument(*toJson(hidden)).toJson());

    QList<RunStatusRecord> listed = RunStatusChannel::list();
    // The test does not rely on the order of the list. The comparison only moves the sample to the
    // front, which is enough for two expected records.
    std::sort(listed.begin(), listed.end(),
              [](const RunStatusRecord &a, const RunStatusRecord &b) { return a.id == sampleId && b.id != sampleId; });
    QCOMPARE(listed, (QList{sampleRecord(), hidden}));
}

void RunStatusTest::cleanupStaleDeletesOnlyOldRecords()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Writes a record under a new id, last updated the given number of seconds ago, and returns
    // the id so that its file can be found later.
    auto recordUpdated = [&](qint64 secondsAgo) {
        RunStatusRecord r = sampleRecord();
        r.id = QUuid::createUuid();
        r.updatedAt = now.addSecs(-secondsAgo);
        RunStatusChannel::write(r);
        return r.id;
    };
    // One second over the limit of 900 used below. Time that passes during the test only makes it
    // older.
    const QUuid old = recordUpdated(901);
    // Well inside the limit: the record keeps whole seconds and a loaded machine is slow.
    const QUuid recent = recordUpdated(860);
    // A negative age gives a time one hour ahead, which must not count as stale.
    const QUuid future = recordUpdated(-3600);
    // An old record kept under a name that is not its id is not deleted.
    RunStatusRecord misnamed = sampleRecord();
    misnamed.updatedAt = now.addSecs(-5000);
    const QString misnamedPath = QDir(m_runs).filePath(QStringLiteral("copy.json"));
    writeRecord(misnamedPath, QJsonDocument(*toJson(misnamed)).toJson(QJsonDocument::Compact));
    // Has no readable date, so its age is unknown and it has to stay.
    writeRecord(QDir(m_runs).filePath(QStringLiteral("broken.json")), "nope");

    RunStatusChannel::cleanupStale(900);
    QVERIFY(!QFileInfo::exists(RunStatusChannel::url(old)));
    QVERIFY(QFileInfo::exists(RunStatusChannel::url(recent)));
    QVERIFY(QFileInfo::exists(RunStatusChannel::url(future)));
    QVERIFY(QFileInfo::exists(misnamedPath));
    QVERIFY(QFileInfo::exists(QDir(m_runs).filePath(QStringLiteral("broken.json"))));
}

QTEST_GUILESS_MAIN(RunStatusTest)
#include "tst_runstatus.moc"
