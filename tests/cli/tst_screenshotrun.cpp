// "screenshots run" with the stand-in xcrun from tests/stubs: whole runs of the built tool
// on a project in a temporary folder, and the run's helpers on their own.
#include "cli/ScreenshotRunHelpers.h"
#include "core/RunStatusChannel.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Files.h"
#include "tests/cli/CliTool.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

using namespace tsn;
using namespace tsn::cli;
using namespace tsn::test;

namespace {

// Runs the built tool against an xcrun stub and inspects what it leaves behind: its output, the
// filed images, the backup, the selection, the run record and the log of stub calls. Before each
// row a fresh project is laid out in a temporary folder, and the environment handed to the tool
// points its home, scratch and runs folders there. Fixture folders tell the stub what to answer; a
// test puts its own folder in front to change one answer. The remaining tests call the run's
// helpers directly on the same project. Stub calls carry the run's record as it stood at that
// moment, which is how progress in the middle of a run is checked.
QString xcrunFixtures(const QString &name = {})
{
    return testFixtures() + QStringLiteral("/cli/xcrun") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

// The device list fixture has the iPhone under the same name in two runtimes, so the name alone
// does not decide between the first two ids. The runtime hint does.
const QString iPhone182 = QStringLiteral("5C0F7B8A-2E4D-4C1B-9F3A-7D6E5B4A3C21");
const QString iPhone175 = QStringLiteral("E2D1C0B9-A8F7-4E6D-95C4-B3A2918F7E6D");
const QString iPad = QStringLiteral("9A7E3C1D-6B5F-4E2A-8D0C-1F2E3D4C5B6A");

// One call of the stand-in xcrun as its log tells it.
struct XcrunCall {
    // The tool's name comes first, then its arguments, as the log's tab-separated fields.
    QStringList args;
    QString env;                          // "xcodebuild test" only
    std::optional<RunStatusRecord> record; // the run's record when the call came
};

// A configuration for the helper tests. The slots share one device name, which those tests do not
// depend on; the display types are what varies.
ScreenshotConfig twoLanguageConfig(const QStringList &ascTypes)
{
    ScreenshotConfig config;
    config.scheme = QStringLiteral("Demo");
    config.testTarget = QStringLiteral("DemoUITests");
    // The values are language code, locale and folder. Code and folder are equal here, while the
    // locale uses an underscore.
    config.locales = {{"de-DE", "de_DE", "de-DE"}, {"en-US", "en_US", "en-US"}};
    for (const QString &type : ascTypes)
        config.slots.append({type, QStringLiteral("iPhone 16 Pro Max")});
    return config;
}

} // namespace

class ScreenshotRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void wholeRunFilesBacksUpAndSelects();
    void optionsReachTheTests();
    void recordNamesTheProjectFolder_data();
    void recordNamesTheProjectFolder();
    void testOutputIsReadLineByLine();
    void refusedBeforeAnyWork_data();
    void refusedBeforeAnyWork();
    void stopsWithAFinishedRecord_data();
    void stopsWithAFinishedRecord();
    void failedSlotAmongGoodOnesEndsWithStatus1();
    void writeErrorsFailTheRun();
    void interruptFinishesTheRecord_data();
    void interruptFinishesTheRecord();

    void pickSimulator_data();
    void pickSimulator();
    void sortAttachments_data();
    void sortAttachments();
    void brokenManifestFilesNothing();
    void registerSelectionAppendsNewNames();
    void backupLegacyCopiesTheWholeSet();
    void backupLegacyFailureIsReported();

private:
    // This path and those below hang off m_dir, so they are valid only once init has run and they
    // change with every row.
    QString project() const { return m_dir->path() + QStringLiteral("/MyApp"); }
    QString fastlane() const { return project() + QStringLiteral("/fastlane"); }
    QString library() const { return fastlane() + QStringLiteral("/screenshots_ios"); }
    QString runs() const { return m_dir->path() + QStringLiteral("/runs"); }
    // Becomes the tool's TMPDIR. Tests check that it is empty afterwards, so a scratch folder left
    // behind by a run is noticed.
    QString scratch() const { return m_dir->path() + QStringLiteral("/tmp"); }
    static QByteArray fixtureConfig() { return fileContents(xcrunFixtures("tessarin-screenshots.json")); }
    void writeConfig(const QByteArray &json);
    QByteArray editedConfig(const QString &from, const QString &to) const;
    QProcessEnvironment environment(const QStringList &fixtures, const QString &path = {}) const;
    CliResult run(const QStringList &options, const QStringList &fixtures = {"capture"},
                  const QString &path = {});
    // Reads the runs folder anew on each call, so it can be polled while the tool is still
    // working.
    QList<RunStatusRecord> records() const { return RunStatusChannel::list(runs()); }
    QList<XcrunCall> calls() const;
    QStringList callsOf(const QString &tool) const;

    // Replaced in init, which deletes the previous row's project, log and records.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ScreenshotRunTest::initTestCase()
{
    // Changes the PATH of the test process itself. The tool inherits it, because its environment
    // is built from the system environment.
    prependToPath(stubsDir());
}

// A project with an old set (a hidden file included) and a selection for de-DE.
void ScreenshotRunTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const QString &folder : QStringList{library() + "/de-DE", fastlane() + "/tessarinstudio", runs(), scratch(),
                                  m_dir->path() + "/home"})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(library() + "/de-DE/old.png", pngBytes(1290, 2796)));
    // Hidden entries belong to the set too, and the backup has to carry this one along.
    QVERIFY(writeBytes(library() + "/.DS_Store", "finder"));
    // One picture is selected for de-DE and nothing for en-US, so a run has to handle both an
    // existing entry and a missing one.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"old.png"}}}, fastlane()));
    writeConfig(fixtureConfig());
}

void ScreenshotRunTest::writeConfig(const QByteArray &json)
{
    // A failed QVERIFY leaves this helper alone: the test is marked as failed, but the caller
    // carries on.
    QVERIFY(writeBytes(fastlane() + "/tessarinstudio/tessarin-screenshots.json", json));
}

// The fixture configuration with one text replaced; empty when the text is not in it.
QByteArray ScreenshotRunTest::editedConfig(const QString &from, const QString &to) const
{
    const QByteArray json = fixtureConfig();
    // Replaces all occurrences of the text. The empty result matters because a typo in a row would
    // otherwise test the unchanged fixture; the tests using it check for empty first.
    return json.contains(from.toUtf8()) ? QByteArray(json).replace(from.toUtf8(), to.toUtf8()) : QByteArray();
}

