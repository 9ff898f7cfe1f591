// The simulator launch script, run by /bin/sh as the application runs it, against the
// stand-in Xcode tools of tests/stubs (fixtures in tests/fixtures/automation/simulator):
// progress lines, the tool calls in order, the device and scheme choice, and inserted
// values that arrive literally.
#include "app/automation/SimDevice.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/runs/LaneRunModel.h"
#include "core/XcodeProject.h"
#include "core/support/Files.h"
#include "core/support/Text.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace tsn;
using Environment = QMap<QString, QString>;

namespace {

// The expected progress lines spell this identifier out as "== Starte de.example.tessa ==", so
// changing it means changing those literals too.
const QString launchBundleID = QStringLiteral("de.example.tessa");
// The device of the fixture listing: iPhone 16 Pro Max of the newest iOS runtime.
const QString fixtureDevice = QStringLiteral("A7B8C9D0-E1F2-4A3B-8C4D-5E6F7A8B9C0D");
// Inserted values that a shell would act on if they were not quoted.
const QString trickyValue = QStringLiteral("$(touch pwned) `touch pwned2` \"q\" it's \\n ${HOME}");

QString fixtures()
{
    return test::testFixtures() + QStringLiteral("/automation/simulator");
}

// The products folder the script is expected to read from the build settings. The expected app
// path is built from it, as products() + "/Tessa.app".
QString products()
{
    return fixtures() + QStringLiteral("/products");
}

// The progress lines of a run's output, the lines the script prints itself.
QStringList progressLines(const test::ShellRun &run)
{
    QStringList lines;
    for (const QString &line : run.lines()) {
        // Tool output such as "** BUILD SUCCEEDED **" is dropped. "Kein passendes" has to be
        // matched separately because the script prints that failure without the "== " frame, and
        // deviceChoice() reads it as the last progress line.
        if (line.startsWith(QLatin1String("== ")) || line.startsWith(QLatin1String("Kein passendes")))
            lines.append(line);
    }
    return lines;
}

} // namespace

// A typical test places files with override(), builds the script text, executes it with run(),
// then compares progressLines() with the expected messages and calls() with the expected tool
// calls. The tests share the stub home and two environment variables, while everything a run
// writes goes to a folder that init() replaces.
class SimulatorLaunchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void launchAssignments_data();
    void launchAssignments();
    void coordinates_data();
    void coordinates();
    void launchTarget_data();
    void launchTarget();

    void plainLaunchEndToEnd();
    void launchWithOptionsLocationAndRecorder();
    void valuesArriveLiterally();
    void schemeChoice_data();
    void schemeChoice();
    void deviceChoice_data();
    void deviceChoice();
    void bootedDeviceIsNotBootedAgain();
    void failedBuildEndsTheScript();
    void xcodebuildErrorsStayInTheLog();
    void appendedCommandsSeeTheDevice();
    void projectScriptRunsAsARun();
    void launchRunWithoutXcodeStartsNothing();

private:
    // Only a path: init() creates the folder empty, and the tests that need a project.pbxproj copy
    // one into it.
    QString projectPath() const { return m_dir->filePath(QStringLiteral("Tessa.xcodeproj")); }
    void override(const QString &name, const QByteArray &bytes);
    // The working folder is the test's temporary folder, which is why valuesArriveLiterally()
    // looks there for files that an expanded value would have created.
    test::ShellRun run(const QString &script) { return test::runLoginShell(script, m_dir->path()); }
    // Each logged tool call as its arguments ("child" lines: the variables a launch hands on).
    QList<QStringList> calls() const;
    // Compares the first two words of a call only. For example, "xcodebuild" with "-project"
    // returns the listing, the build settings and the build call together, in the order they were
    // logged.
    QList<QStringList> callsOf(const QString &first, const QString &second) const;

    // Created once in initTestCase() and kept for all tests, unlike m_dir, which each test
    // function and each data row gets anew.
    std::unique_ptr<test::StubShellHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SimulatorLaunchTest::initTestCase()
{
    m_home = std::make_unique<test::StubShellHome>();
}

// Qt Test calls this before every test function and every data row, so neither overrides nor
// logged calls carry over from one to the next.
void SimulatorLaunchTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("overrides"))));
    QVERIFY(QDir().mkpath(projectPath()));
    // The overrides folder comes first in the colon-separated list, so a file placed there takes
    // the place of the fixture of the same name. With the order reversed, the tests that use
    // override() would see the standard fixtures.
    qputenv("TSN_XCRUN_FIXTURES", QFile::encodeName(m_dir->filePath(QStringLiteral("overrides")) + u':' + fixtures()));
    // The log lies in the fresh folder, so the counts of calls in each test start at zero.
    qputenv("TSN_XCRUN_LOG", QFile::encodeName(m_dir->filePath(QStringLiteral("calls.log"))));
}

