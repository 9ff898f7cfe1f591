/*
 * Pins how a screenshot plan compares and hashes, how its launch arguments, environment and step
 * texts are derived, and how it survives the trip to disk and back. The first tests work on plans
 * in memory; the later ones mostly go through a ShotStore on a temporary fastlane folder, which
 * init() makes anew before each test function and data row, so no test sees another's files.
 * Failing writes are checked from two sides: an Error is thrown, and what was on disk before is
 * unchanged. The expectations lean on the exact contents of richPlan() and minimalPlan(), so a
 * change to those fixtures can break tests here.
 */
#include "app/automation/ShotPlan.h"
#include "app/automation/ShotStore.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "tests/app/automation/SamplePlans.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <limits>

using namespace tsn;
using namespace tsn::test;

// Lets a whole plan be a column of a data table: addColumn and QFETCH pass values through
// QVariant, which needs the metatype. The macro has to stand at global scope, with the type's full
// name.
Q_DECLARE_METATYPE(tsn::ScreenshotPlan)

namespace {

// Joins raw JSON text instead of building objects, so a row can also make files that are malformed
// or of the wrong type. `shots` is the complete array. `more` lands just before the closing brace
// and so must begin with a comma, as in ", \"lanes\": []".
QByteArray planFileWith(const QByteArray &shots, const QByteArray &more = {})
{
    return "{\"languages\": [\"de-DE\"], \"shots\": " + shots + more + "}";
}

// Wraps one step object into an array of one shot with one step item. The ids are well formed and
// the other members present, so when a file built from it is refused, the cause lies in `step`.
QByteArray shotWithStep(const QByteArray &step)
{
    return "[{\"id\": \"0000000A-00B0-4C00-8D00-000000000010\", \"name\": \"A\", \"steps\": "
           "[{\"id\": \"0000000A-00B0-4C00-8D00-000000000101\", \"step\": "
           + step + "}]}]";
}

} // namespace

// Qt Test runs the private slots by name: init() before every run of a test, and a slot ending in
// _data to fill the table of the test it is named after. Renaming one of such a pair without the
// other parts the test from its rows.
class ShotPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void equalityAndHashAgree();
    void launchArgumentList_data();
    void launchArgumentList();
    void launchEnvironmentTrimsKeysKeepsValues();
    void laneMembership();
    void stepTexts_data();
    void stepTexts();
    void savedPlanReadsBackEqual_data();
    void savedPlanReadsBackEqual();
    void writtenFileForm();
    void reading_data();
    void reading();
    void stepKindCountMessage();
    void nonFiniteNumberKeepsOldFile();
    void saveBelowPlainFileFails();
    void writeTakesOnePlainFileName();
    void linksOutOfTheFastlaneFolderAreNotWrittenThrough_data();
    void linksOutOfTheFastlaneFolderAreNotWrittenThrough();
    void fullDiskKeepsThePlan();

private:
    // Owns the folder on disk: destroying or replacing the object removes the folder with all its
    // contents. It has to outlive every store that a test opens on m_fastlane.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fastlane;
};

void ShotPlanTest::init()
{
    // Assigning the new folder destroys the one of the run before, so links, plain files and
    // half-built layouts left by a test do not reach the next one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fastlane = m_dir->filePath(QStringLiteral("App/fastlane"));
    // The store writes into a project's fastlane folder, never makes one.
    QVERIFY(QDir().mkpath(m_fastlane));
}

