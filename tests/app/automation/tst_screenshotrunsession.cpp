// The screenshot run session: output lines fed one by one, the end of a run, the import
// into the staging folder, and whole runs of the script against the stand-in Xcode tools
// (tests/stubs, fixtures in tests/fixtures/automation/screenshotrun and .../simulator).
#include "app/automation/ScreenshotRunSession.h"
#include "app/platform/ApplicationSupport.h"
#include "app/runs/RunCenter.h"
#include "tests/app/automation/RunSessionRig.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace tsn;
using test::RunSessionRig;
using Kind = ScreenshotRunSession::Phase::Kind;

namespace {

// The key is "buildSteps." plus the run's name. expectedBuildSteps() reads the same entry through
// RunCenter with the bare name "Screenshots: Kraftstoff", so both sides have to build the key
// alike.
const QString buildStepsKey = QStringLiteral("buildSteps.Screenshots: Kraftstoff");

// Three shots, for the node tables.
ScreenshotPlan threeShots()
{
    // The rig's plan has the languages de-DE and en-US and the shots "Home Screen" and "Karte".
    // The third shot leaves one node still pending while another is done and a third is running.
    ScreenshotPlan plan = RunSessionRig::plan();
    plan.shots.append(Shot{QUuid::createUuid(), QStringLiteral("Profil"), {}, std::nullopt, std::nullopt});
    return plan;
}

// The node states language by language: "de-DE DRP en-US PPP".
QString states(const ScreenshotRunSession &session)
{
    QString text;
    QString language;
    for (const ShotNode &node : session.nodes()) {
        // A new group begins when the language changes, so this relies on the nodes of one
        // language standing next to each other.
        if (node.language != language) {
            language = node.language;
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + language + u' ';
        }
        // The letter is picked by the enum's number: 0 P pending, 1 R running, 2 D done, 3 F
        // failed, 4 S skipped. Reordering the states or adding one means changing this string too.
        text += QStringLiteral("PRDFS").at(int(node.state));
    }
    return text;
}

// Whether the stub log holds the call "simctl location <device> set <coordinates>".
bool locationSet(const RunSessionRig &rig, const QString &device, const QString &coordinates)
{
    // The whole argument list is compared, so a call with one argument more or less does not
    // count.
    const QStringList wanted{QStringLiteral("simctl"), QStringLiteral("location"), device, QStringLiteral("set"),
                             coordinates};
    return rig.calls().contains(wanted);
}

int callsOf(const RunSessionRig &rig, const QString &first, const QString &second)
{
    int count = 0;
    // value() gives an empty string past the end of the list, so calls with fewer than two words
    // are simply not counted.
    for (const QStringList &call : rig.calls())
        count += call.value(0) == first && call.value(1) == second ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests up to withoutXcodeNothingStarts()
// mostly feed lines or stop at the start; the last three run the script as a child process and
// need the event loop.
class ScreenshotRunSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void nodesAndProgress();
    void markerLines_data();
    void markerLines();
    void deviceAndDocuments();
    void locationGoesToBootedThenToTheDevice();
    void locationWithoutAnswerSaysSoInTheLog();
    void recentLinesKeepTheLast400();
    void successfulFinish();
    void failedFinish();
    void expectedBuildSteps();
    void importReplacesAndKeeps();
    void projectProblems_data();
    void projectProblems();
    void runnerProjectNotWritten();
    void withoutXcodeNothingStarts();

    void wholeRunAgainstTheStubs();
    void failingTestRun();
    void cancelAndRestart();
};

void ScreenshotRunSessionTest::initTestCase()
{
    // Qt runs initTestCase() before the tests, and a failure here keeps them from running at all.
    TSN_REQUIRE_SHARED_FIXTURES();
    RunSessionRig::prepareProcess();
}

void ScreenshotRunSessionTest::nodesAndProgress()
{
    RunSessionRig rig;
    ScreenshotPlan plan = threeShots();
    auto session = rig.session(plan);
    // Two languages times three shots make 6 nodes, languages on the outside: index 0 to 2 is
    // de-DE, and index 3 is the first shot of en-US.
    QCOMPARE(session->nodes().size(), 6);
    QCOMPARE(states(*session), QStringLiteral("de-DE PPP en-US PPP"));
    QCOMPARE(session->nodes().at(3), (ShotNode{QStringLiteral("en-US"), QStringLiteral("Home Screen")}));
    // The id joins language and shot name with the control character U+0001. The escape takes
    // exactly four hex digits, so the "H" after it belongs to the name.
    QCOMPARE(session->nodes().at(0).id(), QStringLiteral("de-DE\u0001Home Screen"));
    QCOMPARE(session->progress(), 0.0);
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::idle());
    QVERIFY(session->workDir().endsWith(QStringLiteral("TessarinStudio/ScreenshotRun/project")));
    QVERIFY(session->derivedData().endsWith(QStringLiteral("TessarinStudio/ScreenshotRun/dd")));

