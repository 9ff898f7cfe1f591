/*
 * Checks the Swift test sources that ShotTestGenerator makes from a screenshot plan, as text only:
 * nothing is compiled or run. Two tests compare whole sources with golden files; the others
 * generate from small or altered plans, or from single steps and strings, and look for exact
 * pieces of code or for their absence. Where both kinds of source must obey a rule, the in-app and
 * the snapshot source are generated from the same plan and checked alike. The tests keep nothing
 * between them, so they can run alone or in any order.
 */
#include "app/automation/ShotTestGenerator.h"
#include "core/support/Files.h"
#include "tests/app/automation/SamplePlans.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <limits>

using namespace tsn;
using namespace tsn::test;
namespace gen = tsn::ShotTestGenerator;

namespace {

// A file that cannot be read gives an empty string, so a missing golden file shows up as a
// mismatch in compareWithGolden, which then writes the generated source out as for any other
// difference.
QString golden(const QString &name)
{
    return QString::fromUtf8(readFile(testFixtures() + QStringLiteral("/automation/") + name).value_or(QByteArray()));
}

// Writes the source beside the test program when it differs from the golden file, so a
// change can be looked at and, when right, copied over.
void compareWithGolden(const QString &source, const QString &name)
{
    const QString expected = golden(name);
    if (source != expected) {
        writeFileAtomically(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, source.toUtf8());
        qWarning("generated source written to %s", qPrintable(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name));
    }
    // A failed QCOMPARE returns at once, so the file has to be written before it. The return
    // leaves only this helper, not the calling test; both callers make the call their last
    // statement, so nothing runs on after a mismatch.
    QCOMPARE(source, expected);
}

// The number gives both the id and the title: shotAt(2, y) has the id made from 22 and the title
// "S2". locationLines reads that title back from the generated "// Shot: " comment to tell which
// shot a location belongs to.
Shot shotAt(int n, std::optional<PlanLocation> location)
{
    return Shot{fixedId(20 + n), QStringLiteral("S%1").arg(n), {}, std::nullopt, location};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is no
// test of its own: it fills the table for the slot named before the suffix, which then runs once
// per row.
class ShotTestGeneratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inAppTestMatchesGolden();
    void snapshotTestMatchesGolden();
    void emptyPlan();
    void testClassRunsOnTheMainActor();
    void stepCode_data();
    void stepCode();
    void literalEscaping_data();
    void literalEscaping();
    void hostileTextsStayInsideLiteralsAndComments();
    void locationLines_data();
    void locationLines();
    void environmentSortedByKey();
};

void ShotTestGeneratorTest::inAppTestMatchesGolden()
{
    // The class name passed here becomes part of the generated text, so it has to stay the same as
    // the one inside the golden file.
    compareWithGolden(gen::inAppTestSource(richPlan(), QStringLiteral("TessarinStudioScreenshotRun")),
                      QStringLiteral("TessarinStudioScreenshotRun.swift"));
}

void ShotTestGeneratorTest::snapshotTestMatchesGolden()
{
    compareWithGolden(gen::snapshotTestSource(richPlan(), QStringLiteral("TessarinStudioScreenshots")),
                      QStringLiteral("TessarinStudioScreenshots.swift"));
}

void ShotTestGeneratorTest::emptyPlan()
{
    const ScreenshotPlan plan = minimalPlan();
    const QString inApp = gen::inAppTestSource(plan, QStringLiteral("Run"));
    // Empty collections need their type written out, because Swift cannot infer one from a bare
    // [:] or [].
    QVERIFY(inApp.contains(QStringLiteral("let tsnEnv: [String: String] = [:]\n")));
    QVERIFY(inApp.contains(QStringLiteral("let tsnArgs: [String] = []\n")));
    QVERIFY(inApp.contains(QStringLiteral("let planned: [String] = []\n")));
    QVERIFY(!inApp.contains(QStringLiteral("// Shot: ")));
    QVERIFY(!inApp.contains(QStringLiteral("TSN-SET-LOCATION")));
    // Per language only the start marker, the final terminate and the done marker.
    const QRegularExpression loop(QStringLiteral(
        "SHOT-START [^\n]*\n[^\n]*XCUIApplication\\(bundleIdentifier: bundleID\\)\n[^\n]*launchEnvironment = tsnEnv\n"
        "[^\n]*let langArgs[^\n]*\n\n +app.terminate\\(\\)\n[^\n]*SHOT-DONE"));
    // In the pattern "[^\n]*" cannot leave its line, so the lines must follow each other exactly
    // as listed; a tap or a capture slipped in before the terminate would break the match. The
    // whole source is the failure message, since the pattern alone would not show where it
    // differs.
    QVERIFY2(loop.match(inApp).hasMatch(), qPrintable(inApp));

    const QString snapshot = gen::snapshotTestSource(plan, QStringLiteral("Shots"));
    QVERIFY(snapshot.contains(QStringLiteral("\nfinal class Shots: XCTestCase {")));
    QVERIFY(!snapshot.contains(QStringLiteral("app.launch()")));
    // The in-app source declares tsnEnv even when it is empty; the snapshot source of a plan
    // without shots must leave it out.
    QVERIFY(!snapshot.contains(QStringLiteral("tsnEnv")));
    QVERIFY(!snapshot.contains(QStringLiteral("tsnCapture")));
    QVERIFY(!snapshot.contains(QStringLiteral("TSN-DOCS")));
}

// fastlane's current SnapshotHelper declares setupSnapshot and snapshot on the main actor:
// a test calling them must run there, and must override nothing whose isolation differs
// between SDKs, so that it builds with that helper and with older ones.
void ShotTestGeneratorTest::testClassRunsOnTheMainActor()
{
    // Both sources get the same class name, so that one expected text serves for both.
    const QList<QString> sources{gen::snapshotTestSource(richPlan(), QStringLiteral("Shots")),
                                 gen::inAppTestSource(richPlan(), QStringLiteral("Shots"))};
    for (const QString &source : sources) {
        // The expected text runs over line ends, so nothing can stand between the attribute, the
        // class line and the first statement of the test. continueAfterFailure is therefore set in
        // the test method itself and not in an overridden setUp.
        QVERIFY(source.contains(QStringLiteral("\n@MainActor\nfinal class Shots: XCTestCase {\n"
                                               "    func testScreenshots() throws {\n"
                                               "        continueAfterFailure = false\n")));
        // This searches the whole source, plan texts included, so richPlan must not contain the
        // word either.
        QVERIFY(!source.contains(QStringLiteral("override")));
        QVERIFY(!source.contains(QStringLiteral("nonisolated")));
    }
}

void ShotTestGeneratorTest::stepCode_data()
{
    QTest::addColumn<ShotStep>("step");
    QTest::addColumn<QString>("code");

    QTest::newRow("tap with point") << ShotStep(TapStep{"go", "Los", NormPoint{0.5, 0.825}})
                                    << QStringLiteral("tsnTap(app, identifier: \"go\", label: \"Los\", nx: 0.5, ny: 0.825)");
    // A missing point is passed as -1.0 for both coordinates, which lies outside the 0 to 1 that
    // the corner row below shows to be usable, so the Swift side can tell it from a real point.
    QTest::newRow("tap without point") << ShotStep(TapStep{"", "Los", std::nullopt})
                                       << QStringLiteral("tsnTap(app, identifier: \"\", label: \"Los\", nx: -1.0, ny: -1.0)");
    // Whole numbers keep a decimal part: 0 and 1 are written as 0.0 and 1.0.
    QTest::newRow("tap at a corner") << ShotStep(TapStep{"", "", NormPoint{0, 1}})
                                     << QStringLiteral("tsnTap(app, identifier: \"\", label: \"\", nx: 0.0, ny: 1.0)");
    QTest::newRow("type") << ShotStep(TypeTextStep{"search", "Café"})
                          << QStringLiteral("tsnType(app, identifier: \"search\", text: \"Café\")");
    QTest::newRow("wait two seconds") << ShotStep(WaitStep{2}) << QStringLiteral("Thread.sleep(forTimeInterval: 2.0)");
    // In binary floating point 0.1 + 0.2 is not 0.3. All 17 digits are needed to read the same
    // double back; a shorter form would change the value.
    QTest::newRow("wait shortest digits") << ShotStep(WaitStep{0.1 + 0.2})
                                          << QStringLiteral("Thread.sleep(forTimeInterval: 0.30000000000000004)");
    QTest::newRow("wait tiny") << ShotStep(WaitStep{1e-5}) << QStringLiteral("Thread.sleep(forTimeInterval: 1e-05)");
    // Swift has no literal for infinity or NaN, so the named constants are written; a plain "inf"
    // or "nan" would not compile.
    QTest::newRow("wait for ever") << ShotStep(WaitStep{std::numeric_limits<double>::infinity()})
                                   << QStringLiteral("Thread.sleep(forTimeInterval: Double.infinity)");
    QTest::newRow("point not a number") << ShotStep(TapStep{"", "", NormPoint{std::numeric_limits<double>::quiet_NaN(), 0.5}})
                                        << QStringLiteral("tsnTap(app, identifier: \"\", label: \"\", nx: Double.nan, ny: 0.5)");
    // The rows come from allCases, so a new direction gets its row by itself. The step has a
    // point, yet the expected call does not carry it.
    for (const SwipeDirection direction : allCases<SwipeDirection>()) {
        QTest::addRow("swipe %s", qPrintable(rawValue(direction)))
            << ShotStep(SwipeStep{"list", "Liste", NormPoint{0.1, 0.2}, direction})
            << QStringLiteral("tsnSwipe(app, identifier: \"list\", label: \"Liste\", direction: \"%1\")").arg(rawValue(direction));
    }
}

void ShotTestGeneratorTest::stepCode()
{
    QFETCH(ShotStep, step);
    QFETCH(QString, code);
    QCOMPARE(gen::stepCode(step), code);
}

void ShotTestGeneratorTest::literalEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QStringLiteral("Start") << QStringLiteral("\"Start\"");
    // Without the C++ escapes, the text a"b\c must become "a\"b\\c".
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QStringLiteral("\"a\\\"b\\\\c\"");
    // Shows why the order of escaping matters: if quotes were escaped before backslashes, the new
    // backslash would be doubled as well, and the quote would stand bare and end the literal.
    QTest::newRow("backslash before a quote") << QStringLiteral("\\\"") << QStringLiteral("\"\\\\\\\"\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\\nb\"");
    QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb") << QStringLiteral("\"a\\u{D}\\u{9}b\"");
    QTest::newRow("NUL and escape") << (QStringLiteral("a") + QChar(0) + QStringLiteral("\x1b"))
                                    << QStringLiteral("\"a\\u{0}\\u{1B}\"");
    QTest::newRow("delete and C1 controls") << QStringLiteral("\x7f\u0085\u009f") << QStringLiteral("\"\\u{7F}\\u{85}\\u{9F}\"");
    // These two lie outside the control character ranges, so escaping by range alone would let
    // them through.
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029")
                                                   << QStringLiteral("\"a\\u{2028}b\\u{2029}\"");
    // In Swift \(x) inside a literal is evaluated. Doubling the backslash is enough to stop that;
    // the brackets stay as they are.
    QTest::newRow("interpolation stays text") << QStringLiteral("\\(x)") << QStringLiteral("\"\\\\(x)\"");
    // The emoji is two UTF-16 units in a QString, so escaping unit by unit must leave the pair
    // whole.
    QTest::newRow("other characters unchanged") << QStringLiteral("Zürich \u00a0 \U0001F600 \u202e")
                                                << QStringLiteral("\"Zürich \u00a0 \U0001F600 \u202e\"");
}