void SimulatorLaunchTest::override(const QString &name, const QByteArray &bytes)
{
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("overrides/") + name), bytes));
}

// Reads the log again on each use, so a test that indexes into the calls several times takes one
// copy first.
QList<QStringList> SimulatorLaunchTest::calls() const
{
    return test::loggedCalls(m_dir->filePath(QStringLiteral("calls.log")));
}

QList<QStringList> SimulatorLaunchTest::callsOf(const QString &first, const QString &second) const
{
    QList<QStringList> result;
    for (const QStringList &call : calls()) {
        // value() yields an empty string for a missing index, so a logged call with fewer than two
        // words simply does not match.
        if (call.value(0) == first && call.value(1) == second)
            result.append(call);
    }
    return result;
}

void SimulatorLaunchTest::launchAssignments_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QStringList>("assignments");
    QTest::newRow("none") << QMap<QString, QString>{} << QStringList{};
    // The order is that of the character codes, as QMap sorts its keys: B (0x42), then the
    // underscore (0x5F), then a (0x61). A fixed order keeps the script text the same for the same
    // environment.
    QTest::newRow("upper case before lower case")
        << QMap<QString, QString>{{"a", "1"}, {"B", "2"}, {"_x", "3"}}
        << QStringList{"SIMCTL_CHILD_B='2'", "SIMCTL_CHILD__x='3'", "SIMCTL_CHILD_a='1'"};
    // A hyphen, a leading digit, an empty name, letters outside ASCII and a space each rule a name
    // out. Only X1 is left, because a digit is allowed after the first character.
    QTest::newRow("no shell names left out")
        << QMap<QString, QString>{{"MY-FLAG", "1"}, {"1X", "2"}, {"", "3"}, {QStringLiteral("Grüße"), "4"},
                                  {"X1", "5"}, {"A B", "6"}}
        << QStringList{"SIMCTL_CHILD_X1='5'"};
    // Inside single quotes a shell expands nothing, so only the apostrophe needs care: the quote
    // is closed, an escaped apostrophe added and the quote opened again, which turns it's into
    // 'it'\''s'. An empty value is kept as '' and not left out.
    QTest::newRow("values quoted") << QMap<QString, QString>{{"V", "it's $(x)"}, {"E", ""}}
                                   << QStringList{"SIMCTL_CHILD_E=''", "SIMCTL_CHILD_V='it'\\''s $(x)'"};
}

void SimulatorLaunchTest::launchAssignments()
{
    // The alias is needed here: the comma in QMap<QString, QString> would split the argument of
    // the QFETCH macro in two.
    QFETCH(Environment, environment);
    QFETCH(QStringList, assignments);
    QCOMPARE(SimulatorLaunch::launchAssignments(environment), assignments);
}

void SimulatorLaunchTest::coordinates_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("text");
    // 13.0 must not shrink to "13", while 52.52 gets no extra digits.
    QTest::newRow("whole number keeps .0") << 52.52 << 13.0 << "52.52,13.0";
    QTest::newRow("negative") << 37.3349 << -122.009 << "37.3349,-122.009";
    // The double sum of 0.1 and 0.2 is not the double nearest to 0.3, so it takes 17 significant
    // digits to read back the same value. Negative zero keeps its sign.
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << -0.0 << "0.30000000000000004,-0.0";
}

void SimulatorLaunchTest::coordinates()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, text);
    QCOMPARE(SimulatorLaunch::coordinatesText({latitude, longitude}), text);
}

void SimulatorLaunchTest::launchTarget_data()
{
    QTest::addColumn<QString>("pbxproj"); // a shared fixture; empty: none
    QTest::addColumn<bool>("hasXcodeProject");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<SimPlatform>("platform");
    QTest::newRow("the application target") << "kraftstoff" << true << "Kraftstoff" << SimPlatform::IOS;
    // The chosen scheme is the target's name as written in the project file, here in lower case,
    // and not the name set on the XcodeProject.
    QTest::newRow("the iOS app before the watch app") << "pocket-casts-ios" << true << "podcasts" << SimPlatform::IOS;
    QTest::newRow("the record's app, not the Mac login helper before it")
        << "home-assistant-ios" << true << "App" << SimPlatform::IOS;
    // The project folder exists but holds no project.pbxproj, so no target can be read and the
    // scheme falls back to the project's name with iOS as the platform.
    QTest::newRow("unreadable project file") << "" << true << "Projekt" << SimPlatform::IOS;
    // Here even xcodeprojPath stays empty, and the result is the same fallback.
    QTest::newRow("no Xcode project") << "" << false << "Projekt" << SimPlatform::IOS;
}