void ShotPlanTest::equalityAndHashAgree()
{
    const ScreenshotPlan plan = richPlan();
    // Two separately built plans must be equal, which holds because the fixture uses fixed ids.
    // With random ids, this line and the round trips against richPlan() would fail.
    QCOMPARE(plan, richPlan());

    // Each field takes part in the comparison.
    const QList<std::function<void(ScreenshotPlan &)>> changes{
        [](ScreenshotPlan &p) { p.languages.append(QStringLiteral("fr-FR")); },
        [](ScreenshotPlan &p) { p.shots[0].name += QLatin1Char('!'); },
        [](ScreenshotPlan &p) { p.shots[0].steps[0].step.emplace<TapStep>(TapStep{QStringLiteral("startButton"), QStringLiteral("Los"), std::nullopt}); },
        [](ScreenshotPlan &p) { p.shots[1].laneID = fixedId(1); },
        [](ScreenshotPlan &p) { p.shots[1].location->longitude = 11.576; },
        [](ScreenshotPlan &p) { p.lanes[1].name = QStringLiteral("Andere"); },
        [](ScreenshotPlan &p) { p.launchVariables[0].value = QStringLiteral("2"); },
        [](ScreenshotPlan &p) { p.launchArguments.removeLast(); },
        [](ScreenshotPlan &p) { p.flagSelections.remove(QStringLiteral("-appState")); },
        [](ScreenshotPlan &p) { p.location.reset(); },
    };
    // Each change starts from a fresh copy, so exactly one difference stands between the two
    // plans. A field left out of operator== would show up here as two plans that are still equal.
    for (const auto &change : changes) {
        ScreenshotPlan changed = plan;
        change(changed);
        QVERIFY(changed != plan);
    }

    // The map of flag selections compares without order.
    ScreenshotPlan reordered = plan;
    // Holds the same two entries as the fixture, put in anew. The blanks around "voll" belong to
    // the stored value: trimming happens when arguments are made, not in the plan.
    reordered.flagSelections.clear();
    reordered.flagSelections.insert(QStringLiteral("-appState"), QStringLiteral(" voll "));
    reordered.flagSelections.insert(QStringLiteral("-screenshotMode"), QStringLiteral("true"));
    QCOMPARE(reordered, plan);

    // 0.0 and -0.0 are one number: equal, and hashed alike.
    QCOMPARE((NormPoint{0.0, 0.5}), (NormPoint{-0.0, 0.5}));
    // The two zeros differ in their sign bit, so a hash over the raw bytes would tell them apart
    // although == does not. Equal values with unequal hashes could then sit side by side in a
    // QSet. The seed 7 checks that the rule also holds away from the default seed.
    QCOMPARE(qHash(NormPoint{0.0, 0.5}, 7), qHash(NormPoint{-0.0, 0.5}, 7));
    QCOMPARE(qHash(PlanLocation{-0.0, 0.0}), qHash(PlanLocation{0.0, -0.0}));
    const ShotStep zero = WaitStep{0.0};
    const ShotStep negativeZero = WaitStep{-0.0};
    QCOMPARE(zero, negativeZero);
    QCOMPARE(qHash(zero), qHash(negativeZero));
    // The zeros sit deep inside here, in the tap point of a step and in the location, so the hash
    // of a shot must pass through the hashes of its parts and not fall back on bytes.
    Shot a{fixedId(1), QStringLiteral("A"), {item(1, TapStep{{}, {}, NormPoint{0.0, 1}})}, std::nullopt, PlanLocation{0.0, 0}};
    Shot b{fixedId(1), QStringLiteral("A"), {item(1, TapStep{{}, {}, NormPoint{-0.0, 1}})}, std::nullopt, PlanLocation{-0.0, 0}};
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));

    // Same fields of another kind are another step; a set keeps equal steps once.
    const QSet<ShotStep> steps{TapStep{QStringLiteral("x"), QStringLiteral("y"), std::nullopt},
                               SwipeStep{QStringLiteral("x"), QStringLiteral("y"), std::nullopt, SwipeDirection::Up},
                               TapStep{QStringLiteral("x"), QStringLiteral("y"), std::nullopt}};
    // Three go in and two remain: the two taps merge, while the swipe stays apart although its
    // selector and label are the same.
    QCOMPARE(steps.size(), 2);
    // With every field at its default, the kind alone tells these two apart.
    QVERIFY(ShotStep(TapStep{}) != ShotStep(SwipeStep{}));
    // Sets of repeated values use qHash and == together, so these lines fail if the two disagree
    // for a type.
    QCOMPARE(QSet<Lane>({plan.lanes[0], plan.lanes[0], plan.lanes[1]}).size(), 2);
    QCOMPARE(QSet<LaunchVariable>({plan.launchVariables[0], plan.launchVariables[0]}).size(), 1);
    QCOMPARE(QSet<ShotStepItem>({plan.shots[0].steps[0], plan.shots[0].steps[0]}).size(), 1);
    QCOMPARE(QSet<SwipeDirection>({SwipeDirection::Up, SwipeDirection::Up, SwipeDirection::Left}).size(), 2);
}