CliResult ScreenshotRunTest::run(const QStringList &options, const QStringList &fixtures, const QString &path)
{
    // The working folder is the one above the project, so the tool does not find the project by
    // accident of where it starts.
    return runTessarin(QStringList{"screenshots", "run"} + options, m_dir->path(), environment(fixtures, path));
}

QProcessEnvironment ScreenshotRunTest::environment(const QStringList &fixtures, const QString &path) const
{
    QStringList folders;
    // Plain names mean folders among the shared fixtures. Absolute paths are used as they are, for
    // folders a test fills itself.
    for (const QString &name : fixtures)
        folders.append(QDir::isAbsolutePath(name) ? name : xcrunFixtures(name));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // From here on the tool is cut off from the user's own records, home and temporary files.
    environment.insert("TESSARIN_RUNS_DIR", runs());
    environment.insert("HOME", m_dir->path() + "/home");
    environment.insert("TMPDIR", scratch());
    // The order matters: a folder with special answers stands before "capture", which supplies the
    // rest. Since ':' separates the entries, a folder's path must not contain one.
    environment.insert("TSN_XCRUN_FIXTURES", folders.join(':'));
    environment.insert("TSN_XCRUN_LOG", m_dir->path() + "/xcrun.log");
    // A value inherited from the shell that starts the tests would otherwise show up among the
    // variables the test run receives.
    environment.remove("TEST_RUNNER_TSN_SCREENSHOT_SCENARIOS");
    // An empty argument keeps the inherited PATH with the stub in it.
    if (!path.isEmpty())
        environment.insert("PATH", path);
    return environment;
}

// Turns the log into calls. A line opens a new call unless it starts with "env" or "record"; those
// two add to the call before them. For example "xcodebuild, test, …" followed by "env, A=1, B=2"
// gives one call whose env is "A=1 B=2".
QList<XcrunCall> ScreenshotRunTest::calls() const
{
    QList<XcrunCall> result;
    // No log means no calls, so the file need not exist; the tests for refused runs rely on that.
    const QString log = QString::fromUtf8(readFile(m_dir->path() + "/xcrun.log").value_or(QByteArray()));
    for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
        QStringList fields = line.split('\t');
        if (fields.first() == "env" && !result.isEmpty()) {
            result.last().env = fields.mid(1).join(' ');
        } else if (fields.first() == "record" && !result.isEmpty()) {
            // The JSON is taken from one field. That works because JSON writes a tab inside a text
            // as an escape, so a raw one cannot split it.
            const QJsonObject object = QJsonDocument::fromJson(fields.at(1).toUtf8()).object();
            result.last().record = runStatusRecordFromJson(object);
        } else {
            result.append({fields, {}, {}});
        }
    }
    return result;
}

// The calls of one tool ("simctl", "xcodebuild" …), arguments joined by spaces.
QStringList ScreenshotRunTest::callsOf(const QString &tool) const
{
    // Order is kept, so the result shows the sequence of calls. Joining by spaces hides where an
    // argument that itself contains a space begins and ends.
    QStringList lines;
    for (const XcrunCall &call : calls()) {
        if (call.args.first() == tool)
            lines.append(call.args.join(' '));
    }
    return lines;
}