void SimulatorLaunchTest::launchTarget()
{
    QFETCH(QString, pbxproj);
    QFETCH(bool, hasXcodeProject);
    QFETCH(QString, scheme);
    QFETCH(SimPlatform, platform);
    XcodeProject project;
    // Differs from every target name expected from the fixtures, so a result of "Projekt" can only
    // come from the fallback.
    project.name = QStringLiteral("Projekt");
    if (hasXcodeProject)
        project.xcodeprojPath = projectPath();
    if (!pbxproj.isEmpty()) {
        // Placed inside the branch so that the rows without a project file do not depend on the
        // shared fixtures.
        TSN_REQUIRE_SHARED_FIXTURES();
        // QFile::copy() does not overwrite and does not create folders. It relies on init() having
        // made a new, empty project folder for this row.
        QVERIFY(QFile::copy(test::sharedFixtures() + QStringLiteral("/pbxproj/") + pbxproj + QStringLiteral(".pbxproj"),
                            projectPath() + QStringLiteral("/project.pbxproj")));
    }
    // The extra parentheses keep the comma in the braces from being read as a macro argument
    // separator.
    QCOMPARE(SimulatorLaunch::launchTarget(project), (SimulatorLaunch::LaunchTarget{scheme, platform}));
}

void SimulatorLaunchTest::plainLaunchEndToEnd()
{
    const test::ShellRun result =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS));
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    // The whole list is compared, so a missing, additional or reordered message fails the test.
    QCOMPARE(progressLines(result),
             (QStringList{
                 "== Start: ermittle Scheme (xcodebuild -list, kann bei Systemlast kurz dauern)… ==",
                 "== Scheme: Tessa ==",
                 "== Wähle neuestes iPhone-Device (neuestes Runtime, höchstes Modell, bevorzugt Pro Max)… ==",
                 "== Boote " + fixtureDevice + " ==",
                 "== Device: " + fixtureDevice + " (iOS Simulator) ==",
                 "== Ermittle Ausgabeort in Xcodes DerivedData… ==",
                 "== Produkte: " + products() + " ==",
                 "== Baue Tessa (Debug, Xcodes gemeinsame DerivedData, daher inkrementell) ==",
                 "== App gebaut: " + products() + "/Tessa.app ==",
                 "== Installiere ==",
                 "== Starte de.example.tessa ==",
                 "== Start-Optionen -> Env: - | Args: - ==",
                 "== Fertig, navigiere jetzt im Simulator zur gewünschten Ansicht ==",
             }));
    // This line comes from the build tool and not from the script, so it shows that the tool's
    // output reaches the log as well.
    QVERIFY(result.lines().contains(QStringLiteral("** BUILD SUCCEEDED **")));
    const QString destination = "platform=iOS Simulator,id=" + fixtureDevice;
    // The build settings call and the build call must share these arguments. The products folder
    // is read from the first and the app is installed from there after the second, so a different
    // configuration or destination would point at another folder.
    const QStringList target{"-project", projectPath(), "-scheme", "Tessa", "-configuration", "Debug", "-destination",
                             destination};
    // The order carries dependencies: the scheme and the device must be known before the first
    // call with -destination, and the app must be built before it is installed. A plain launch
    // also has no terminate call and no --terminate-running-process, which appear in the recorder
    // launch.
    QCOMPARE(calls(), (QList<QStringList>{
                          {"xcodebuild", "-project", projectPath(), "-list"},
                          {"simctl", "list", "devices", "available"},
                          {"simctl", "list", "devices", "booted"},
                          {"simctl", "boot", fixtureDevice},
                          {"simctl", "bootstatus", fixtureDevice, "-b"},
                          QStringList{"xcodebuild"} + target + QStringList{"-showBuildSettings"},
                          QStringList{"xcodebuild"} + target + QStringList{"ONLY_ACTIVE_ARCH=YES", "build"},
                          {"open", "-b", "com.apple.dt.Devices"},
                          {"simctl", "install", fixtureDevice, products() + "/Tessa.app"},
                          // Neither variables nor arguments.
                          {"simctl", "launch", fixtureDevice, launchBundleID},
                      }));
}