void ShotTestGeneratorTest::literalEscaping()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(gen::stringLiteral(text), literal);
    // escapedText must be the literal without its outer quotes: "Start" has seven characters with
    // them, and mid(1, 5) leaves the five between.
    QCOMPARE(gen::escapedText(text), literal.mid(1, literal.size() - 2));
}

void ShotTestGeneratorTest::hostileTextsStayInsideLiteralsAndComments()
{
    // Every plan text that becomes code holds what could end a literal or a comment.
    const QString hostile = QStringLiteral("x\")\n  fatalError(\"\\\r// \u2028\u2029") + QChar(0)
                            + QStringLiteral("\x0b\x0c\x1b\t\u0085\"");
    ScreenshotPlan plan = richPlan();
    plan.languages.append(hostile);
    plan.launchVariables.append(LaunchVariable{fixedId(50), hostile, hostile});
    plan.launchArguments.append(QStringLiteral("-a ") + hostile);
    plan.flagSelections.insert(hostile, hostile);
    Shot shot{fixedId(51), hostile, {}, std::nullopt, std::nullopt};
    shot.steps = {item(51, TapStep{hostile, hostile, std::nullopt}), item(52, TypeTextStep{hostile, hostile}),
                  item(53, SwipeStep{hostile, hostile, std::nullopt, SwipeDirection::Right})};
    plan.shots.append(shot);

    for (const QString &source : {gen::inAppTestSource(plan, QStringLiteral("Run")),
                                  gen::snapshotTestSource(plan, QStringLiteral("Shots"))}) {
        // No control character but the line feeds between lines, no line separator.
        for (const QChar c : source) {
            const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
            QVERIFY2(!control || c == QLatin1Char('\n'), qPrintable(QString::number(c.unicode(), 16)));
            QVERIFY(c.unicode() != 0x2028 && c.unicode() != 0x2029);
        }
        // The comment of the hostile shot is one line, and every line holds whole
        // literals: quotes outside literals come in pairs once escapes are removed.
        QVERIFY(source.contains(QStringLiteral("// Shot: ") + gen::escapedText(hostile) + QLatin1Char('\n')));
        QVERIFY(!source.contains(QStringLiteral("fatalError(\"\\\\\n")));
        for (QString line : source.split(QLatin1Char('\n'))) {
            // A stray quote in a comment line cannot open a literal, so the count does not apply
            // there.
            if (line.trimmed().startsWith(QLatin1String("//")))
                continue;
            // Double backslashes have to go first. In "a\\" the last quote is a real end; removing
            // \" first would take it together with the second backslash and leave one quote, an
            // odd count. In the right order "a" remains, with two.
            line.remove(QStringLiteral("\\\\")).remove(QStringLiteral("\\\""));
            QVERIFY2(line.count(QLatin1Char('"')) % 2 == 0, qPrintable(line));
        }
        QVERIFY(source.contains(gen::stringLiteral(hostile)));
    }
}