void ScreenshotRunTest::wholeRunFilesBacksUpAndSelects()
{
    const CliResult result = run({"--project", project()});
    // Checked before the status, so that a failing run shows its message and not merely a number.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.code, 0);
    // The output ends in a line break, so the split leaves an empty last entry. That is why the
    // final line is looked up at size - 2 below.
    const QStringList out = QString::fromUtf8(result.out).split('\n');
    QVERIFY(out.first().startsWith("💾 Alter Satz gesichert → screenshots_ios_legacy/"));
    QVERIFY(out.contains("📱 APP_IPHONE_67 → Simulator \"iPhone 15 Pro Max\" …"));
    QVERIFY(out.contains("   xcodebuild test (de-DE,en-US) … das dauert."));
    QVERIFY(out.contains("   SHOT-DONE en-US"));
    // The iPhone slot delivers two views in two languages, 4 images; the iPad slot one view in two
    // languages, 2 images.
    QVERIFY(out.contains("   4 Screenshots einsortiert."));
    QVERIFY(out.contains("   2 Screenshots einsortiert."));
    QCOMPARE(out.at(out.size() - 2),
             "✅ Fertig. screenshots_ios/<locale>/<view>_<slot>.png + Auswahl gesetzt. Upload bleibt in der App.");

    // Filed under their fixed names; the launch-test attachment is not a screenshot.
    QCOMPARE(filesBelow(library()), QStringList({".DS_Store", "de-DE/01-home_ipad13.png", "de-DE/01-home_iphone67.png",
                                            "de-DE/02-detail_iphone67.png", "de-DE/old.png",
                                            "en-US/01-home_ipad13.png", "en-US/01-home_iphone67.png",
                                            "en-US/02-detail_iphone67.png"}));
    // Comparing content shows that the right attachment got the name; the list of names would not
    // notice two swapped images.
    QCOMPARE(fileContents(library() + "/en-US/02-detail_iphone67.png"),
             fileContents(xcrunFixtures("capture/attachments/APP_IPHONE_67/C7B6A594-8372-4615-A4B3-C2D1E0F9A8B7.png")));

    // The old set, hidden entries included, is in one stamped backup folder.
    const QStringList stamps = QDir(fastlane() + "/screenshots_ios_legacy").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(stamps.size(), 1);
    // ISO date and time in UTC, with dashes in place of the colons so that the stamp is usable as
    // a folder name.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ$").match(stamps.first()).hasMatch());
    // The folder announced in the output has to be the one that was really made.
    QVERIFY(out.first().endsWith(stamps.first() + "/"));
    const QString backup = fastlane() + "/screenshots_ios_legacy/" + stamps.first();
    QCOMPARE(filesBelow(backup), QStringList({".DS_Store", "de-DE/old.png"}));
    // The copy still has the bytes that init wrote before the run.
    QCOMPARE(fileContents(backup + "/de-DE/old.png"), pngBytes(1290, 2796));

    // The existing entry keeps its order; new names follow in library order.
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane());
    // Sorted by name, old.png would come last. It stays in front because it was selected before,
    // and the three new names are added behind it.
    QCOMPARE(selection.value("de-DE"), QStringList({"old.png", "01-home_ipad13.png", "01-home_iphone67.png",
                                                    "02-detail_iphone67.png"}));
    QCOMPARE(selection.value("en-US"),
             QStringList({"01-home_ipad13.png", "01-home_iphone67.png", "02-detail_iphone67.png"}));

    // The tools were called as Xcode expects, on the simulator of the hinted runtime.
    const QStringList simctl = callsOf("simctl");
    // The order is part of the check: the device is looked up, started, freed of an earlier
    // install of the app and given its status bar.
    QCOMPARE(simctl.mid(0, 4),
             QStringList({"simctl list devices available --json", "simctl boot " + iPhone182,
                          "simctl uninstall " + iPhone182 + " com.example.demo",
                          "simctl status_bar " + iPhone182
                              + " override --time 10:09 --batteryState charged --batteryLevel 100 --wifiMode active"
                                " --wifiBars 2 --cellularMode active --cellularBars 4 --dataNetwork wifi"}));
    // The second slot starts its own device; the iPad is not booted before the iPhone slot has had
    // its turn.
    QCOMPARE(simctl.at(5), "simctl boot " + iPad);
    const QStringList tests = callsOf("xcodebuild");
    // One test run per slot covers both languages, so two slots make two runs and not four.
    QCOMPARE(tests.size(), 2);
    // The scratch folder has a random id, hence a pattern. The path in front of it is escaped
    // because its characters could mean something in a regular expression; the device id consists
    // of letters, digits and dashes and needs no escaping.
    const QRegularExpression testCall("^xcodebuild test -scheme Demo -destination platform=iOS Simulator,id=" + iPhone182
                                      + " -only-testing:DemoUITests -resultBundlePath "
                                      + QRegularExpression::escape(scratch())
                                      + "/tsn-shots-[0-9A-F-]{36}/iphone67\\.xcresult$");
    QVERIFY2(testCall.match(tests.first()).hasMatch(), qPrintable(tests.first()));
    // The bundle path is the last argument, and without its last part it names the run's scratch
    // folder. The split relies on that path having no spaces.
    const QString scratchFolder = tests.first().section(' ', -1).section('/', 0, -2);
    QCOMPARE(callsOf("xcresulttool").first(), "xcresulttool export attachments --path " + scratchFolder
                                                  + "/iphone67.xcresult --output-path " + scratchFolder + "/raw-iphone67");
    // The run removes its scratch folder, result bundles and raw exports included.
    QCOMPARE(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // The record runs live and ends finished.
    const QList<XcrunCall> log = calls();
    // Finds the record carried by the nth matching call, counted from 0. The count goes down only
    // on a match, because && skips its right side otherwise. With nth = 1 the first match sees 1
    // and leaves 0, and the second match returns. No match gives a default record, so the
    // comparisons fail.
    const auto recordAt = [&log](const QString &start, int nth) {
        for (const XcrunCall &call : log) {
            if (call.args.join(' ').startsWith(start) && nth-- == 0)
                return call.record.value_or(RunStatusRecord{});
        }
        return RunStatusRecord{};
    };
    const RunStatusRecord firstTest = recordAt("xcodebuild test", 0);
    QVERIFY(firstTest.running);
    QCOMPARE(firstTest.summary, "Slot 1/2: iphone67 – xcodebuild test (de-DE,en-US)…");
    // Nothing is finished when the first test run starts.
    QCOMPARE(firstTest.fraction, std::optional<double>(0.0));
    const RunStatusRecord firstExport = recordAt("xcresulttool", 0);
    QCOMPARE(firstExport.summary, "Slot 1/2: iphone67 – 2/2 Sprachen");
    // Both languages of the first of two slots are done, which is half of the whole run. The
    // export is not counted separately.
    QCOMPARE(firstExport.fraction, std::optional<double>(0.5));
    QCOMPARE(recordAt("xcodebuild test", 1).summary, "Slot 2/2: ipad13 – xcodebuild test (de-DE,en-US)…");

    const QList<RunStatusRecord> finished = records();
    QCOMPARE(finished.size(), 1);
    // The record seen in the middle of the run and the finished one are the same, updated in
    // place.
    QCOMPARE(finished.first().id, firstTest.id);
    QVERIFY(!finished.first().running);
    QCOMPARE(finished.first().exitCode, std::optional<qint32>(0));
    QCOMPARE(finished.first().fraction, std::optional<double>(1.0));
    QCOMPARE(finished.first().summary, "Fertig — Auswahl gesetzt. Upload bleibt in der App.");
    QCOMPARE(finished.first().title, "Screenshots");
    QCOMPARE(finished.first().project, std::optional<QString>("MyApp"));
    QCOMPARE(finished.first().recentLines.last(), "** TEST SUCCEEDED **");
    // The language finishes once in each of the two slots, and repeated lines are kept.
    QCOMPARE(finished.first().recentLines.count("SHOT-DONE de-DE"), 2);
}

void ScreenshotRunTest::optionsReachTheTests()
{
    // Slot names are trimmed and empty entries dropped, which leaves one slot here. The language
    // list goes through unchanged, with its double comma, as the variables below show.
    const CliResult result = run({"--slots", " APP_IPAD_PRO_3GEN_129\t,,", "--langs", "de-DE,,en-US", "--scenarios",
                                  "onboarding,paywall", "--project", project() + "/fastlane/"});
    QCOMPARE(result.code, 0);
    const QList<XcrunCall> log = calls();
    // The env lines belong to the test calls, so the first of these has to be found among the
    // simulator calls around it.
    const auto test = std::find_if(log.begin(), log.end(), [](const XcrunCall &c) { return c.args.first() == "xcodebuild"; });
    QVERIFY(test != log.end());
    QCOMPARE(test->env, "TSN_SCREENSHOT_LANGS=de-DE,,en-US TSN_SCREENSHOT_SLOT=APP_IPAD_PRO_3GEN_129 "
                        "TSN_SCREENSHOT_SCENARIOS=onboarding,paywall");
    QCOMPARE(callsOf("xcodebuild").size(), 1);
    // A fastlane folder given as the project names the project folder above it.
    QCOMPARE(records().value(0).project, std::optional<QString>("MyApp"));
    // With the iPhone slot left out, the sole image for en-US is the iPad one.
    QCOMPARE(filesBelow(library() + "/en-US"), QStringList({"01-home_ipad13.png"}));
}