void ShotPlanTest::launchArgumentList_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("flags"); // key, value, key, value …
    QTest::addColumn<QStringList>("expected");

    const QString nbsp = QStringLiteral("\u00a0");
    // Traced through: "-isAdFreeActive true" splits at the blank into two arguments and the empty
    // entry adds none. The flags follow, sorted by key, so -appState comes before -screenshotMode
    // although it was given second, and " voll " is trimmed to "voll".
    QTest::newRow("the example") << QStringList{"-isAdFreeActive true", ""}
                                 << QStringList{"-screenshotMode", "true", "-appState", " voll "}
                                 << QStringList{"-isAdFreeActive", "true", "-appState", "voll", "-screenshotMode", "true"};
    // Launch arguments split at any run of white space, line breaks and wide Unicode blanks
    // included, and a run counts as one separator. Blanks at the ends leave no empty argument
    // behind.
    QTest::newRow("blanks, tabs and line breaks")
        << QStringList{"  -a \t 1\n\n-b\r\n2  ", "\u2003-c\u3000"} << QStringList()
        << QStringList{"-a", "1", "-b", "2", "-c"};
    QTest::newRow("blank entry") << QStringList{" \t\n "} << QStringList() << QStringList();
    // There is no shell quoting: the blank inside the quotes still splits, and the quote
    // characters stay in the arguments.
    QTest::newRow("quotes are plain characters") << QStringList{"-title \"Mein Titel\""} << QStringList()
                                                 << QStringList{"-title", "\"Mein", "Titel\""};
    // A value of blanks alone, the no-break space among them, drops the key too. Otherwise "-mode"
    // would stand without a value and take the next argument for it.
    QTest::newRow("blank flag value adds nothing") << QStringList() << QStringList{"-mode", " \t" + nbsp}
                                                   << QStringList();
    // Unlike a launch argument, a flag value is trimmed at its ends but not split, so "Max Muster"
    // reaches the app as one argument.
    QTest::newRow("inner blank stays one argument") << QStringList() << QStringList{"-name", "\u2002Max Muster\t"}
                                                    << QStringList{"-name", "Max Muster"};
    // Trimming a flag value takes blanks and tabs but stops at a line break: " a\n" loses its
    // leading blank and keeps the "\n".
    QTest::newRow("line breaks in a value are not trimmed") << QStringList() << QStringList{"-text", " a\n"}
                                                            << QStringList{"-text", "a\n"};
    // Code-point order differs from the order of UTF-16 units that a plain QString comparison
    // uses. U+1F600 is stored as the pair D83D DE00, and D83D is below FF21, so by units it would
    // sort before U+FF21; by code points it comes last.
    QTest::newRow("flags in code-point order") << QStringList()
                                               << QStringList{"-\U0001F600", "1", "-\uFF21", "2", "-B", "3", "-a", "4"}
                                               << QStringList{"-B", "3", "-a", "4", "-\uFF21", "2", "-\U0001F600", "1"};
}

void ShotPlanTest::launchArgumentList()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, flags);
    QFETCH(QStringList, expected);
    ScreenshotPlan plan;
    plan.launchArguments = arguments;
    // Reads the flat list in pairs. The bound i + 1 keeps an odd last entry from being read past
    // the end.
    for (qsizetype i = 0; i + 1 < flags.size(); i += 2)
        plan.flagSelections.insert(flags[i], flags[i + 1]);
    QCOMPARE(plan.launchArgumentList(), expected);
    // The flags form the tail of the whole list, so the launch arguments come first. With no flag
    // arguments, mid() starts at the end and both sides are empty.
    QCOMPARE(plan.launchArgumentList().mid(plan.launchArgumentList().size() - plan.flagArgumentList().size()),
             plan.flagArgumentList());
}

void ShotPlanTest::launchEnvironmentTrimsKeysKeepsValues()
{
    ScreenshotPlan plan;
    plan.launchVariables = {LaunchVariable{fixedId(1), QStringLiteral(" PREMIUM\u00a0"), QStringLiteral("1")},
                            LaunchVariable{fixedId(2), QStringLiteral(" \t"), QStringLiteral("leer")},
                            LaunchVariable{fixedId(3), QStringLiteral("PREMIUM"), QStringLiteral("2")},
                            LaunchVariable{fixedId(4), QStringLiteral("NAME"), QStringLiteral(" Max ")},
                            LaunchVariable{fixedId(5), QStringLiteral("LINE\n"), QStringLiteral("x")}};
    const QMap<QString, QString> expected{{QStringLiteral("PREMIUM"), QStringLiteral("2")},
                                          {QStringLiteral("NAME"), QStringLiteral(" Max ")},
                                          {QStringLiteral("LINE\n"), QStringLiteral("x")}};
    QCOMPARE(plan.launchEnvironment(), expected);
}

// A shot belongs to the lane whose id it carries, or to the plan's first lane when it carries
// none. The lookup gives no error for an id the plan does not know.
void ShotPlanTest::laneMembership()
{
    const ScreenshotPlan plan = richPlan();
    const Shot &start = plan.shots[0];  // lane 1
    const Shot &detail = plan.shots[1]; // no lane: the first
    const Shot &empty = plan.shots[2];  // lane 2
    QVERIFY(plan.isShot(start, fixedId(1)));
    QVERIFY(!plan.isShot(start, fixedId(2)));
    QVERIFY(plan.isShot(detail, fixedId(1)));
    QVERIFY(!plan.isShot(detail, fixedId(2)));
    QVERIFY(plan.isShot(empty, fixedId(2)));

    // An unknown lane id does not fall back to the first lane; the fallback is for a shot with no
    // lane id at all.
    Shot stray = empty;
    stray.laneID = fixedId(99);
    QVERIFY(!plan.isShot(stray, fixedId(1)));
    QVERIFY(!plan.isShot(stray, fixedId(2)));
    QVERIFY(plan.isShot(stray, fixedId(99))); // its own id, though the plan has no such lane

    // Without lanes there is no first lane to fall back on, so a shot with no lane id belongs
    // nowhere, not even to the id that used to be first.
    ScreenshotPlan laneless = plan;
    laneless.lanes.clear();
    QVERIFY(!laneless.isShot(detail, fixedId(1)));
}