// A shot uses its own location or else the plan's, and writes it only when it differs from the one
// last set. A shot with neither writes nothing and leaves the last one in force.
void ShotTestGeneratorTest::locationLines_data()
{
    QTest::addColumn<QList<Shot>>("shots");
    QTest::addColumn<std::optional<PlanLocation>>("planLocation");
    QTest::addColumn<QStringList>("written"); // the shots that write location lines, with what

    const PlanLocation x{52.52, 13.405};
    const PlanLocation y{-33.8688, 151.2093};
    // S2 writes nothing, so X still holds when S3 comes and is not repeated.
    QTest::newRow("A at X, B none, C at X") << QList<Shot>{shotAt(1, x), shotAt(2, std::nullopt), shotAt(3, x)}
                                            << std::optional<PlanLocation>()
                                            << QStringList{QStringLiteral("S1 52.52,13.405")};
    QTest::newRow("A at X, B at Y, C at X")
        << QList<Shot>{shotAt(1, x), shotAt(2, y), shotAt(3, x)} << std::optional<PlanLocation>()
        << QStringList{QStringLiteral("S1 52.52,13.405"), QStringLiteral("S2 -33.8688,151.2093"),
                       QStringLiteral("S3 52.52,13.405")};
    QTest::newRow("only the plan's location") << QList<Shot>{shotAt(1, std::nullopt), shotAt(2, std::nullopt)}
                                              << std::optional(x) << QStringList{QStringLiteral("S1 52.52,13.405")};
    // S3 falls back to the plan's X, but S2 has set Y in between, so X must be written again.
    QTest::newRow("a shot's own in the plan's") << QList<Shot>{shotAt(1, std::nullopt), shotAt(2, y), shotAt(3, std::nullopt)}
                                                << std::optional(x)
                                                << QStringList{QStringLiteral("S1 52.52,13.405"),
                                                               QStringLiteral("S2 -33.8688,151.2093"),
                                                               QStringLiteral("S3 52.52,13.405")};
    QTest::newRow("no location anywhere") << QList<Shot>{shotAt(1, std::nullopt)} << std::optional<PlanLocation>()
                                          << QStringList();
    QTest::newRow("whole degrees") << QList<Shot>{shotAt(1, PlanLocation{0, -1})} << std::optional<PlanLocation>()
                                   << QStringList{QStringLiteral("S1 0.0,-1.0")};
}