void ScreenshotRunTest::recordNamesTheProjectFolder_data()
{
    QTest::addColumn<QString>("workingFolder"); // below the test's folder
    QTest::addColumn<QString>("option");
    // A path such as "." or ".." carries no usable folder name, so the name has to come from the
    // resolved path.
    QTest::newRow(".") << "MyApp" << ".";
    QTest::newRow("./") << "MyApp" << "./";
    QTest::newRow("sub/..") << "MyApp" << "sub/..";
    QTest::newRow("..") << "MyApp/sub" << "..";
    QTest::newRow("./fastlane/") << "MyApp" << "./fastlane/";
    // The link is called Current and leads to MyApp. The record must show the folder's real name,
    // here and when the tool is started inside the link.
    QTest::newRow("a link to the folder") << "" << "Current/";
    QTest::newRow("., the folder reached through a link") << "Current" << ".";
}

// However the project is given, relative to the working folder or through a link, the
// run's record, and so the application's run bar, names the project folder.
void ScreenshotRunTest::recordNamesTheProjectFolder()
{
    QFETCH(QString, workingFolder);
    QFETCH(QString, option);
    // Makes "sub/.." and the working folder MyApp/sub exist, so that they can be resolved and
    // entered.
    QVERIFY(QDir().mkpath(project() + "/sub"));
    QVERIFY(QFile::link(project(), m_dir->path() + "/Current"));
    // Calls the tool directly because the shared helper fixes the working folder, which is what
    // varies here. One slot is enough and keeps the runs short.
    const CliResult result = runTessarin({"screenshots", "run", "--project", option, "--slots", "APP_IPHONE_67"},
                                         m_dir->path() + '/' + workingFolder, environment({"capture"}));
    QCOMPARE(result.code, 0);
    const QList<RunStatusRecord> written = records();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().project, std::optional<QString>("MyApp"));
    // The images must arrive in the same project, not merely carry its name in the record.
    QCOMPARE(filesBelow(library() + "/en-US"), QStringList({"01-home_iphone67.png", "02-detail_iphone67.png"}));
}

void ScreenshotRunTest::testOutputIsReadLineByLine()
{
    QTemporaryDir overrides;
    // Two of these lines get through. A line starting with "SHOT-DONE" counts even with more text
    // behind it, and "error:" counts anywhere in a line. The lower-case marker, the line with
    // broken bytes and the plain test message are dropped. The last line has no line break and is
    // not reported.
    QVERIFY(writeBytes(overrides.path() + "/test-APP_IPHONE_67.out",
                       "Test Case started.\n"
                       "SHOT-DONE de-DE and more\n"
                       "shot-done en-US\n"
                       " \tnote: error: disk almost full  \n"
                       "SHOT-START \xff\xfe broken\n"
                       "SHOT-DONE en-US"));
    // The folder in front replaces the test output for this one slot; all other answers still come
    // from "capture".
    const CliResult result = run({"--project", project(), "--slots", "APP_IPHONE_67"}, {overrides.path(), "capture"});
    QCOMPARE(result.code, 0);
    const QString out = QString::fromUtf8(result.out);
    // One connected text is compared, so a line that should have been dropped would break the
    // match.
    QVERIFY2(out.contains("… das dauert.\n"
                          "   SHOT-DONE de-DE and more\n"
                          "   note: error: disk almost full\n"
                          "   4 Screenshots einsortiert.\n"),
             qPrintable(out));
    const XcrunCall exportCall = calls().last();
    QCOMPARE(exportCall.args.first(), "xcresulttool");
    // One language out of two: the lower-case line and the unfinished last line did not count.
    QCOMPARE(exportCall.record.value_or(RunStatusRecord{}).summary, "Slot 1/1: iphone67 – 1/2 Sprachen");
    // The record holds the trimmed lines, without the indentation used in the output.
    QCOMPARE(records().value(0).recentLines, QStringList({"SHOT-DONE de-DE and more", "note: error: disk almost full"}));
}

void ScreenshotRunTest::refusedBeforeAnyWork_data()
{
    // Qt runs this slot before init, when the folder of the coming row does not exist yet. Rows
    // therefore write "@project" and "@dir", and the test puts in the real paths.
    QTest::addColumn<QStringList>("options"); // "@project": the project folder
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // "@dir": the test's folder

    const QByteArray fixture = fixtureConfig();
    // Status 2 stands for a wrong command line; the rows below, where the command line can be read
    // but the run cannot start, end with 1.
    QTest::newRow("no project") << QStringList{"--slots", "APP_IPHONE_67"} << fixture << 2 << "--project fehlt";
    // The tilde leads to the HOME of the test environment, which the message shows as @dir/home.
    QTest::newRow("config missing") << QStringList{"--project", "@project", "--config", "~/none.json"} << fixture << 1
                                    << "Keine lesbare Config unter @dir/home/none.json. Leg eine "
                                       "tessarin-screenshots.json an (siehe `tessarin screenshots help`).";
    QTest::newRow("config without locale value")
        << QStringList{"--project", "@project"} << editedConfig("\"locale\": \"de_DE\", ", "") << 1
        << "Keine lesbare Config unter @dir/MyApp/fastlane/tessarinstudio/tessarin-screenshots.json. Leg eine "
           "tessarin-screenshots.json an (siehe `tessarin screenshots help`).";
    // After empty entries are dropped nothing is left, and that is an error. It does not fall back
    // to all configured slots.
    QTest::newRow("--slots a lone comma") << QStringList{"--project", "@project", "--slots", ","} << fixture << 1
                                          << "Keine Slots zu fahren (prüfe Config bzw. --slots).";
    // Both types shorten to "watch", so the second slot's images would replace the first's. The
    // run refuses before either is made.
    QTest::newRow("two watch sizes share one file name")
        << QStringList{"--project", "@project"}
        << editedConfig("\"APP_IPHONE_67\"", "\"APP_WATCH_SERIES_10\"")
               .replace("\"APP_IPAD_PRO_3GEN_129\"", "\"APP_WATCH_ULTRA\"")
        << 1
        << "Die Slots „APP_WATCH_SERIES_10“ und „APP_WATCH_ULTRA“ ergeben beide Dateien „…_watch.png“ und "
           "würden sich überschreiben (prüfe Config bzw. --slots).";
    const QString unsafeFolder = "Config unter @dir/MyApp/fastlane/tessarinstudio/tessarin-screenshots.json abgelehnt: "
                                 "Sprachordner „%1“ ist kein einzelner Ordnername (kein „/“, kein „..“, keine "
                                 "Steuerzeichen, keine Leerzeichen am Rand).";
    QTest::newRow("language folder that climbs out")
        << QStringList{"--project", "@project"} << editedConfig("\"folder\": \"de-DE\"", "\"folder\": \"../de-DE\"")
        << 1 << unsafeFolder.arg("../de-DE");
    // The doubled backslash puts the escape \n into the JSON, which decodes to a real line break.
    // The message writes it as an escape again, so the error stays on one line.
    QTest::newRow("language folder with a line break")
        << QStringList{"--project", "@project"} << editedConfig("\"folder\": \"en-US\"", "\"folder\": \"en\\nUS\"")
        << 1 << unsafeFolder.arg("en\\nUS");
    // The type ends up in the file name, and its slashes would lead the path out of the language
    // folder.
    QTest::newRow("display type that leaves its folder")
        << QStringList{"--project", "@project"} << editedConfig("\"APP_IPHONE_67\"", "\"APP_/../../../x\"") << 1
        << "Slot-Typ „APP_/../../../x“ taugt nicht als Teil eines Dateinamens (prüfe Config).";
}