// The target of a tap or swipe is picked in a fixed order: selector, then label, then point, then
// a dash. For these two kinds the summary equals the target; typing and waiting have an empty
// target and a summary of their own.
void ShotPlanTest::stepTexts_data()
{
    QTest::addColumn<ShotStep>("step");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("target");

    QTest::newRow("tap by selector") << ShotStep(TapStep{"button", "Los", NormPoint{0.1, 0.2}}) << QStringLiteral("button") << QStringLiteral("button");
    QTest::newRow("tap by label") << ShotStep(TapStep{"", "Los", NormPoint{0.1, 0.2}}) << QStringLiteral("Los") << QStringLiteral("Los");
    QTest::newRow("tap without anything") << ShotStep(TapStep{}) << QStringLiteral("\u2014") << QStringLiteral("\u2014");
    // Percentages round halves to the even neighbour: 0.825 gives 82.5 and becomes 82, where
    // rounding halves up would give 83.
    QTest::newRow("point, half to even") << ShotStep(TapStep{"", "", NormPoint{0.5, 0.825}})
                                         << QStringLiteral("Position 50%, 82%") << QStringLiteral("Position 50%, 82%");
    // The same rule in both directions: 12.5 goes down to 12, and 83.5 goes up to 84.
    QTest::newRow("point, other halves") << ShotStep(TapStep{"", "", NormPoint{0.125, 0.835}})
                                         << QStringLiteral("Position 12%, 84%") << QStringLiteral("Position 12%, 84%");
    // Points are not clamped to the window. -0.004 gives -0.4, which rounds to a negative zero and
    // keeps its sign in the text, and 1.5 is shown as 150%.
    QTest::newRow("point outside the window") << ShotStep(SwipeStep{"", "", NormPoint{-0.004, 1.5}, SwipeDirection::Up})
                                              << QStringLiteral("Position -0%, 150%") << QStringLiteral("Position -0%, 150%");
    QTest::newRow("swipe by label") << ShotStep(SwipeStep{"", "Liste", std::nullopt, SwipeDirection::Left})
                                    << QStringLiteral("Liste") << QStringLiteral("Liste");
    QTest::newRow("type into a field") << ShotStep(TypeTextStep{"search", "Café"}) << QStringLiteral("search") << QStringLiteral("");
    // With no selector the summary names a general field, "Feld". The typed text appears in
    // neither of the two strings.
    QTest::newRow("type without a field") << ShotStep(TypeTextStep{"", "Café"}) << QStringLiteral("Feld") << QStringLiteral("");
    // A whole number of seconds keeps one decimal, "1.0" and not "1".
    QTest::newRow("wait one second") << ShotStep(WaitStep{1}) << QStringLiteral("1.0 s") << QStringLiteral("");
    QTest::newRow("wait fractions") << ShotStep(WaitStep{2.25}) << QStringLiteral("2.25 s") << QStringLiteral("");
    // The text holds the fewest digits that read back as the same double. 0.1 + 0.2 is not the
    // double nearest to 0.3, so the long form appears.
    QTest::newRow("wait shortest digits") << ShotStep(WaitStep{0.1 + 0.2}) << QStringLiteral("0.30000000000000004 s") << QStringLiteral("");
    QTest::newRow("wait tiny") << ShotStep(WaitStep{0.00001}) << QStringLiteral("1e-05 s") << QStringLiteral("");
}

void ShotPlanTest::stepTexts()
{
    QFETCH(ShotStep, step);
    QFETCH(QString, summary);
    QFETCH(QString, target);
    QCOMPARE(step.summaryText(), summary);
    QCOMPARE(step.targetDescription(), target);
}

// Each plan here has at least one lane. One with an empty lane list could not read back equal,
// because reading puts a default lane in its place; writtenFileForm() covers that case.
void ShotPlanTest::savedPlanReadsBackEqual_data()
{
    QTest::addColumn<ScreenshotPlan>("plan");

    QTest::newRow("every field and step kind") << richPlan();
    QTest::newRow("nothing but one lane") << minimalPlan();

    ScreenshotPlan pointsAbsent = richPlan();
    for (Shot &shot : pointsAbsent.shots) {
        shot.laneID.reset();
        shot.location.reset();
        for (ShotStepItem &step : shot.steps) {
            // get_if gives null for any other kind, so typing and waiting steps pass through this
            // loop unchanged.
            if (auto *tap = std::get_if<TapStep>(&step.step))
                tap->at.reset();
            if (auto *swipe = std::get_if<SwipeStep>(&step.step))
                swipe->at.reset();
        }
    }
    pointsAbsent.location.reset();
    QTest::newRow("optionals absent") << pointsAbsent;

    ScreenshotPlan numbers = minimalPlan();
    numbers.location = PlanLocation{-33.8688, 151.2093};
    // Values at the edge of number formatting: an exponent, many digits before and after the
    // point, and the smallest positive double, which turns to zero if digits or range are lost.
    // The -0.0 may come back as 0.0, since the two compare equal.
    numbers.shots = {Shot{fixedId(5), QStringLiteral("Zahlen"),
                          {item(1, WaitStep{1e-7}), item(2, WaitStep{123456789.125}),
                           item(3, TapStep{"", "", NormPoint{std::numeric_limits<double>::denorm_min(), -0.0}}),
                           item(4, SwipeStep{"", "", NormPoint{1, 0}, SwipeDirection::Right}),
                           item(5, SwipeStep{"", "", std::nullopt, SwipeDirection::Up})},
                          std::nullopt, std::nullopt}};
    QTest::newRow("numbers and directions") << numbers;

    // Aims at escaping: a quote, a backslash, a line break, U+2028 and a character beyond 16 bits,
    // besides an empty flag key. A null QString equals an empty one, so coming back as "" counts
    // as unchanged.
    ScreenshotPlan texts = minimalPlan();
    texts.languages = {QString(), QStringLiteral("zh-Hans")};
    texts.launchArguments = {QStringLiteral("\"\\\n\u2028\U0001F600")};
    texts.flagSelections = {{QString(), QString()}, {QStringLiteral("-ä"), QStringLiteral("\t")}};
    texts.launchVariables = {LaunchVariable{fixedId(7), QString(), QString()}};
    QTest::newRow("texts of every kind") << texts;
}