// Uses all optional parameters of the script at once: the Release configuration, variables,
// arguments, a location and the recorder.
void SimulatorLaunchTest::launchWithOptionsLocationAndRecorder()
{
    const QString library = m_dir->filePath(QStringLiteral("recorder/libTessarinRecorder.dylib"));
    const RecorderInjection injection{m_dir->filePath(QStringLiteral("recorder")), library, 40123,
                                      QStringLiteral("arm64-apple-ios15.0-simulator")};
    // Only the two source files are written here. The library does not exist yet, so the script
    // has to build it, which the "Baue Recorder-dylib" line and the two compiler calls confirm.
    QVERIFY(QDir().mkpath(injection.sourceDirectory));
    QVERIFY(writeFileAtomically(injection.sourceDirectory + QStringLiteral("/recorder.swift"), "swift"));
    QVERIFY(writeFileAtomically(injection.sourceDirectory + QStringLiteral("/ctor.c"), "c"));
    // The plan's own DYLD_INSERT_LIBRARIES and TSR_PORT give way to the recorder's.
    const QMap<QString, QString> environment{{"b", "2"}, {"A", "1"}, {"MY-FLAG", "x"},
                                             {"DYLD_INSERT_LIBRARIES", "/plan/lib.dylib"}, {"TSR_PORT", "1"}};
    const test::ShellRun result =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS,
                                    BuildConfiguration::Release, environment, {"-screenshotMode", "YES"},
                                    PlanLocation{52.52, 13.0}, injection));
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    const QStringList lines = progressLines(result);
    // The recorder is prepared before the scheme is looked up, so these are the first two lines of
    // the run.
    QCOMPARE(lines.mid(0, 2), (QStringList{"== Recorder-dylib vorbereiten… ==",
                                           "== Baue Recorder-dylib (Template neu/geändert) =="}));
    QVERIFY(lines.contains("== Baue Tessa (Release, Xcodes gemeinsame DerivedData, daher inkrementell) =="));
    // The options line shows the variables as the plan gives them, including its own library and
    // port 1. What the app really receives is checked further down through the "child" calls.
    QCOMPARE(lines.mid(lines.indexOf("== Installiere ==")),
             (QStringList{
                 "== Installiere ==",
                 "== Standort setzen: 52.52,13.0 ==",
                 "== Starte de.example.tessa mit Recorder-Injektion (Port 40123) ==",
                 "== Start-Optionen -> Env: SIMCTL_CHILD_A='1' SIMCTL_CHILD_DYLD_INSERT_LIBRARIES='/plan/lib.dylib' "
                 "SIMCTL_CHILD_TSR_PORT='1' SIMCTL_CHILD_b='2' | Args: -screenshotMode YES ==",
                 "== Aufnahme läuft: navigiere per Hand im Simulator, die Taps erscheinen in Tessarin Studio ==",
             }));

    const QList<QStringList> all = calls();
    const QString source = injection.sourceDirectory;
    // ctor.c is compiled first because the swiftc call links the resulting ctor.o into the
    // library.
    QCOMPARE(all.mid(0, 2), (QList<QStringList>{
                                {"-sdk", "iphonesimulator", "clang", "-c", source + "/ctor.c", "-target",
                                 "arm64-apple-ios15.0-simulator", "-o", source + "/ctor.o"},
                                {"-sdk", "iphonesimulator", "swiftc", "-emit-library", "-target",
                                 "arm64-apple-ios15.0-simulator", source + "/recorder.swift", source + "/ctor.o", "-o",
                                 library},
                            }));
    QVERIFY(QFileInfo::exists(library));
    const qsizetype install = all.indexOf({"simctl", "install", fixtureDevice, products() + "/Tessa.app"});
    // indexOf() returns -1 when the call is not found. Without this check, install + 1 would be 0
    // and the next comparison would run over the whole log, hiding the real reason.
    QVERIFY(install > 0);
    // The location is set before the app starts, so it is in place at launch. The last four
    // entries show the recorder's library and port 40123 in place of the plan's values, while A
    // and b pass through unchanged.
    QCOMPARE(all.mid(install + 1),
             (QList<QStringList>{
                 {"simctl", "location", fixtureDevice, "set", "52.52,13.0"},
                 {"simctl", "terminate", fixtureDevice, launchBundleID},
                 {"simctl", "launch", "--terminate-running-process", fixtureDevice, launchBundleID, "-screenshotMode", "YES"},
                 {"child", "SIMCTL_CHILD_A=1"},
                 {"child", "SIMCTL_CHILD_DYLD_INSERT_LIBRARIES=" + library},
                 {"child", "SIMCTL_CHILD_TSR_PORT=40123"},
                 {"child", "SIMCTL_CHILD_b=2"},
             }));
}