    // No SHOT-START came before, yet the capture counts. It also sets the next shot running, but
    // progress counts finished nodes only: 1 of 6.
    session->handleLine(QStringLiteral("SHOT-CAPTURED de-DE Home Screen"));
    QCOMPARE(session->doneCount(), 1);
    QCOMPARE(session->progress(), 1.0 / 6);

    // A plan without shots has no nodes, and progress must then be 0 rather than the result of a
    // division by zero.
    plan.shots.clear();
    QCOMPARE(rig.session(plan)->progress(), 0.0);
}

void ScreenshotRunSessionTest::markerLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start marks the first pending node of its language")
        << QStringList{"SHOT-START de-DE"} << "de-DE RPP en-US PPP";
    QTest::newRow("capture marks its shot done and the next running")
        << QStringList{"SHOT-START de-DE", "SHOT-CAPTURED de-DE Home Screen"} << "de-DE DRP en-US PPP";
    // "Karte" is the second shot and is found by its name. The node set running next is the first
    // one still pending, which here stands before it: PPP becomes PDP, then RDP.
    QTest::newRow("capture of a shot whose start never came")
        << QStringList{"SHOT-CAPTURED en-US Karte"} << "de-DE PPP en-US RDP";
    // Done covers running and pending nodes alike: RPP becomes DDD without a single capture line.
    QTest::newRow("done marks every node of the language")
        << QStringList{"SHOT-START de-DE", "SHOT-DONE de-DE"} << "de-DE DDD en-US PPP";
    // The second line has only spaces where the name belongs; trimmed, they are as good as no
    // name.
    QTest::newRow("capture without a shot name changes nothing")
        << QStringList{"SHOT-CAPTURED de-DE", "SHOT-CAPTURED de-DE   "} << "de-DE PPP en-US PPP";
    QTest::newRow("start with more than the language is an ordinary line")
        << QStringList{"SHOT-START de-DE Karte"} << "de-DE PPP en-US PPP";
    QTest::newRow("markers without a language")
        << QStringList{"SHOT-START", "SHOT-DONE  ", "SHOT-CAPTURED"} << "de-DE PPP en-US PPP";
    // Spaces and tabs around the line and before the name are dropped, while the space inside
    // "Home Screen" stays, or the shot would not be found.
    QTest::newRow("indented markers and a shot name with spaces")
        << QStringList{"   SHOT-START en-US\t", "  SHOT-CAPTURED en-US   Home Screen  "} << "de-DE PPP en-US DRP";
    // A marker has to open the line and end as a word: "SHOT-STARTED" shares its first letters
    // with SHOT-START but is not one.
    QTest::newRow("other text that begins like a marker")
        << QStringList{"echo SHOT-START de-DE", "SHOT-STARTED"} << "de-DE PPP en-US PPP";
    // The language is looked up among the plan's nodes; one that is not there adds none.
    QTest::newRow("an unknown language")
        << QStringList{"SHOT-START fr-FR", "SHOT-DONE fr-FR"} << "de-DE PPP en-US PPP";
}

void ScreenshotRunSessionTest::markerLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    RunSessionRig rig;
    auto session = rig.session(threeShots());
    for (const QString &line : lines)
        session->handleLine(line);
    // The table's expected text covers both languages, so a marker that also touched the other
    // language would show here.
    QCOMPARE(states(*session), expected);
    QCOMPARE(session->recentLines(), lines); // every line, as it came
    // Markers do not count as build steps, which would otherwise spoil the count kept for the next
    // run.
    QCOMPARE(session->buildSteps(), 0);
}