void ShotPlanTest::savedPlanReadsBackEqual()
{
    QFETCH(ScreenshotPlan, plan);
    const ShotStore store(m_fastlane);
    store.save(plan);
    const std::optional<ScreenshotPlan> read = store.load();
    // load() reports an unreadable file as an empty optional, so this check has to come before the
    // dereference.
    QVERIFY(read);
    QCOMPARE(*read, plan);
}

// Compares byte for byte, so the key order, the indent of four blanks, the empty lists spread over
// two lines and the final line break are all part of the format. Absent optionals such as the
// tap's point or the shot's lane get no member at all, not a null.
void ShotPlanTest::writtenFileForm()
{
    ScreenshotPlan plan = minimalPlan();
    plan.shots = {Shot{fixedId(5), QStringLiteral("A"), {item(1, TapStep{"s", "l", std::nullopt})}, std::nullopt, std::nullopt}};
    const ShotStore store(m_fastlane);
    store.save(plan);
    QCOMPARE(store.planFile(), m_fastlane + QStringLiteral("/tessarinstudio/shots.json"));
    // A missing file turns into empty bytes, so it fails in the comparison below and not by
    // dereferencing an empty optional.
    const QByteArray bytes = readFile(store.planFile()).value_or(QByteArray());
    QCOMPARE(bytes, QByteArray(R"({
    "flagSelections": {
    },
    "lanes": [
        {
            "id": "0000000A-00B0-4C00-8D00-000000000001",
            "name": "Screenshots"
        }
    ],
    "languages": [
    ],
    "launchArguments": [
    ],
    "launchVariables": [
    ],
    "shots": [
        {
            "id": "0000000A-00B0-4C00-8D00-000000000005",
            "name": "A",
            "steps": [
                {
                    "id": "0000000A-00B0-4C00-8D00-000000000101",
                    "step": {
                        "tap": {
                            "label": "l",
                            "selector": "s"
                        }
                    }
                }
            ]
        }
    ]
}
)"));

    // An empty lane list is written as it is and read as the default lane.
    plan.lanes.clear();
    store.save(plan);
    const std::optional<ScreenshotPlan> read = store.load();
    QVERIFY(read);
    QCOMPARE(read->lanes.size(), 1);
    QCOMPARE(read->lanes.first().name, QStringLiteral("Screenshots"));
    // The shot has no lane id, so it falls to the default lane that reading has just added, and no
    // shot is lost from view.
    QVERIFY(read->isShot(read->shots.first(), read->lanes.first().id));
}