void SimulatorLaunchTest::valuesArriveLiterally()
{
    // A project folder and every inserted value with what a shell would expand.
    const QString project = m_dir->filePath(QStringLiteral("it's \"my\" `app` $(touch pwned3).xcodeproj"));
    QVERIFY(QDir().mkpath(project));
    const QMap<QString, QString> environment{{"TRICKY", trickyValue}};
    // The lone apostrophe would leave a quote open if it were inserted as it is, and "-a b" must
    // stay one argument and not become two.
    const QStringList arguments{trickyValue, QStringLiteral("'"), QStringLiteral("-a b")};
    const QString bundle = QStringLiteral("de.example.it's$(touch pwned4)");
    const test::ShellRun result = run(SimulatorLaunch::script(project, QStringLiteral("Tessa"), bundle,
                                                              SimPlatform::IOS, BuildConfiguration::Debug, environment,
                                                              arguments));
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));

    const QStringList lines = progressLines(result);
    QVERIFY(lines.contains("== Starte " + bundle + " =="));
    // The two halves of the line differ: variables appear in their quoted form, as they stand in
    // the script, while arguments appear bare and joined by spaces.
    QVERIFY(lines.contains("== Start-Optionen -> Env: SIMCTL_CHILD_TRICKY=" + shellQuote(trickyValue)
                           + " | Args: " + arguments.join(u' ') + " =="));
    // The first such call is the scheme listing. Its words are "xcodebuild", "-project" and the
    // path, so index 2 is the project path.
    QCOMPARE(callsOf("xcodebuild", "-project").value(0).value(2), project);
    // Comparing the whole list also proves that there was exactly one launch call and that each
    // argument arrived as a word of its own.
    QCOMPARE(callsOf("simctl", "launch"), (QList<QStringList>{QStringList{"simctl", "launch", fixtureDevice, bundle}
                                                             + arguments}));
    QVERIFY(calls().contains(QStringList{"child", "SIMCTL_CHILD_TRICKY=" + trickyValue}));
    // Nothing ran: no file appeared in the working folder.
    for (const char *name : {"pwned", "pwned2", "pwned3", "pwned4"})
        QVERIFY2(!QFileInfo::exists(m_dir->filePath(QString::fromLatin1(name))), name);
}

void SimulatorLaunchTest::schemeChoice_data()
{
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("chosen"); // empty: none, and the build settings fail

    QTest::newRow("the requested one") << QStringList{"TessaTests", "Tessa", "TessaWidgetExtension"} << "Tessa"
                                       << "Tessa";
    // The longer name is listed first, so a search for "Tessa" anywhere in a line would stop at
    // the wrong entry.
    QTest::newRow("a whole line, not a part") << QStringList{"Tessa Pro", "Tessa"} << "Tessa" << "Tessa";
    // Read as a regular expression, the dot in "Demo.App" would also match the X of "DemoXApp",
    // which is listed first.
    QTest::newRow("a name, not a pattern") << QStringList{"DemoXApp", "Demo.App"} << "Demo.App" << "Demo.App";
    // A search tool must not take the requested name for one of its own options.
    QTest::newRow("a name beginning with a dash") << QStringList{"Other", "-v"} << "-v" << "-v";
    QTest::newRow("a name with spaces and a quote") << QStringList{"Other", "Rick's App"} << "Rick's App"
                                                    << "Rick's App";
    // The first six names are each ruled out by one of the filters. "MyApp" is the first one left,
    // and "Second" is never reached.
    QTest::newRow("fallback skips extensions, clips, watch and tests")
        << QStringList{"MyAppTests", "MyWidgetExtension", "ClipKit", "My watch app", "MyComplication", "UITest",
                       "MyApp", "Second"}
        << "Missing" << "MyApp";
    // "Tests" rules a scheme out at the end of its name, as in "MyAppTests", but not at the
    // beginning.
    QTest::newRow("fallback keeps Tests inside a name") << QStringList{"TestsHarness", "Other"} << "Missing"
                                                        << "TestsHarness";
    QTest::newRow("no schemes") << QStringList{} << "Tessa" << "";
}