void ScreenshotRunSessionTest::deviceAndDocuments()
{
    RunSessionRig rig;
    auto session = rig.session();
    // The script's line for "no device" has the same shape as the real one. Its bracketed text
    // must not end up as a device id.
    session->handleLine(QStringLiteral("== Device: (kein Gerät) =="));
    QCOMPARE(session->deviceUDID(), std::nullopt);
    session->handleLine(QStringLiteral("== Device: ") + RunSessionRig::device + QStringLiteral(" (iOS Simulator) =="));
    QCOMPARE(session->deviceUDID(), std::optional(RunSessionRig::device));
    session->handleLine(QStringLiteral("  TSN-DOCS   /Users/dev/Library/Documents  "));
    QCOMPARE(session->docsPath(), std::optional(QStringLiteral("/Users/dev/Library/Documents")));
    // The expected 2 fits the CompileC line, despite its indentation, and the "Compiling" note;
    // the test suite's line adds nothing.
    session->handleLine(QStringLiteral("    CompileC /tmp/x.o x.c"));
    session->handleLine(QStringLiteral("note: Compiling asset catalogs"));
    session->handleLine(QStringLiteral("Test Suite 'All tests' started"));
    QCOMPARE(session->buildSteps(), 2);
}

void ScreenshotRunSessionTest::locationGoesToBootedThenToTheDevice()
{
    RunSessionRig rig;
    auto session = rig.session();
    // With no device line read yet, the call goes to simctl's alias "booted" instead of an id.
    session->handleLine(QStringLiteral("TSN-SET-LOCATION 52.52,13.405"));
    // simctl runs as a child process, so its call appears in the stub log some time after
    // handleLine() has returned; hence the polling.
    QTRY_VERIFY(locationSet(rig, QStringLiteral("booted"), QStringLiteral("52.52,13.405")));
    session->handleLine(QStringLiteral("== Device: ") + RunSessionRig::device + QStringLiteral(" (iOS Simulator) =="));
    session->handleLine(QStringLiteral("TSN-SET-LOCATION 48.137,11.575"));
    QTRY_VERIFY(locationSet(rig, RunSessionRig::device, QStringLiteral("48.137,11.575")));
}

void ScreenshotRunSessionTest::locationWithoutAnswerSaysSoInTheLog()
{
    RunSessionRig rig;
    // The override has no content: the file being there is what makes the stub hang.
    QVERIFY(rig.override(QStringLiteral("location.hang"), {}));
    auto session = rig.session();
    // A short deadline keeps the test quick. The message below names it in milliseconds, so the
    // two numbers change together.
    session->setLocationDeadline(std::chrono::milliseconds(300));
    session->handleLine(QStringLiteral("TSN-SET-LOCATION 52.52,13.405"));
    // last() needs a list that is not empty, and the marker line fed above is already in it.
    QTRY_COMPARE(session->recentLines().last(),
                 QStringLiteral("Keine Antwort vom Simulator nach 300 ms: das Setzen des Standorts wurde abgebrochen."));
}

void ScreenshotRunSessionTest::recentLinesKeepTheLast400()
{
    RunSessionRig rig;
    auto session = rig.session();
    // One line more than is kept: the first, "1", has to go, and "2" to "401" remain in order.
    for (int i = 1; i <= 401; ++i)
        session->handleLine(QString::number(i));
    QCOMPARE(session->recentLines().size(), 400);
    QCOMPARE(session->recentLines().first(), QStringLiteral("2"));
    QCOMPARE(session->recentLines().last(), QStringLiteral("401"));
}