void ScreenshotRunTest::refusedBeforeAnyWork()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, config);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Catches a row whose edit did not find its text.
    QVERIFY(!config.isEmpty());
    writeConfig(config);

    options.replaceInStrings("@project", project());
    const CliResult result = run(options);
    QCOMPARE(result.code, code);
    // The complete error output is compared, so no warning may precede the message.
    QCOMPARE(QString::fromUtf8(result.err), "Fehler: " + message.replace("@dir", m_dir->path()) + "\n");
    QCOMPARE(result.out, QByteArray());
    // Refusal comes before a record is opened, a tool is called or a backup is made, so these
    // checks find no trace of a run.
    QCOMPARE(records().size(), 0);
    QCOMPARE(calls().size(), 0);
    QVERIFY(!QFileInfo::exists(fastlane() + "/screenshots_ios_legacy"));
}

void ScreenshotRunTest::stopsWithAFinishedRecord_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("blockBackup");
    QTest::addColumn<bool>("withoutXcrun");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("newFiles");
    QTest::addColumn<bool>("backedUp");

    // What the iPhone slot has filed by the time the iPad slot fails.
    const QStringList iPhoneFiles{"de-DE/01-home_iphone67.png", "de-DE/02-detail_iphone67.png",
                                  "en-US/01-home_iphone67.png", "en-US/02-detail_iphone67.png"};
    // The run does not look for all devices in advance: the iPhone slot is finished and filed
    // before the missing iPad stops it.
    QTest::newRow("simulator missing")
        << QStringList{"capture"} << editedConfig("iPad Pro 13-inch (M4)", "iPad Pro 11-inch (M4)") << false << false
        << "Simulator \"iPad Pro 11-inch (M4)\" nicht gefunden (Runtime iOS 18.2). Lege ihn als dediziertes Gerät an."
        << iPhoneFiles << true;
    // Without a hint in the configuration the message names no runtime. The old set is already
    // backed up, since the backup comes before the first device is looked up.
    QTest::newRow("simulator list fails")
        << QStringList{"simctl-fails", "capture"} << editedConfig("\"runtimeHint\": \"iOS 18.2\",", "") << false
        << false << "Simulator \"iPhone 15 Pro Max\" nicht gefunden. Lege ihn als dediziertes Gerät an."
        << QStringList{} << true;
    QTest::newRow("export fails") << QStringList{"export-fails", "capture"} << fixtureConfig() << false << false
                                  << "xcresult-Export fehlgeschlagen für APP_IPAD_PRO_3GEN_129." << iPhoneFiles << true;
    // A plain file sits where the backup folder should go. Without a backup nothing may be
    // overwritten, so the run ends before the first image.
    QTest::newRow("backup fails") << QStringList{"capture"} << fixtureConfig() << true << false
                                  << "Der alte Satz ließ sich nicht nach screenshots_ios_legacy/ sichern: Ein Teil des "
                                     "Pfads ist kein Ordner. Lauf abgebrochen, bevor etwas überschrieben wurde."
                                  << QStringList{} << false;
    // The missing tool is noticed before the backup, so here not even the backup folder appears.
    QTest::newRow("no xcrun") << QStringList{"capture"} << fixtureConfig() << false << true
                              << "xcrun nicht gefunden. Screenshot-Läufe brauchen Xcodes Kommandozeilenwerkzeuge "
                                 "(simctl, xcodebuild, xcresulttool) und laufen nur auf einem Mac mit Xcode."
                              << QStringList{} << false;
}