void SimulatorLaunchTest::schemeChoice()
{
    QFETCH(QStringList, schemes);
    QFETCH(QString, requested);
    QFETCH(QString, chosen);
    // The target "Demo" is listed above the schemes in the same indentation. The row without
    // schemes expects an empty choice, so the script must read only what follows "Schemes:".
    QByteArray list = "Information about project \"Demo\":\n    Targets:\n        Demo\n\n    Schemes:\n";
    for (const QString &scheme : std::as_const(schemes))
        list += "        " + scheme.toUtf8() + '\n';
    override(QStringLiteral("xcodebuild-list.txt"), list);

    const test::ShellRun result = run(SimulatorLaunch::script(projectPath(), requested, launchBundleID, SimPlatform::IOS));
    // With no scheme found the expected line is "== Scheme:  ==", with two spaces around the empty
    // name.
    QVERIFY(progressLines(result).contains("== Scheme: " + chosen + " =="));
    if (chosen.isEmpty()) {
        QCOMPARE(result.exitCode, 65); // the build settings' status
        // The listing and the build settings were asked for, and the build itself was not reached.
        QCOMPARE(callsOf("xcodebuild", "-project").size(), 2);
        QVERIFY(!progressLines(result).contains(QStringLiteral("== Installiere ==")));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    const QList<QStringList> builds = callsOf("xcodebuild", "-project");
    QCOMPARE(builds.size(), 3);
    // The third call is the build. After "xcodebuild", "-project" and the path, the scheme option
    // and its value stand at indexes 3 and 4.
    QCOMPARE(builds.at(2).mid(3, 2), (QStringList{"-scheme", chosen}));
}

void SimulatorLaunchTest::deviceChoice_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<SimPlatform>("platform");
    QTest::addColumn<QString>("device"); // empty: none found

    // Each listing starts with an iPhone 17 Pro Max under the older iOS 18.2. It is never the
    // expected device, which shows that the newest runtime counts before the model.
    const QString header = QStringLiteral("== Devices ==\n-- iOS 18.2 --\n"
                                          "    iPhone 17 Pro Max (11111111-1111-4111-8111-111111111111) (Shutdown)\n"
                                          "-- iOS 26.0 --\n");
    // The highest number is 16, shared by three devices, and Pro Max decides between them. The
    // expected device is neither the first nor the last in the list, so taking one end would fail.
    QTest::newRow("Pro Max among 15, 16 Pro, 16 Pro Max and 16")
        << header + "    iPhone 15 (22222222-2222-4222-8222-222222222222) (Shutdown)\n"
                    "    iPhone 16 Pro (33333333-3333-4333-8333-333333333333) (Shutdown)\n"
                    "    iPhone 16 Pro Max (44444444-4444-4444-8444-444444444444) (Shutdown)\n"
                    "    iPhone 16 (55555555-5555-4555-8555-555555555555) (Shutdown)\n"
        << SimPlatform::IOS << "44444444-4444-4444-8444-444444444444";
    // The 3 in "3rd generation" must not count as a model number. With 0 for the SE, the iPhone 8
    // wins although it is listed second.
    QTest::newRow("SE has number 0")
        << header + "    iPhone SE (3rd generation) (22222222-2222-4222-8222-222222222222) (Shutdown)\n"
                    "    iPhone 8 (33333333-3333-4333-8333-333333333333) (Shutdown)\n"
        << SimPlatform::IOS << "33333333-3333-4333-8333-333333333333";
    QTest::newRow("equally good: the first listed")
        << header + "    iPhone 16 (22222222-2222-4222-8222-222222222222) (Shutdown)\n"
                    "    iPhone 16 (33333333-3333-4333-8333-333333333333) (Shutdown)\n"
        << SimPlatform::IOS << "22222222-2222-4222-8222-222222222222";
    // The iPhone under iOS 18.2 is not used as a substitute: once the newest runtime is settled,
    // an empty result stays empty.
    QTest::newRow("newest runtime without iPhone")
        << header + "    iPad Pro 13-inch (M4) (22222222-2222-4222-8222-222222222222) (Shutdown)\n"
        << SimPlatform::IOS << "";
    QTest::newRow("watchOS from the fixture") << QString() << SimPlatform::WatchOS
                                              << "2A3B4C5D-6E7F-4081-9223-A4B5C6D7E8F9";
    QTest::newRow("tvOS from the fixture") << QString() << SimPlatform::TvOS << "D4C3B2A1-0F9E-4D8C-B7A6-958473625140";
    QTest::newRow("visionOS from the fixture") << QString() << SimPlatform::VisionOS
                                               << "C0FFEE00-1234-4567-89AB-CDEF01234567";
}