// Of the top-level members, "languages" and "shots" are required and the others may be missing or
// null. The refused rows leave the lanes and the first step empty, because reading() returns
// before it compares them.
void ShotPlanTest::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("lanes");
    QTest::addColumn<QString>("firstStep"); // summaryText of the first shot's first step

    const QStringList defaultLane{QStringLiteral("Screenshots")};
    const QByteArray noShots = "[]";
    QTest::newRow("no lanes") << planFileWith(noShots) << true << defaultLane << QString();
    QTest::newRow("lanes null") << planFileWith(noShots, ", \"lanes\": null") << true << defaultLane << QString();
    QTest::newRow("lanes empty") << planFileWith(noShots, ", \"lanes\": []") << true << defaultLane << QString();
    // Hex digits of an id may be lower case, while the form in braces further down is refused.
    QTest::newRow("lanes given, lower-case id")
        << planFileWith(noShots, ", \"lanes\": [{\"id\": \"0000000a-00b0-4c00-8d00-000000000001\", \"name\": \"Eins\"}]")
        << true << QStringList{QStringLiteral("Eins")} << QString();
    QTest::newRow("optional launch members null")
        << planFileWith(noShots, ", \"launchVariables\": null, \"launchArguments\": null, \"flagSelections\": null, "
                                 "\"location\": null")
        << true << defaultLane << QString();
    QTest::newRow("unknown members ignored") << planFileWith(noShots, ", \"version\": 3, \"extra\": {\"a\": []}")
                                             << true << defaultLane << QString();
    QTest::newRow("wait of integer seconds") << planFileWith(shotWithStep("{\"wait\": {\"seconds\": 2}}")) << true
                                             << defaultLane << QStringLiteral("2.0 s");
    // Only known kinds are counted in a step, so "note" beside "tap" still leaves one kind.
    QTest::newRow("tap with an unknown member beside it")
        << planFileWith(shotWithStep("{\"tap\": {\"selector\": \"go\", \"label\": \"\"}, \"note\": 1}")) << true
        << defaultLane << QStringLiteral("go");
    QTest::newRow("null point is no point")
        << planFileWith(shotWithStep("{\"tap\": {\"selector\": \"\", \"label\": \"\", \"at\": null}}")) << true
        << defaultLane << QStringLiteral("\u2014");

    QTest::newRow("no languages") << QByteArray("{\"shots\": []}") << false << QStringList() << QString();
    QTest::newRow("languages null") << QByteArray("{\"languages\": null, \"shots\": []}") << false << QStringList()
                                    << QString();
    QTest::newRow("no shots") << QByteArray("{\"languages\": []}") << false << QStringList() << QString();
    // Two known kinds in one step are refused; neither is preferred over the other.
    QTest::newRow("tap and wait") << planFileWith(shotWithStep(
        "{\"tap\": {\"selector\": \"\", \"label\": \"\"}, \"wait\": {\"seconds\": 1}}"))
                                  << false << QStringList() << QString();
    QTest::newRow("unknown kind only") << planFileWith(shotWithStep("{\"pinch\": {\"scale\": 2}}")) << false
                                       << QStringList() << QString();
    QTest::newRow("unknown direction")
        << planFileWith(shotWithStep("{\"swipe\": {\"selector\": \"\", \"label\": \"\", \"direction\": \"Up\"}}"))
        << false << QStringList() << QString();
    // An empty label is accepted, a missing one is not. Of the members of a tap, "at" is the one
    // that may be absent.
    QTest::newRow("label missing") << planFileWith(shotWithStep("{\"tap\": {\"selector\": \"\"}}")) << false
                                   << QStringList() << QString();
    QTest::newRow("number as text") << planFileWith(shotWithStep("{\"wait\": {\"seconds\": \"2\"}}")) << false
                                    << QStringList() << QString();
    // 1e400 lies beyond the largest double, about 1.8e308. The file is refused, so no infinity
    // gets into a plan, where it could not be saved again.
    QTest::newRow("number beyond a double") << planFileWith(shotWithStep("{\"wait\": {\"seconds\": 1e400}}"))
                                            << false << QStringList() << QString();
    QTest::newRow("point without y")
        << planFileWith(shotWithStep("{\"tap\": {\"selector\": \"\", \"label\": \"\", \"at\": {\"x\": 1}}}")) << false
        << QStringList() << QString();
    QTest::newRow("uuid in braces")
        << planFileWith(noShots, ", \"lanes\": [{\"id\": \"{0000000a-00b0-4c00-8d00-000000000001}\", \"name\": \"E\"}]")
        << false << QStringList() << QString();
    QTest::newRow("flag value not text") << planFileWith(noShots, ", \"flagSelections\": {\"-a\": true}") << false
                                         << QStringList() << QString();
    QTest::newRow("language not text") << QByteArray("{\"languages\": [1], \"shots\": []}") << false << QStringList()
                                       << QString();
    QTest::newRow("top level an array") << QByteArray("[]") << false << QStringList() << QString();
    QTest::newRow("empty file") << QByteArray() << false << QStringList() << QString();
    // Taking off the last character removes the closing brace, as a write broken off at the end
    // would.
    QTest::newRow("cut off") << planFileWith(noShots).chopped(1) << false << QStringList() << QString();
}

void ShotPlanTest::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    QFETCH(QStringList, lanes);
    QFETCH(QString, firstStep);

    const ShotStore store(m_fastlane);
    // A missing file is no error for load(): it gives an empty optional, the same answer as for an
    // unreadable one.
    QVERIFY(!store.load()); // no file yet
    QVERIFY(QDir().mkpath(store.folder()));
    // Goes round save(), which could not produce most of these contents. The folder is made by
    // hand above because the store has not written anything yet.
    QVERIFY(writeFileAtomically(store.planFile(), file));
    const std::optional<ScreenshotPlan> plan = store.load();
    QCOMPARE(bool(plan), readable);
    if (!plan)
        return;
    QStringList names;
    for (const Lane &lane : plan->lanes)
        names.append(lane.name);
    QCOMPARE(names, lanes);
    // An empty text marks a row without shots, where first() would have nothing to return.
    if (!firstStep.isEmpty())
        QCOMPARE(plan->shots.first().steps.first().step.summaryText(), firstStep);

    // A default lane is new on every reading.
    if (lanes == QStringList{QStringLiteral("Screenshots")})
        QVERIFY(store.load()->lanes.first().id != plan->lanes.first().id);
}