void ScreenshotRunTest::stopsWithAFinishedRecord()
{
    QFETCH(QStringList, fixtures);
    QFETCH(QByteArray, config);
    QFETCH(bool, blockBackup);
    QFETCH(bool, withoutXcrun);
    QFETCH(QString, message);
    QFETCH(QStringList, newFiles);
    QFETCH(bool, backedUp);
    QVERIFY(!config.isEmpty());
    writeConfig(config);
    if (blockBackup)
        QVERIFY(writeBytes(fastlane() + "/screenshots_ios_legacy", "a file where the backups go"));
    // An empty folder used as the whole PATH is how xcrun goes missing. It is created for all rows
    // but used by one.
    const QString emptyPath = m_dir->path() + "/bin";
    QVERIFY(QDir().mkpath(emptyPath));

    const CliResult result = run({"--project", project()}, fixtures, withoutXcrun ? emptyPath : QString());
    QCOMPARE(result.code, 1);
    // Compares the end only, because warnings may stand in front of the final error.
    QVERIFY2(QString::fromUtf8(result.err).endsWith("Fehler: " + message + "\n"), result.err.constData());
    const QList<RunStatusRecord> finished = records();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().running);
    QCOMPARE(finished.first().exitCode, std::optional<qint32>(1));
    // The record's summary is the same text as the error, without "Fehler: ".
    QCOMPARE(finished.first().summary, message);

    // What was filed before the stop stays; the selection is left alone.
    QStringList expected = QStringList({".DS_Store", "de-DE/old.png"}) + newFiles;
    // The new names were appended to the old ones, while the listing they are compared with is
    // sorted.
    expected.sort();
    QCOMPARE(filesBelow(library()), expected);
    // The selection is set at the end of a run, so one that stops early leaves it as init wrote
    // it, even if images were filed.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()), ScreenshotSelection({{"de-DE", {"old.png"}}}));
    // Checks for a folder and not mere existence: in the blocked row a file of that name is there.
    QCOMPARE(QFileInfo(fastlane() + "/screenshots_ios_legacy").isDir(), backedUp);
    // Stopping with an error has to clear the scratch folder just as success does.
    QCOMPARE(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void ScreenshotRunTest::failedSlotAmongGoodOnesEndsWithStatus1()
{
    // The folder in front makes the iPad slot's tests fail; the iPhone slot is still answered by
    // "capture".
    const CliResult result = run({"--project", project()}, {"test-fails", "capture"});
    QCOMPARE(result.code, 1);
    const QString message = "Fertig mit Fehlern in APP_IPAD_PRO_3GEN_129 (Testlauf fehlgeschlagen) — übrige "
                            "Screenshots einsortiert, Auswahl gesetzt.";
    // A failed test run gives a warning and the export is tried anyway. The error follows once all
    // slots are through.
    QCOMPARE(QString::fromUtf8(result.err),
             "⚠️  Testlauf meldete Fehler für APP_IPAD_PRO_3GEN_129 — Attachments werden trotzdem versucht.\n"
             "Fehler: " + message + "\n");
    QVERIFY(result.out.contains("   /Users/dev/Demo/DemoUITests/ScreenshotTests.swift:57: error: "));
    QVERIFY(!result.out.contains("✅"));

    // The good slot and the failed slot's finished language are filed and selected.
    QCOMPARE(filesBelow(library()), QStringList({".DS_Store", "de-DE/01-home_ipad13.png", "de-DE/01-home_iphone67.png",
                                            "de-DE/02-detail_iphone67.png", "de-DE/old.png",
                                            "en-US/01-home_iphone67.png", "en-US/02-detail_iphone67.png"}));
    // Unlike a run that stops early, this one goes on to set the selection, from the images that
    // did arrive.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()).value("en-US"),
             QStringList({"01-home_iphone67.png", "02-detail_iphone67.png"}));
    const RunStatusRecord record = records().value(0);
    QVERIFY(!record.running);
    QCOMPARE(record.exitCode, std::optional<qint32>(1));
    QCOMPARE(record.summary, message);
    // The fraction measures slots worked through, not success, so it reaches 1.0 along with exit
    // status 1.
    QCOMPARE(record.fraction, std::optional<double>(1.0));
    QCOMPARE(record.recentLines.last(), "** TEST FAILED **");
}

// Images that could not be filed (here: a full disk under the library) are no success.
void ScreenshotRunTest::writeErrorsFailTheRun()
{
    // The disk is full below the library alone. The backup goes to a neighbouring folder and still
    // succeeds, so the run gets as far as filing. The object has to live until the tool has ended.
    const FullDisk full(FullDisk::Kind::Preload, library());
    const CliResult result = runTessarin({"screenshots", "run", "--project", project()}, m_dir->path(),
                                         full.environment(environment({"capture"})));
    QCOMPARE(result.code, 1);
    // The counts are the 4 iPhone and 2 iPad images that a good run files.
    const QString message = "Fertig mit Fehlern in APP_IPHONE_67 (4 nicht abgelegt), APP_IPAD_PRO_3GEN_129 (2 nicht "
                            "abgelegt) — übrige Screenshots einsortiert, Auswahl gesetzt.";
    const QString err = QString::fromUtf8(result.err);
    // Each image is reported by itself, and the first failure does not stop the rest from being
    // tried, as the counts in the message show.
    QVERIFY2(err.startsWith("⚠️  screenshots_ios/de-DE/01-home_iphone67.png nicht abgelegt: Kein Speicherplatz mehr "
                            "frei.\n"),
             qPrintable(err));
    QVERIFY2(err.endsWith("Fehler: " + message + "\n"), qPrintable(err));
    QVERIFY(!result.out.contains("✅"));
    // A failed write leaves neither a partial image nor a temporary file, and the old picture is
    // untouched.
    QCOMPARE(filesBelow(library()), QStringList({".DS_Store", "de-DE/old.png"}));
    const RunStatusRecord record = records().value(0);
    QVERIFY(!record.running);
    QCOMPARE(record.exitCode, std::optional<qint32>(1));
    QCOMPARE(record.summary, message);
}

void ScreenshotRunTest::interruptFinishesTheRecord_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // Shells report a signal as 128 plus its number: SIGINT is 2 and gives 130, SIGTERM is 15 and
    // gives 143.
    QTest::newRow("Ctrl-C") << int(SIGINT) << 130 << "Strg-C";
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
}

// Interrupted while the tests run, the run ends its record as "abgebrochen" with the
// shell's status for that signal, stops the test run and leaves no scratch folder.
void ScreenshotRunTest::interruptFinishesTheRecord()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    QFETCH(QString, name);
    const QString slow = m_dir->path() + "/slow";
    // Makes the stub linger in the iPhone slot's test run, so the signal arrives while a child
    // process is active.
    QVERIFY(writeFileIn(slow + "/test-APP_IPHONE_67.wait", "60"));
    QProcess tool;
    // Started by hand because the shared helper returns only after the tool has ended, too late to
    // send a signal.
    tool.setProcessEnvironment(environment({slow, "capture"}));
    tool.setWorkingDirectory(m_dir->path());
    tool.start(tessarinPath(), {"screenshots", "run", "--project", project()});
    QVERIFY(tool.waitForStarted());
    // The record says the tests run (or already counts finished languages) once the
    // stand-in has started; polling may miss the short "xcodebuild test" summary.
    QTRY_VERIFY_WITH_TIMEOUT(!records().isEmpty() && callsOf("xcodebuild").size() == 1
                                 && (records().first().summary.contains("xcodebuild test")
                                     || records().first().summary.contains("Sprachen")),
                             20000);
    QTest::qWait(300);
    // The signal goes to the tool's process alone, not to its group as Ctrl-C in a terminal would.
    // Stopping the child is thus up to the tool.
    QCOMPARE(::kill(pid_t(tool.processId()), signal), 0);
    QVERIFY(tool.waitForFinished(10000));

    // The tool has to catch the signal, tidy up and exit by itself. Dying from it would be
    // reported as a crash exit.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), code);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).endsWith("Fehler: Screenshot-Lauf abgebrochen (" + name
                                                                     + ").\n"));
    const RunStatusRecord record = records().value(0);
    QVERIFY(!record.running);
    QCOMPARE(record.exitCode, std::optional<qint32>(code));
    QCOMPARE(record.summary, "abgebrochen");
    QCOMPARE(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // After the interruption no export is started for the results so far.
    QCOMPARE(callsOf("xcresulttool"), QStringList());
}