void SimulatorLaunchTest::deviceChoice()
{
    QFETCH(QString, listing);
    QFETCH(SimPlatform, platform);
    QFETCH(QString, device);
    // Rows with an empty listing leave the fixture in place, which also holds devices of the other
    // platforms.
    if (!listing.isEmpty())
        override(QStringLiteral("simctl-list.txt"), listing.toUtf8());
    const SimDevice::PlatformNames names = SimDevice::names(platform);

    const test::ShellRun result = run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, platform));
    // The shell form and the application's own choice agree.
    const QString used = listing.isEmpty()
                             ? QString::fromUtf8(readFile(fixtures() + QStringLiteral("/simctl-list.txt")).value_or(""))
                             : listing;
    // The same listing goes through the C++ selection and the shell selection, and both are held
    // to one expected device. A change to the rules on one side has to be made on the other too.
    QCOMPARE(SimDevice::pick(used, platform).value_or(QString()), device);
    if (device.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(progressLines(result).last(), "Kein passendes " + names.family + "-Device gefunden");
        // The script stops before it boots anything when no device fits.
        QCOMPARE(callsOf("simctl", "boot").size(), 0);
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    // Only the family name changes with the platform. The rest of the message, including the
    // mention of Pro Max, is the same for a watch or a TV.
    QVERIFY(progressLines(result).contains("== Wähle neuestes " + names.family
                                           + "-Device (neuestes Runtime, höchstes Modell, bevorzugt Pro Max)… =="));
    QVERIFY(progressLines(result).contains("== Device: " + device + " (" + names.destination + ") =="));
    QCOMPARE(callsOf("simctl", "launch").value(0), (QStringList{"simctl", "launch", device, launchBundleID}));
}

void SimulatorLaunchTest::bootedDeviceIsNotBootedAgain()
{
    // Only the list of booted devices is replaced. The available devices still come from the
    // fixture, so the script picks the same device and then finds it already running.
    override(QStringLiteral("simctl-booted.txt"),
             "== Devices ==\n-- iOS 26.0 --\n    iPhone 16 Pro Max (" + fixtureDevice.toUtf8() + ") (Booted)\n");
    const test::ShellRun result =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS));
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QVERIFY(!progressLines(result).contains("== Boote " + fixtureDevice + " =="));
    QCOMPARE(callsOf("simctl", "boot").size(), 0);
    // Waiting for the boot is skipped together with the boot itself, and the launch still takes
    // place once.
    QCOMPARE(callsOf("simctl", "bootstatus").size(), 0);
    QCOMPARE(callsOf("simctl", "launch").size(), 1);
}

void SimulatorLaunchTest::failedBuildEndsTheScript()
{
    override(QStringLiteral("build.exit"), "65\n");
    // A tolerated failure does not end it.
    override(QStringLiteral("bootstatus.exit"), "3\n");
    const test::ShellRun result =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS));
    QCOMPARE(result.exitCode, 65);
    // The call was made and ended with status 3, yet the script went on to the build. The exit
    // code 65 above is therefore the build's.
    QCOMPARE(callsOf("simctl", "bootstatus").size(), 1);
    // In a successful run the build is followed by "open", so an xcodebuild call at the end of the
    // log shows that nothing came after the failure.
    QCOMPARE(calls().last().mid(0, 2), (QStringList{"xcodebuild", "-project"}));
    QVERIFY(!progressLines(result).contains(QStringLiteral("== Installiere ==")));
}

// A wrong scheme or a project that builds only through its workspace: what xcodebuild says
// about it reaches the log, while the schemes and the products folder are still read from
// its standard output alone.
void SimulatorLaunchTest::xcodebuildErrorsStayInTheLog()
{
    // A listing that succeeds but writes to standard error. The warning must show up in the log
    // without being mistaken for a scheme.
    override(QStringLiteral("list.err"), "xcodebuild: warning: Using the first of multiple matching destinations\n");
    const test::ShellRun listed =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS));
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.output));
    QVERIFY(listed.lines().contains(QStringLiteral("xcodebuild: warning: Using the first of multiple matching destinations")));
    QVERIFY(listed.lines().contains(QStringLiteral("== Scheme: Tessa ==")));

    // The second run in the same folder replaces the warning with an error and adds a failing exit
    // status.
    override(QStringLiteral("list.err"), "xcodebuild: error: 'Tessa.xcodeproj' does not exist.\n");
    override(QStringLiteral("list.exit"), "66\n");
    const test::ShellRun failed =
        run(SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS));
    // The listing's own status 66 does not end the script. It goes on with an empty scheme, and
    // the build settings call then ends it with 65.
    QCOMPARE(failed.exitCode, 65);
    const QStringList lines = failed.lines();
    QVERIFY2(lines.contains(QStringLiteral("xcodebuild: error: 'Tessa.xcodeproj' does not exist.")), qPrintable(failed.output));
    QVERIFY(lines.contains(QStringLiteral("== Scheme:  ==")));
    // The build settings of the empty scheme fail with the reason, after the last progress line.
    const qsizetype settings = lines.indexOf(QStringLiteral("== Ermittle Ausgabeort in Xcodes DerivedData… =="));
    // Guards the slice below: with -1 it would start at index 0 and compare the whole log.
    QVERIFY(settings >= 0);
    QCOMPARE(lines.mid(settings + 1),
             QStringList{QStringLiteral("xcodebuild: error: The project does not contain a scheme named \"\".")});
}