// Calls the parser directly, because load() turns a refusal into an empty optional and its message
// would be lost. The three steps hold two, none and none of the known kinds and must all give the
// same message.
void ShotPlanTest::stepKindCountMessage()
{
    const QByteArray steps[] = {"{\"tap\": {\"selector\": \"\", \"label\": \"\"}, \"wait\": {\"seconds\": 1}}",
                                "{\"pinch\": {}}", "{}"};
    for (const QByteArray &step : steps) {
        const QJsonDocument document = QJsonDocument::fromJson(planFileWith(shotWithStep(step)));
        // Makes sure the text is valid JSON, so that the error caught below comes from the step
        // and not from the syntax.
        QVERIFY(document.isObject());
        try {
            screenshotPlanFromJson(document.object());
            QFAIL("read a step without exactly one kind");
        } catch (const ShotPlanFormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Invalid number of keys found, expected one."));
        }
    }
}

// JSON has no form for infinity or NaN, so save() must refuse them, and must do so before the file
// on disk is touched.
void ShotPlanTest::nonFiniteNumberKeepsOldFile()
{
    const ShotStore store(m_fastlane);
    store.save(richPlan());
    const QByteArray before = readFile(store.planFile()).value_or(QByteArray());

    const double notFinite[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (const double number : notFinite) {
        ScreenshotPlan wait = richPlan();
        wait.shots[1].steps[0].step.emplace<WaitStep>(number);
        ScreenshotPlan point = richPlan();
        // The minus sign brings in negative infinity as well, and a point is nested deeper than
        // the wait or the location.
        point.shots[0].steps[0].step.emplace<TapStep>(TapStep{"", "", NormPoint{0.5, -number}});
        ScreenshotPlan location = richPlan();
        location.location->longitude = number;
        for (const ScreenshotPlan &plan : {wait, point, location}) {
            QVERIFY_THROWS_EXCEPTION(Error, store.save(plan));
            // Checked after each attempt, so a failed save that shortened or replaced the file is
            // caught at the plan that caused it.
            QCOMPARE(readFile(store.planFile()).value_or(QByteArray()), before);
        }
    }
    QCOMPARE(*store.load(), richPlan());
}

// Puts a plain file where the fastlane folder should be, so the store's own folder cannot be made
// below it. The message is checked for the failed folder ("could not be created"), so an Error
// with another cause does not pass.
void ShotPlanTest::saveBelowPlainFileFails()
{
    QVERIFY(QDir(m_fastlane).removeRecursively());
    QVERIFY(writeFileAtomically(m_fastlane, "kein Ordner"));
    const ShotStore store(m_fastlane);
    try {
        store.save(richPlan());
        QFAIL("saved below a plain file");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("konnte nicht angelegt werden")), qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(Error, store.write(QStringLiteral("x"), QStringLiteral("a.swift")));
    // The file in the way keeps its contents: the store does not clear it to make room for a
    // folder.
    QCOMPARE(readFile(m_fastlane).value_or(QByteArray()), QByteArray("kein Ordner"));
}

void ShotPlanTest::writeTakesOnePlainFileName()
{
    const ShotStore store(m_fastlane);
    const QString path = store.write(QStringLiteral("// Test ä\n"), QStringLiteral("TessarinStudioScreenshots.swift"));
    QCOMPARE(path, m_fastlane + QStringLiteral("/tessarinstudio/TessarinStudioScreenshots.swift"));
    QCOMPARE(readFile(path).value_or(QByteArray()), QStringLiteral("// Test ä\n").toUtf8());
    // A second write under the same name replaces the file. The new text is shorter, so any rest
    // of the old one would show.
    store.write(QStringLiteral("neu"), QStringLiteral("TessarinStudioScreenshots.swift"));
    QCOMPARE(readFile(path).value_or(QByteArray()), QByteArray("neu"));

    // Names that are not one plain file name. "../Fastfile" would land in the fastlane folder
    // itself, and a path handed to the system ends at a zero character, so "a\0b" would name the
    // file "a".
    for (const QString &name : QStringList{QStringLiteral("../Fastfile"), QStringLiteral("sub/a.swift"), QString(),
                                QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        QVERIFY_THROWS_EXCEPTION(Error, store.write(QStringLiteral("x"), name));
    }
    // Looks at both levels, since a refused name could have left something beside the store's
    // folder or within it. Hidden entries are listed too, so temporary files with a leading dot
    // would be seen.
    QCOMPARE(QDir(m_fastlane).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("tessarinstudio")});
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("TessarinStudioScreenshots.swift")});
}