void ScreenshotRunSessionTest::successfulFinish()
{
    RunSessionRig rig;
    auto session = rig.session(threeShots());
    // The spy has to be connected before finish(), since a signal sent earlier would be missed.
    QSignalSpy posted(&rig.notifications, &NotificationCenter::posted);
    // de-DE is underway, en-US never started; the Documents folder holds no screenshots.
    QVERIFY(QDir().mkpath(rig.documents()));
    for (const QString &line : QStringList{QStringLiteral("TSN-DOCS ") + rig.documents(), QStringLiteral("SHOT-START de-DE"),
                                           QStringLiteral("SHOT-CAPTURED de-DE Home Screen")})
        session->handleLine(line);
    // Exit code 0 ends the running node as done but leaves pending ones alone: de-DE goes from DRP
    // to DDP, en-US stays PPP.
    session->finish(0);
    QCOMPARE(states(*session), QStringLiteral("de-DE DDP en-US PPP"));
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::done());
    QCOMPARE(session->importedCount(), 0);
    // The notification is sent after a successful run even though nothing was imported.
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("tessarinScreenshotsUpdated"));
    QCOMPARE(posted.at(0).at(1).toMap(), (QVariantMap{{QStringLiteral("projectID"), rig.project().id}}));
    QVERIFY(!rig.defaults->contains(buildStepsKey)); // no build step seen, nothing kept
}

void ScreenshotRunSessionTest::failedFinish()
{
    RunSessionRig rig;
    auto session = rig.session(threeShots());
    QSignalSpy posted(&rig.notifications, &NotificationCenter::posted);
    session->handleLine(QStringLiteral("SHOT-START de-DE"));
    session->handleLine(QStringLiteral("SHOT-CAPTURED de-DE Home Screen"));
    // A non-zero code turns running into failed and pending into skipped: de-DE goes from DRP to
    // DFS, en-US from PPP to SSS.
    session->finish(65);
    // Nothing is left waiting: the shots the run never reached are skipped.
    QCOMPARE(states(*session), QStringLiteral("de-DE DFS en-US SSS"));
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::failed(QStringLiteral("Lauf fehlgeschlagen (Code 65). "
                                                                                  "Siehe Protokoll.")));
    // A failed run must not tell the rest of the app that there are new screenshots.
    QCOMPARE(posted.size(), 0);
}

void ScreenshotRunSessionTest::expectedBuildSteps()
{
    RunSessionRig rig;
    QCOMPARE(rig.session()->expectedBuildSteps(), std::nullopt);
    // A stored 0 is treated like no entry, since it is no number of steps to measure progress
    // against.
    rig.defaults->setInteger(buildStepsKey, 0);
    QCOMPARE(rig.session()->expectedBuildSteps(), std::nullopt);

    auto session = rig.session();
    for (int i = 0; i < 57; ++i)
        session->handleLine(QStringLiteral("Ld /tmp/App normal"));
    session->finish(0);
    QCOMPARE(rig.defaults->integer(buildStepsKey), 57);
    // A fresh session reads the count back, so it comes from the defaults and not from the session
    // that ran.
    QCOMPARE(rig.session()->expectedBuildSteps(), std::optional(57));
    QCOMPARE(RunCenter::rememberedBuildSteps(*rig.defaults, QStringLiteral("Screenshots: Kraftstoff")),
             std::optional(57));
}