void ShotTestGeneratorTest::locationLines()
{
    QFETCH(QList<Shot>, shots);
    QFETCH(std::optional<PlanLocation>, planLocation);
    QFETCH(QStringList, written);
    ScreenshotPlan plan = minimalPlan();
    plan.shots = shots;
    plan.location = planLocation;

    const QString source = gen::inAppTestSource(plan, QStringLiteral("Run"));
    QStringList found;
    QString shot;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // The latest shot comment names the owner of the location lines that follow it; mid(9)
        // drops the nine characters of "// Shot: ".
        if (line.startsWith(QLatin1String("// Shot: ")))
            shot = line.mid(9);
        // The pattern looks for a backslash and the letter n as they stand in the Swift source,
        // not for a line feed. The capture stops before the backslash, which leaves the
        // coordinates, such as "52.52,13.405".
        static const QRegularExpression marker(QStringLiteral("\"TSN-SET-LOCATION ([^\\\\]*)\\\\n\""));
        const QRegularExpressionMatch match = marker.match(line);
        if (match.hasMatch()) {
            found.append(shot + QLatin1Char(' ') + match.captured(1));
            // The order counts: the location is announced, then given two seconds to take effect,
            // and only then is the app prepared with its launch arguments.
            QCOMPARE(lines[i + 1].trimmed(), QStringLiteral("Thread.sleep(forTimeInterval: 2.0)"));
            QVERIFY(lines[i + 2].trimmed().startsWith(QLatin1String("app.launchArguments")));
        }
    }
    QCOMPARE(found, written);
    // Checked for each row, so a plan with locations must not bring the marker into the snapshot
    // source either.
    QVERIFY(!gen::snapshotTestSource(plan, QStringLiteral("S")).contains(QStringLiteral("TSN-SET-LOCATION")));
}

void ShotTestGeneratorTest::environmentSortedByKey()
{
    ScreenshotPlan plan = minimalPlan();
    // The keys are given out of order and must come out by code point: A, b, U+FF21, U+1F600.
    // Comparing QStrings with < would swap the last two, because the emoji starts with the
    // surrogate D83D, which is below FF21.
    plan.launchVariables = {LaunchVariable{fixedId(1), QStringLiteral("\U0001F600"), QStringLiteral("4")},
                            LaunchVariable{fixedId(2), QStringLiteral("b"), QStringLiteral("3")},
                            LaunchVariable{fixedId(3), QStringLiteral("\uFF21"), QStringLiteral("5")},
                            LaunchVariable{fixedId(4), QStringLiteral("A"), QStringLiteral("1")}};
    QVERIFY(gen::inAppTestSource(plan, QStringLiteral("Run"))
                .contains(QStringLiteral("let tsnEnv: [String: String] = [\"A\": \"1\", \"b\": \"3\", \"\uFF21\": \"5\", "
                                         "\"\U0001F600\": \"4\"]\n")));
}

// Makes a QCoreApplication without a GUI, which applicationDirPath() in compareWithGolden relies
// on. The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ShotTestGeneratorTest)
#include "tst_shottestgenerator.moc"