void ShotPlanTest::linksOutOfTheFastlaneFolderAreNotWrittenThrough_data()
{
    QTest::addColumn<bool>("folderLinked"); // else "shots.json" and the test file link out
    QTest::newRow("shots.json links to a file outside") << false;
    QTest::newRow("tessarinstudio links to a folder outside") << true;
}

// A cloned project may hold links: nothing is written through one that leads out of the
// project's fastlane folder, neither the plan nor the exported test.
void ShotPlanTest::linksOutOfTheFastlaneFolderAreNotWrittenThrough()
{
    QFETCH(bool, folderLinked);
    const ShotStore store(m_fastlane);
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    const QString victim = outside + QStringLiteral("/shots.json");
    const QString victimTest = outside + QStringLiteral("/Test.swift");
    QVERIFY(writeFileAtomically(victim, "keep"));
    QVERIFY(writeFileAtomically(victimTest, "keep too"));
    QVERIFY(QDir().mkpath(m_fastlane));
    if (folderLinked) {
        // The link can be made because nothing has created the store's folder yet: constructing a
        // ShotStore does not.
        QVERIFY(QFile::link(outside, store.folder()));
        QVERIFY(QFile::remove(victim)); // nothing there: a new file would appear
    } else {
        QVERIFY(QDir().mkpath(store.folder()));
        QVERIFY(QFile::link(victim, store.planFile()));
        QVERIFY(QFile::link(victimTest, store.folder() + QStringLiteral("/Test.swift")));
    }

    QVERIFY_THROWS_EXCEPTION(Error, store.save(richPlan()));
    QVERIFY_THROWS_EXCEPTION(Error, store.write(QStringLiteral("// neu"), QStringLiteral("Test.swift")));
    if (folderLinked) {
        QVERIFY(!QFileInfo::exists(victim));
        // Lists the whole outside folder, so a temporary file or a new shots.json there would fail
        // the test, not just a changed Test.swift.
        QCOMPARE(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Test.swift")});
    } else {
        QCOMPARE(readFile(victim).value_or(QByteArray()), QByteArray("keep"));
        // Replacing a file by renaming a new one over it would spare the target but turn the link
        // into a plain file. The link must still be there, so the refusal comes before that.
        QVERIFY(QFileInfo(store.planFile()).isSymLink());
    }
    QCOMPARE(readFile(victimTest).value_or(QByteArray()), QByteArray("keep too"));
}

// No space left: the plan and the exported test fail with the reason, and the files
// there stay as they were, with no temporary file beside them. The writes run in a child
// of this test, under the preloaded full disk.
void ShotPlanTest::fullDiskKeepsThePlan()
{
    // The same function runs in two processes. The child has had its own init() and so its own
    // m_fastlane; the folder to write to comes from the environment variable set by the parent.
    if (isTestChild()) {
        const ShotStore store(qEnvironmentVariable("TSN_FASTLANE"));
        for (const std::function<void()> &write :
             std::initializer_list<std::function<void()>>{[&] { store.save(richPlan()); },
                                                          [&] { store.write(QStringLiteral("neu"), QStringLiteral("T.swift")); }}) {
            try {
                write();
                QFAIL("written on a full disk");
            } catch (const Error &error) {
                // Checks for the German text for "no space", so that a failure with another cause
                // does not count as the full disk.
                QVERIFY2(error.message().contains(QStringLiteral("Kein Speicherplatz")), qPrintable(error.message()));
            }
        }
        // Without this return the child would go on with the parent's part and start a child of
        // its own.
        return;
    }
    const ShotStore store(m_fastlane);
    // The old plan differs from the richPlan() that the child tries to save, so a write that got
    // through would change the bytes compared below.
    ScreenshotPlan old = minimalPlan();
    store.save(old);
    store.write(QStringLiteral("alt"), QStringLiteral("T.swift"));
    const QByteArray before = readFile(store.planFile()).value_or(QByteArray());
    // Comes after the first two writes, which need space and also create the folder passed here.
    const FullDisk full(FullDisk::Kind::Preload, store.folder());
    QProcessEnvironment environment = full.environment();
    environment.insert(QStringLiteral("TSN_FASTLANE"), m_fastlane);
    // The child's checks run in another process, so this result is how their failure reaches the
    // parent; 0 means that they all held.
    QCOMPARE(runTestChild(QStringLiteral("fullDiskKeepsThePlan"), environment), 0);

    QCOMPARE(readFile(store.planFile()).value_or(QByteArray()), before);
    QCOMPARE(readFile(store.folder() + QStringLiteral("/T.swift")).value_or(QByteArray()), QByteArray("alt"));
    QStringList left = QDir(store.folder()).entryList(QDir::Files | QDir::Hidden);
    // Sorting makes the result independent of the directory's order. Capitals come before small
    // letters, so "T.swift" stands before "shots.json".
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("T.swift"), QStringLiteral("shots.json")}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ShotPlanTest)
#include "tst_shotplan.moc"