void ScreenshotRunSessionTest::importReplacesAndKeeps()
{
    RunSessionRig rig;
    ScreenshotPlan plan = RunSessionRig::plan();
    plan.languages.append({QStringLiteral(".."), QStringLiteral("fr-FR")}); // no folder name; no source folder
    auto session = rig.session(plan);
    const QString source = rig.documents() + QStringLiteral("/screenshots/de-DE");
    QVERIFY(QDir().mkpath(source));
    QVERIFY(writeFileAtomically(source + QStringLiteral("/Home Screen.png"), "new home"));
    // Only PNG images are taken over, so this file must neither be counted nor appear in staging.
    QVERIFY(writeFileAtomically(source + QStringLiteral("/Leer.jpg"), "no png"));
    // An image that cannot be read: the old one of that name must stay whole.
    QVERIFY(QDir().mkpath(source + QStringLiteral("/Karte.png")));
    // This image lies directly in "screenshots", in no language's folder, and must not reach
    // staging.
    QVERIFY(writeFileAtomically(rig.documents() + QStringLiteral("/screenshots/Ausbruch.png"), "outside"));
    QVERIFY(QDir().mkpath(rig.staging(QStringLiteral("de-DE"))));
    QVERIFY(writeFileAtomically(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Home Screen.png"), "old home"));
    QVERIFY(writeFileAtomically(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Karte.png"), "old map"));
    QVERIFY(writeFileAtomically(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Alt.png"), "kept"));

    QCOMPARE(session->importScreenshots(), 0); // no Documents folder learned yet
    session->handleLine(QStringLiteral("TSN-DOCS ") + rig.documents());
    // One image counts, "Home Screen.png"; the unreadable "Karte.png" neither counts nor ends the
    // import.
    QCOMPARE(session->importScreenshots(), 1);
    QCOMPARE(test::fileContents(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Home Screen.png")), QByteArray("new home"));
    QCOMPARE(test::fileContents(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Karte.png")), QByteArray("old map"));
    QCOMPARE(test::fileContents(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Alt.png")), QByteArray("kept"));
    // The listing starts at the fastlane folder, so a stray file anywhere below it would show up,
    // such as a leftover temporary file or one written through the language "..".
    QCOMPARE(test::filesBelow(rig.fastlane()),
             (QStringList{"tessarinstudio/screenshots/de-DE/Alt.png", "tessarinstudio/screenshots/de-DE/Home Screen.png",
                          "tessarinstudio/screenshots/de-DE/Karte.png"}));

    // Without a fastlane folder there is no staging folder to import into, so the result is 0
    // although the Documents folder is known.
    XcodeProject withoutFastlane = rig.project();
    withoutFastlane.fastlaneDirectory.reset();
    auto other = rig.session(withoutFastlane, plan);
    other->handleLine(QStringLiteral("TSN-DOCS ") + rig.documents());
    QCOMPARE(other->importScreenshots(), 0);
}

void ScreenshotRunSessionTest::projectProblems_data()
{
    // For the platform rows "problem" is the SDK name written into the project file, while the
    // message names the platform as users know it: "appletvos" becomes "tvOS".
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");
    QTest::newRow("no project file") << "xcodeproj" << "Dem Projekt fehlt .xcodeproj oder Bundle-ID.";
    QTest::newRow("no bundle identifier") << "bundle" << "Dem Projekt fehlt .xcodeproj oder Bundle-ID.";
    QTest::newRow("watchOS app") << "watchos"
                                 << "Der Screenshot-Lauf unterstützt bisher nur iOS-Apps (dieses Target: watchOS).";
    QTest::newRow("tvOS app") << "appletvos"
                              << "Der Screenshot-Lauf unterstützt bisher nur iOS-Apps (dieses Target: tvOS).";
}

void ScreenshotRunSessionTest::projectProblems()
{
    QFETCH(QString, problem);
    QFETCH(QString, message);
    RunSessionRig rig;
    XcodeProject project = rig.project();
    if (problem == QLatin1String("xcodeproj"))
        project.xcodeprojPath.reset();
    else if (problem == QLatin1String("bundle"))
        project.bundleIdentifier.reset();
    else {
        // The app target's own configurations name the other platform.
        const QString file = rig.xcodeproj() + QStringLiteral("/project.pbxproj");
        // The inserted SDKROOT lands in the same settings block as the bundle identifier.
        // replace() changes every occurrence, so each configuration with this identifier gets it,
        // and a target's setting wins over the project's.
        const QByteArray line = "PRODUCT_BUNDLE_IDENTIFIER = " + RunSessionRig::bundleID.toUtf8() + ';';
        QByteArray text = test::fileContents(file);
        // If the fixture's spelling changed, replace() would quietly do nothing and the row would
        // test an unchanged project.
        QVERIFY(text.contains(line));
        text.replace(line, QByteArray(line + "\n\t\t\t\tSDKROOT = " + problem.toUtf8() + ';'));
        QVERIFY(writeFileAtomically(file, text));
    }
    auto session = rig.session(project, RunSessionRig::plan());
    session->start();
    // start() reports these problems before it returns, so no waiting is needed.
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::failed(message));
    QVERIFY(!session->isTaskRunning());
    // The project is checked before simctl is asked for its devices.
    QCOMPARE(callsOf(rig, QStringLiteral("simctl"), QStringLiteral("list")), 0);
}

void ScreenshotRunSessionTest::runnerProjectNotWritten()
{
    RunSessionRig rig;
    auto session = rig.session();
    // A file where the runner project's folder belongs.
    QVERIFY(QDir().mkpath(QFileInfo(session->workDir()).path()));
    // An earlier run may have left a real folder here, and a file cannot be written in its place.
    QDir(session->workDir()).removeRecursively();
    QVERIFY(writeFileAtomically(session->workDir(), "in the way"));
    session->start();
    // Removed before the checks: a failing QCOMPARE returns from the function at once and would
    // leave the file in the way of later runs.
    QFile::remove(session->workDir());
    QCOMPARE(session->phase().kind, Kind::Failed);
    // Only the fixed beginning is compared, as the reason after it depends on the error that came
    // up.
    QVERIFY2(session->phase().message.startsWith(QStringLiteral("Runner-Projekt konnte nicht geschrieben werden: ")),
             qPrintable(session->phase().message));
}

// "Alle starten" and "Lane starten" on a machine without Xcode: the run ends at once with
// the reason in its sheet and log, and no script starts.
void ScreenshotRunSessionTest::withoutXcodeNothingStarts()
{
    RunSessionRig rig;
    // A named variable, so that it lives until the test ends; a temporary would be gone before
    // start().
    test::NoXcodeTools noXcode;
    auto session = rig.session();
    session->start();
    const QString message = QStringLiteral("xcrun wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS).");
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::failed(message));
    QCOMPARE(session->recentLines(), QStringList{message});
    QVERIFY(!session->isTaskRunning());
    // A child started by mistake would log its call only a little later, so an empty log right
    // after start() would prove nothing.
    QTest::qWait(200);
    QVERIFY(rig.calls().isEmpty());
}

void ScreenshotRunSessionTest::wholeRunAgainstTheStubs()
{
    RunSessionRig rig;
    QVERIFY(QDir().mkpath(rig.staging(QStringLiteral("de-DE"))));
    QVERIFY(writeFileAtomically(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Home Screen.png"), "old"));
    QVERIFY(writeFileAtomically(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Alt.png"), "kept"));
    auto session = rig.session();
    QSignalSpy posted(&rig.notifications, &NotificationCenter::posted);

    // The phase is already running when start() returns. That is what lets the second call below
    // see a run underway.
    session->start();
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::running());
    session->start(); // a second start while running starts nothing
    QTRY_COMPARE_WITH_TIMEOUT(session->phase().kind, Kind::Done, 60000);

    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::done());
    QCOMPARE(states(*session), QStringLiteral("de-DE DD en-US DD"));
    // Two languages with two shots each make 4 images. Staging holds five files, because "Alt.png"
    // was there before and is not counted.
    QCOMPARE(session->importedCount(), 4);
    QCOMPARE(session->deviceUDID(), std::optional(RunSessionRig::device));
    // "Karte.PNG" shows that the suffix is matched regardless of case and that the file keeps its
    // spelling.
    QCOMPARE(test::filesBelow(rig.staging(QString())),
             (QStringList{"de-DE/Alt.png", "de-DE/Home Screen.png", "de-DE/Karte.png", "en-US/Home Screen.png",
                          "en-US/Karte.PNG"}));
    const QString fixtureImages = test::testFixtures() + QStringLiteral("/automation/screenshotrun/screenshot-run/");
    QCOMPARE(test::fileContents(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Home Screen.png")),
             test::fileContents(fixtureImages + QStringLiteral("de-DE/Home Screen.png")));
    QCOMPARE(test::fileContents(rig.staging(QStringLiteral("de-DE")) + QStringLiteral("/Alt.png")), QByteArray("kept"));

    // Build steps: the app's build (Ld, CodeSign) and the runner's (CompileC, Ld, CodeSign).
    QCOMPARE(session->buildSteps(), 5);
    QCOMPARE(rig.defaults->integer(buildStepsKey), 5);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.at(0).at(1).toMap().value(QStringLiteral("projectID")).toString(), rig.project().id);

    // The runner was written and run once, with the plan's languages and the bundle.
    QVERIFY(QFileInfo::exists(session->workDir() + QStringLiteral("/UIDumpUITests/Screenshots.swift")));
    // A single test call also shows that the second start() launched nothing.
    QCOMPARE(callsOf(rig, QStringLiteral("xcodebuild"), QStringLiteral("test")), 1);
    QVERIFY(rig.calls().contains(QStringList{"env", "SCREENSHOT_LANGS=de-DE,en-US", "SR_BUNDLE_ID=" + RunSessionRig::bundleID}));
    // Setting the location is a child process of its own and may be logged after the run has
    // ended.
    QTRY_VERIFY(locationSet(rig, RunSessionRig::device, QStringLiteral("52.52,13.405")));
    QVERIFY(session->recentLines().contains(QStringLiteral("== Screenshots fertig ==")));
    QVERIFY(!session->isTaskRunning());
}

void ScreenshotRunSessionTest::failingTestRun()
{
    RunSessionRig rig;
    // The stub still prints its usual markers and then ends with this code, so the nodes are done
    // although the run fails.
    QVERIFY(rig.override(QStringLiteral("screenshot-run.exit"), "65\n"));
    auto session = rig.session();
    QSignalSpy posted(&rig.notifications, &NotificationCenter::posted);
    session->start();
    QTRY_COMPARE_WITH_TIMEOUT(session->phase().kind, Kind::Failed, 60000);
    QCOMPARE(session->phase().message, QStringLiteral("Lauf fehlgeschlagen (Code 65). Siehe Protokoll."));
    // The fixture output ends with SHOT-DONE for both languages: nothing was left running.
    QCOMPARE(states(*session), QStringLiteral("de-DE DD en-US DD"));
    QCOMPARE(session->importedCount(), 0);
    // Images are imported after a successful run only, so not even the language's folder is
    // created.
    QVERIFY(!QFileInfo::exists(rig.staging(QStringLiteral("de-DE"))));
    QCOMPARE(posted.size(), 0);
}

void ScreenshotRunSessionTest::cancelAndRestart()
{
    RunSessionRig rig;
    // The test prints its markers and then takes long: de-DE is done, en-US underway.
    QVERIFY(rig.override(QStringLiteral("screenshot-run.out"),
                         "SHOT-START de-DE\nSHOT-CAPTURED de-DE Home Screen\nSHOT-CAPTURED de-DE Karte\n"
                         "SHOT-DONE de-DE\nSHOT-START en-US\n"));
    // The pause keeps the child alive long enough to be cancelled in the middle of en-US.
    QVERIFY(rig.override(QStringLiteral("screenshot-run.wait"), "30\n"));
    auto session = rig.session();
    session->start();
    QTRY_COMPARE_WITH_TIMEOUT(states(*session), QStringLiteral("de-DE DD en-US RP"), 60000);

    // cancel() takes effect before it returns: the running node fails and the pending one is
    // skipped, so en-US goes from RP to FS.
    session->cancel();
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::failed(QStringLiteral("Abgebrochen.")));
    QCOMPARE(states(*session), QStringLiteral("de-DE DD en-US FS"));
    QVERIFY(!session->isTaskRunning());
    session->cancel(); // nothing left to stop
    QTest::qWait(300);  // the ended child sends nothing more
    QCOMPARE(session->phase().message, QStringLiteral("Abgebrochen."));

    // A restart keeps the node states and goes on from them; skipped shots wait again.
    QVERIFY(rig.override(QStringLiteral("screenshot-run.out"), "SHOT-START en-US\nSHOT-DONE en-US\n"));
    // With this file still there, the second run would pause just as long.
    QFile::remove(rig.dir.filePath(QStringLiteral("overrides/screenshot-run.wait")));
    const int linesBefore = int(session->recentLines().size());
    session->start();
    QCOMPARE(session->phase(), ScreenshotRunSession::Phase::running());
    // Only skipped nodes go back to pending; done and failed ones stay as they are, so en-US goes
    // from FS to FP.
    QCOMPARE(states(*session), QStringLiteral("de-DE DD en-US FP"));
    // The log is carried on, not cleared. The size can be compared here because the new child's
    // output arrives only once the event loop runs again.
    QCOMPARE(session->recentLines().size(), linesBefore);
    QTRY_COMPARE_WITH_TIMEOUT(session->phase().kind, Kind::Done, 60000);
    // SHOT-START sets the pending node running, FP to FR, and SHOT-DONE then marks the whole
    // language, the failed node included: DD.
    QCOMPARE(states(*session), QStringLiteral("de-DE DD en-US DD"));
}

// No GUI is needed, but the application object is: the child processes and the polling depend on
// its event loop. The moc file is included below because a class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(ScreenshotRunSessionTest)
#include "tst_screenshotrunsession.moc"