void SimulatorLaunchTest::appendedCommandsSeeTheDevice()
{
    // Appending works because the script ends with a line break, does not exit on success and
    // keeps the chosen device in DEV within the same shell. Callers that add their own commands
    // depend on all three.
    const QString script = SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS)
                           + QStringLiteral("printf 'appended %s\\n' \"$DEV\"\n");
    const test::ShellRun result = run(script);
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QCOMPARE(result.lines().last(), "appended " + fixtureDevice);
}

void SimulatorLaunchTest::projectScriptRunsAsARun()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    // The project screen's Simulator button: a shell run of the project's script.
    QVERIFY(QFile::copy(test::sharedFixtures() + QStringLiteral("/pbxproj/kraftstoff.pbxproj"),
                        projectPath() + QStringLiteral("/project.pbxproj")));
    // "Kraftstoff Tests" is listed before the application's scheme, so the choice must match the
    // whole name.
    override(QStringLiteral("xcodebuild-list.txt"),
             "    Schemes:\n        Kraftstoff Tests\n        Kraftstoff\n        Kraftstoff UI Tests\n");
    XcodeProject project;
    // Deliberately different from the target name: the run must report the scheme "Kraftstoff",
    // which can only come from the project file.
    project.name = QStringLiteral("Tessa");
    project.url = m_dir->path();
    project.xcodeprojPath = projectPath();
    QCOMPARE(SimulatorLaunch::projectScript(project), std::nullopt); // no bundle identifier
    project.bundleIdentifier = launchBundleID;
    const std::optional<QString> script = SimulatorLaunch::projectScript(project);
    // Must come before *script is used, because reading an empty optional is undefined.
    QVERIFY(script);

    // The application looks for the tools on its own PATH before it starts the script.
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    test::prependToPath(test::stubsDir());
    const std::unique_ptr<LaneRunModel> run =
        SimulatorLaunch::launchRun(QStringLiteral("Simulator: Tessa"), *script, project.url);
    run->start();
    // Keeps processing events while it waits, which the run needs to receive the output and the
    // end of its process. The 60 seconds are an upper limit, and the wait ends as soon as the run
    // does.
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), 60000);
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(0));
    QVERIFY(run->progress().recentLines.contains(QStringLiteral("== Scheme: Kraftstoff ==")));
    QCOMPARE(callsOf("simctl", "launch").value(0), (QStringList{"simctl", "launch", fixtureDevice, launchBundleID}));
}

// The Simulator button and the recorder's launch on a machine without Xcode: the run ends
// at once with the reason as its summary and log, and the script never starts.
void SimulatorLaunchTest::launchRunWithoutXcodeStartsNothing()
{
    test::NoXcodeTools noXcode;
    const std::unique_ptr<LaneRunModel> run = SimulatorLaunch::launchRun(
        QStringLiteral("Simulator: Tessa"),
        SimulatorLaunch::script(projectPath(), QStringLiteral("Tessa"), launchBundleID, SimPlatform::IOS), m_dir->path());
    // Stays empty until the callback is called, so the comparison with 127 also proves that the
    // callback ran.
    std::optional<int> finished;
    run->setOnFinish([&finished](int code) { finished = code; });
    run->start();
    const QString message = QStringLiteral("xcrun wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS).");
    // No events are processed between start() and this check, so the run must have ended within
    // start() itself.
    QVERIFY(!run->isRunning());
    // 127 is the status a shell reports for a command it cannot find.
    QCOMPARE(finished, std::optional<int>(127));
    QCOMPARE(run->progress().exitCode, std::optional<qint32>(127));
    QCOMPARE(run->progress().summary(), std::optional<QString>(message));
    QCOMPARE(run->progress().recentLines, QStringList{message});
    // Gives a script that was started by mistake time to log a call. Without the wait, the empty
    // log would prove little.
    QTest::qWait(200);
    QVERIFY(calls().isEmpty());
}

// Supplies main() and runs the private slots. The class is declared in a .cpp file, so the
// generated moc code has to be included after it, at the end.
QTEST_MAIN(SimulatorLaunchTest)
#include "tst_simulatorlaunch.moc"