void ScreenshotRunTest::pickSimulator_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("hint"); // empty: none
    QTest::addColumn<QString>("udid"); // empty: none

    const QByteArray list = fileContents(xcrunFixtures("capture/simctl-list.json"));
    const QString max = "iPhone 15 Pro Max";
    // The hint selects the runtime and the name selects the device in it. The 17.5 phone is listed
    // first, so getting the 18.2 one shows that the hint was used.
    QTest::newRow("hint as typed") << list << max << "iOS 18.2" << iPhone182;
    // simctl lists devices under runtime identifiers such as "iOS-17-5", and a hint may use that
    // spelling instead of "iOS 17.5".
    QTest::newRow("hint in identifier form") << list << max << "iOS-17-5" << iPhone175;
    QTest::newRow("hint in other case") << list << max << "ios 18.2" << iPhone182;
    // A hint that fits no runtime is not an error here: the first device of that name is taken, as
    // without a hint.
    QTest::newRow("hint without a match takes the first") << list << max << "iOS 19.0" << iPhone175;
    QTest::newRow("no hint takes the first") << list << max << "" << iPhone175;
    QTest::newRow("name compared exactly") << list << "iphone 15 pro max" << "" << "";
    QTest::newRow("not JSON") << QByteArray("== Devices ==") << max << "" << "";
    // "devices" is expected to be an object keyed by runtime. A list in its place yields no
    // device.
    QTest::newRow("devices of another shape") << QByteArray("{\"devices\":[]}") << max << "" << "";
    // The first match has a number as its udid and is passed over, so the search goes on to U2
    // instead of giving up.
    QTest::newRow("device without udid text")
        << QByteArray("{\"devices\":{\"r\":[{\"name\":\"iPhone 15 Pro Max\",\"udid\":7},"
                      "{\"name\":\"iPhone 15 Pro Max\",\"udid\":\"U2\"}]}}")
        << max << "" << "U2";
}

void ScreenshotRunTest::pickSimulator()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, device);
    QFETCH(QString, hint);
    QFETCH(QString, udid);
    // The namespace is needed because the test slot of the same name hides the function inside
    // this class. An empty hint column becomes a missing hint, not an empty text.
    const std::optional<QString> picked =
        tsn::cli::pickSimulator(list, device, hint.isEmpty() ? std::nullopt : std::optional<QString>(hint));
    QCOMPARE(picked.value_or(QString()), udid);
}

void ScreenshotRunTest::sortAttachments_data()
{
    QTest::addColumn<QString>("suggested"); // "-": member absent
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("filed");     // empty: nothing
    QTest::addColumn<bool>("warned");

    // The name splits at "__" into language, view and type. The type begins with the configured
    // APP_IPHONE_67, so the counter and id behind it are cut off and the suffix is "iphone67".
    QTest::newRow("counter after the type") << "de-DE__home__APP_IPHONE_67_1_0A1B" << "a.png" << "de-DE/home_iphone67.png" << false;
    QTest::newRow("type of a slot left out by --slots")
        << "en-US__list__APP_IPAD_PRO_3GEN_129_0" << "a.png" << "en-US/list_ipad13.png" << false;
    // With no configured type to match, the counter cannot be told from the type. The whole part
    // is kept, so APP_IPHONE_65_0 becomes "iphone_65_0".
    QTest::newRow("unconfigured type as it is") << "de-DE__home__APP_IPHONE_65_0" << "a.png"
                                                << "de-DE/home_iphone_65_0.png" << false;
    // The exported name takes over, and its extension is removed before the parts are read.
    QTest::newRow("exported name when there is no suggestion") << "-" << "de-DE__x__APP_IPHONE_67.png"
                                                               << "de-DE/x_iphone67.png" << false;
    // Names that do not have the three parts, or whose language is not configured, belong to other
    // attachments. They are skipped without a warning.
    QTest::newRow("two parts") << "home__APP_IPHONE_67" << "a.png" << "" << false;
    QTest::newRow("language not configured") << "fr-FR__home__APP_IPHONE_67" << "a.png" << "" << false;
    // From here on the name has the right form but would lead outside the intended folder. Such an
    // entry is not filed and gives a warning.
    QTest::newRow("view climbs out") << "de-DE__..__APP_IPHONE_67" << "a.png" << "" << true;
    QTest::newRow("view with a slash") << "de-DE__a/b__APP_IPHONE_67" << "a.png" << "" << true;
    QTest::newRow("type with a slash") << "de-DE__home__APP/../../evil" << "a.png" << "" << true;
    QTest::newRow("export outside its folder") << "de-DE__home__APP_IPHONE_67" << "../a.png" << "" << true;
}

void ScreenshotRunTest::sortAttachments()
{
    QFETCH(QString, suggested);
    QFETCH(QString, exported);
    QFETCH(QString, filed);
    QFETCH(bool, warned);

    // The export folder sits one level down, so that "../a.png" points to a place inside the
    // test's folder.
    const QString raw = m_dir->path() + "/raw/export";
    QVERIFY(QDir().mkpath(raw));
    QVERIFY(writeBytes(raw + "/a.png", "new image"));
    QVERIFY(writeBytes(raw + "/de-DE__x__APP_IPHONE_67.png", "new image"));
    // The file outside really exists, so the last row fails because of its path and not because
    // there is nothing to copy.
    QVERIFY(writeBytes(m_dir->path() + "/raw/a.png", "outside image"));
    // Occupies the target of the first row, which must replace it; rows that file nothing must
    // leave it alone.
    QVERIFY(writeBytes(library() + "/de-DE/home_iphone67.png", "old image"));
    QJsonObject attachment{{"exportedFileName", exported}};
    if (suggested != "-")
        attachment.insert("suggestedHumanReadableName", suggested);
    // The layout of an exported manifest: a list of tests, each with its own list of attachments.
    QVERIFY(writeBytes(raw + "/manifest.json",
                       QJsonDocument(QJsonArray{QJsonObject{{"attachments", QJsonArray{attachment}}}}).toJson()));

    // Taken before the call, so that the listing afterwards can differ by the one filed image at
    // most.
    QStringList expected = filesBelow(library());
    const FilingResult result = tsn::cli::sortAttachments(raw, fastlane(), "screenshots_ios",
                                                          twoLanguageConfig({"APP_IPHONE_67", "APP_IPAD_PRO_3GEN_129"}));
    // The manifest counts as read even if its one entry is refused; that is reported through the
    // warnings.
    QVERIFY(result.manifestRead);
    QCOMPARE(result.count, filed.isEmpty() ? 0 : 1);
    QCOMPARE(result.warnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(result.warnings.first().startsWith("⚠️  Attachment „"), qPrintable(result.warnings.first()));
    // Nothing else lands in the library, no temporary file either.
    if (!filed.isEmpty() && !expected.contains(filed))
        expected.append(filed);
    expected.sort();
    QCOMPARE(filesBelow(library()), expected);
    // The new content also has to show up where a file of that name was already there.
    if (!filed.isEmpty())
        QCOMPARE(fileContents(library() + "/" + filed), QByteArray("new image"));
    else
        QCOMPARE(fileContents(library() + "/de-DE/home_iphone67.png"), QByteArray("old image"));
}

void ScreenshotRunTest::brokenManifestFilesNothing()
{
    const QString raw = m_dir->path() + "/raw";
    const ScreenshotConfig config = twoLanguageConfig({"APP_IPHONE_67"});
    // No file at all, an object where a list is expected, and a list whose entry is not an object.
    // All three must end in the same way.
    for (const QByteArray &manifest : {QByteArray(), QByteArray("{\"attachments\":[]}"), QByteArray("[1]")}) {
        QVERIFY(QDir().mkpath(raw));
        if (!manifest.isEmpty())
            QVERIFY(writeBytes(raw + "/manifest.json", manifest));
        const FilingResult result = tsn::cli::sortAttachments(raw, fastlane(), "screenshots_ios", config);
        QVERIFY(!result.manifestRead);
        QCOMPARE(result.count, 0);
        QCOMPARE(result.warnings, QStringList("⚠️  Kein/kaputtes Manifest unter " + raw + "/manifest.json."));
        // The next round starts without a manifest, so no earlier file can be read by mistake.
        QVERIFY(QDir(raw).removeRecursively());
    }
}

void ScreenshotRunTest::registerSelectionAppendsNewNames()
{
    // The folder for fr-FR stays empty, to show what happens to a language without images.
    QVERIFY(QDir().mkpath(library() + "/en-US"));
    QVERIFY(QDir().mkpath(library() + "/fr-FR"));
    for (const char *name : {"de-DE/a.png", "de-DE/b.png", "en-US/c.png"})
        QVERIFY(writeBytes(library() + "/" + name, "image"));
    // Replaces the selection written by init. b.png is selected although a.png sorts first, and
    // gone.png has no file.
    QVERIFY(ScreenshotSelectionStore::save({{"de-DE", {"b.png"}}, {"fr-FR", {"gone.png"}}}, fastlane()));

    QVERIFY(registerSelection(fastlane(), "screenshots_ios", {"de-DE", "en-US", "fr-FR"}));
    // b.png keeps its place, and a.png and old.png follow by name; old.png comes from init. en-US
    // gets a new entry.
    QCOMPARE(ScreenshotSelectionStore::load(fastlane()),
             ScreenshotSelection({{"de-DE", {"b.png", "a.png", "old.png"}},
                                  {"en-US", {"c.png"}},
                                  {"fr-FR", {"gone.png"}}})); // no images: entry untouched
}

void ScreenshotRunTest::backupLegacyCopiesTheWholeSet()
{
    // The half second is there to show that the stamp drops it and does not round up to 40.
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 28, 39, 500), Qt::UTC);
    // First the set's folder does not exist, then it exists but is empty. Neither counts as a
    // failure, and no empty backup folder is created.
    QCOMPARE(backupLegacy(fastlane(), "screenshots", now).outcome, BackupResult::Outcome::NothingToBackUp);
    QVERIFY(QDir().mkpath(fastlane() + "/screenshots"));
    QCOMPARE(backupLegacy(fastlane(), "screenshots", now).outcome, BackupResult::Outcome::NothingToBackUp);
    QVERIFY(!QFileInfo::exists(fastlane() + "/screenshots_legacy"));

    // The link's target is relative, so a copy of it inside the backup can point at the backed-up
    // picture.
    QVERIFY(QFile::link("de-DE/old.png", library() + "/latest.png"));
    const BackupResult first = backupLegacy(fastlane(), "screenshots_ios", now);
    QCOMPARE(first.outcome, BackupResult::Outcome::BackedUp);
    QCOMPARE(first.folder, "screenshots_ios_legacy/2026-12-15T09-28-39Z");
    // A second run within the same second gets its own folder.
    const BackupResult second = backupLegacy(fastlane(), "screenshots_ios", now);
    // The same time gives the same stamp, and the "-2" keeps the second backup from mixing with
    // the first.
    QCOMPARE(second.folder, "screenshots_ios_legacy/2026-12-15T09-28-39Z-2");
    for (const BackupResult &backup : {first, second}) {
        const QString folder = fastlane() + "/" + backup.folder;
        QCOMPARE(filesBelow(folder), QStringList({".DS_Store", "de-DE/old.png", "latest.png"}));
        // The link was copied as a link and resolves within its own backup, not back to the
        // library, where the picture may change later.
        QCOMPARE(QFileInfo(folder + "/latest.png").symLinkTarget(), folder + "/de-DE/old.png");
    }
}

void ScreenshotRunTest::backupLegacyFailureIsReported()
{
    // A named pipe cannot be copied: the backup fails halfway and leaves no partial set.
    QVERIFY(::mkfifo(QFile::encodeName(library() + "/de-DE/pipe").constData(), 0600) == 0);
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 28, 39), Qt::UTC);
    const BackupResult result = backupLegacy(fastlane(), "screenshots_ios", now);
    QCOMPARE(result.outcome, BackupResult::Outcome::Failed);
    // The error names the stamped folder that was attempted. The cause behind it is left open,
    // since its wording is not what this test is about.
    QVERIFY2(result.error.startsWith("Der alte Satz ließ sich nicht nach screenshots_ios_legacy/2026-12-15T09-28-39Z/ "
                                     "sichern: "),
             qPrintable(result.error));
    // Files copied before the pipe was reached are removed again, so a half-finished folder cannot
    // pass for a backup.
    QCOMPARE(QDir(fastlane() + "/screenshots_ios_legacy").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(ScreenshotRunTest)
#include "tst_screenshotrun.moc"
