/*
 * Tests how a project's launch flag manifest is read and written, and which choices and selections
 * follow from it. The loading tests put JSON under the fixed name tessarin-flags.json into a
 * temporary directory that is new for each test, then call load() on that directory. The others
 * build flags in memory with flag() and compare whole values, so a difference in any member shows.
 * The last test joins both halves: it stores selections in a plan, deletes the manifest and still
 * expects the launch arguments.
 */
#include "app/automation/LaunchFlagsManifest.h"
#include "app/automation/ShotPlan.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

using namespace tsn;
using Choice = LaunchFlagsManifest::Choice;

namespace {

// The manifest the demo workspace writes, as a developer would.
const QByteArray demoManifest = R"({ "version": 1, "flags": [
  { "arg": "-screenshotMode", "type": "bool", "label": "Screenshot-Modus", "help": "Blendet Debug-UI aus" },
  { "arg": "-isPremiumActive", "type": "bool", "label": "Premium" },
  { "arg": "-isAdFreeActive", "type": "bool", "label": "Werbefrei" },
  { "arg": "-appState", "type": "enum", "label": "App-Zustand", "values": ["leer", "normal", "voll"] }
] })";

// Both optionals default to absent. That is not the same as an empty text or an empty list: the
// two differ in comparisons and in the written JSON.
LaunchFlag flag(const char *arg, LaunchFlagType type, const char *label, std::optional<QString> help = std::nullopt,
                std::optional<QStringList> values = std::nullopt)
{
    return LaunchFlag{QString::fromUtf8(arg), type, QString::fromUtf8(label), std::move(help), std::move(values)};
}

} // namespace

class LaunchFlagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readsTheDemoManifest();
    void unusableManifestGivesNoFlags_data();
    void unusableManifestGivesNoFlags();
    void writtenFormLeavesAbsentMembersOut();
    void equalityAndHash();
    void choicesPerType();
    void selectionsAreTrimmedOrRemoved();
    void selectionOutlivesTheManifest();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void LaunchFlagsTest::init()
{
    // QtTest calls init() before each test function and each data row. Replacing the pointer
    // deletes the former directory with its manifest, so the "no file" row can't find a file left
    // by another.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void LaunchFlagsTest::readsTheDemoManifest()
{
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("tessarin-flags.json")), demoManifest));
    const QList<LaunchFlag> expected{
        flag("-screenshotMode", LaunchFlagType::Bool, "Screenshot-Modus", QStringLiteral("Blendet Debug-UI aus")),
        flag("-isPremiumActive", LaunchFlagType::Bool, "Premium"),
        flag("-isAdFreeActive", LaunchFlagType::Bool, "Werbefrei"),
        flag("-appState", LaunchFlagType::Enum, "App-Zustand", std::nullopt,
             QStringList{QStringLiteral("leer"), QStringLiteral("normal"), QStringLiteral("voll")}),
    };
    // The order of the file's array counts, and members missing from the file must come back as
    // absent optionals, as for Premium, which has no help.
    QCOMPARE(LaunchFlagsManifest::load(m_dir->path()), expected);
    // Pins the name itself, because the tests spell it out when they write the file.
    QCOMPARE(LaunchFlagsManifest::fileName, QStringLiteral("tessarin-flags.json"));
}

void LaunchFlagsTest::unusableManifestGivesNoFlags_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all

    QTest::newRow("no file") << QByteArray();
    // Empty but not null, so a file of zero bytes is written, unlike in the row above.
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("top level an array") << QByteArray(R"([{"arg": "-a", "type": "bool", "label": "A"}])");
    QTest::newRow("no flags member") << QByteArray(R"({"version": 1})");
    QTest::newRow("flags null") << QByteArray(R"({"flags": null})");
    // An empty list is a valid manifest, and the extra members version and author must not turn it
    // into a problem.
    QTest::newRow("flags empty") << QByteArray(R"({"flags": [], "version": 2, "author": "x"})");
    // One bad entry spoils the whole file: the well-formed -a must not be returned either.
    QTest::newRow("one unknown type") << QByteArray(R"({"flags": [{"arg": "-a", "type": "bool", "label": "A"},
        {"arg": "-b", "type": "number", "label": "B"}]})");
    QTest::newRow("type in capitals") << QByteArray(R"({"flags": [{"arg": "-a", "type": "Bool", "label": "A"}]})");
    QTest::newRow("one without label") << QByteArray(R"({"flags": [{"arg": "-a", "type": "bool", "label": "A"},
        {"arg": "-b", "type": "bool"}]})");
    QTest::newRow("help not text") << QByteArray(R"({"flags": [{"arg": "-a", "type": "bool", "label": "A", "help": 1}]})");
    QTest::newRow("a value not text") << QByteArray(R"({"flags": [{"arg": "-a", "type": "enum", "label": "A",
        "values": ["x", 2]}]})");
    QTest::newRow("flag not an object") << QByteArray(R"({"flags": ["-a"]})");
    // Drops the closing "]", the blank and the "}", so the four entries are complete but the JSON
    // around them is not.
    QTest::newRow("cut off") << demoManifest.chopped(3);
}

void LaunchFlagsTest::unusableManifestGivesNoFlags()
{
    QFETCH(QByteArray, file);
    if (!file.isNull())
        QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("tessarin-flags.json")), file));
    // Starts with text, so the rows that expect no problem also prove that load() clears what was
    // there.
    QString problem = QStringLiteral("vorher");
    QCOMPARE(LaunchFlagsManifest::load(m_dir->path(), &problem), QList<LaunchFlag>());
    // A file that is there and lists no flag on purpose is no problem; any other is told.
    const bool told = !file.isNull() && QString::fromLatin1(QTest::currentDataTag()) != QLatin1String("flags empty");
    // Holds in two cases: told with some text, or not told with an empty one.
    QVERIFY2(problem.isEmpty() != told, qPrintable(problem));
}

void LaunchFlagsTest::writtenFormLeavesAbsentMembersOut()
{
    const LaunchFlagsManifest::File file{{
        flag("-mode", LaunchFlagType::String, "Modus"),
        flag("-state", LaunchFlagType::Enum, "Zustand", QStringLiteral("Hilfe"), QStringList{QStringLiteral("a")}),
        flag("-flag", LaunchFlagType::Bool, "Schalter", std::nullopt, QStringList()),
    }};
    const QJsonObject json = LaunchFlagsManifest::toJson(file);
    // QJsonObject keeps its keys sorted, hence arg, help, label, type, values whatever the order
    // of insertion. An absent optional writes no key, while the empty list of -flag is written as
    // [].
    QCOMPARE(QJsonDocument(json).toJson(QJsonDocument::Compact),
             QByteArray(R"({"flags":[{"arg":"-mode","label":"Modus","type":"string"},)"
                        R"({"arg":"-state","help":"Hilfe","label":"Zustand","type":"enum","values":["a"]},)"
                        R"({"arg":"-flag","label":"Schalter","type":"bool","values":[]}]})"));
    // The way back must keep the empty list of -flag apart from the absent one of -mode.
    QCOMPARE(LaunchFlagsManifest::fileFromJson(json), std::optional(file));

    // Null optionals read as absent.
    const QJsonDocument nulls = QJsonDocument::fromJson(
        R"({"flags": [{"arg": "-a", "type": "string", "label": "A", "help": null, "values": null}]})");
    QCOMPARE(LaunchFlagsManifest::fileFromJson(nulls.object()),
             std::optional(LaunchFlagsManifest::File{{flag("-a", LaunchFlagType::String, "A")}}));
}

void LaunchFlagsTest::equalityAndHash()
{
    const LaunchFlag base = flag("-a", LaunchFlagType::Enum, "A", QStringLiteral("h"), QStringList{"x", "y"});
    // Six copies, each changed in one respect below. An equality that skipped a member, or ignored
    // the order of the values, would fail on one of them.
    QList<LaunchFlag> others{base, base, base, base, base, base};
    others[0].arg = QStringLiteral("-b");
    others[1].type = LaunchFlagType::String;
    others[2].label = QStringLiteral("B");
    others[3].help.reset();
    others[4].values = QStringList{"y", "x"};
    others[5].values.reset();
    for (const LaunchFlag &other : others)
        QVERIFY(other != base);
    // An empty help is not an absent one.
    LaunchFlag emptyHelp = base;
    emptyHelp.help = QString();
    // One has no help, the other a help without text, so the comparison must look at the optional
    // and not just at its text.
    QVERIFY(emptyHelp != others[3]);

    // Five go in and four stay: the second base is dropped, which needs equal flags to have equal
    // hashes.
    const QSet<LaunchFlag> set{base, base, others[3], emptyHelp, others[5]};
    QCOMPARE(set.size(), 4);
}

void LaunchFlagsTest::choicesPerType()
{
    const Choice unset{QStringLiteral("nicht gesetzt"), std::nullopt};
    const QList<Choice> boolChoices{unset, {QStringLiteral("An"), QStringLiteral("true")},
                                    {QStringLiteral("Aus"), QStringLiteral("false")}};
    QCOMPARE(LaunchFlagsManifest::choices(flag("-a", LaunchFlagType::Bool, "A")), boolChoices);
    // Values on a bool flag change nothing.
    QCOMPARE(LaunchFlagsManifest::choices(flag("-a", LaunchFlagType::Bool, "A", std::nullopt, QStringList{"x"})),
             boolChoices);
    QCOMPARE(LaunchFlagsManifest::choices(flag("-s", LaunchFlagType::Enum, "S", std::nullopt,
                                               QStringList{QStringLiteral("leer"), QStringLiteral("voll")})),
             (QList<Choice>{unset, {QStringLiteral("leer"), QStringLiteral("leer")},
                            {QStringLiteral("voll"), QStringLiteral("voll")}}));
    // With no values, absent or empty, an enum still offers the entry that clears a selection.
    QCOMPARE(LaunchFlagsManifest::choices(flag("-s", LaunchFlagType::Enum, "S")), QList<Choice>{unset});
    QCOMPARE(LaunchFlagsManifest::choices(flag("-s", LaunchFlagType::Enum, "S", std::nullopt, QStringList())),
             QList<Choice>{unset});
    // A string flag is typed and not picked, so it has no choices, not even the unset one.
    QCOMPARE(LaunchFlagsManifest::choices(flag("-t", LaunchFlagType::String, "T")), QList<Choice>());
}

void LaunchFlagsTest::selectionsAreTrimmedOrRemoved()
{
    QMap<QString, QString> selections;
    // Trimming covers Unicode white space such as the no-break space at the end, and leaves the
    // inner blank alone.
    LaunchFlagsManifest::select(selections, QStringLiteral("-name"), QStringLiteral(" \tMax Muster\u00a0"));
    QCOMPARE(selections.value(QStringLiteral("-name")), QStringLiteral("Max Muster"));
    LaunchFlagsManifest::select(selections, QStringLiteral("-mode"), QStringLiteral("true"));
    QCOMPARE(selections.size(), 2);

    // Only white space, here with an ideographic space, removes the key instead of storing an
    // empty text. An absent value does the same below.
    LaunchFlagsManifest::select(selections, QStringLiteral("-name"), QStringLiteral("  \u3000"));
    QVERIFY(!selections.contains(QStringLiteral("-name")));
    LaunchFlagsManifest::select(selections, QStringLiteral("-mode"), std::nullopt);
    QVERIFY(selections.isEmpty());
}

void LaunchFlagsTest::selectionOutlivesTheManifest()
{
    const QString manifest = m_dir->filePath(QStringLiteral("tessarin-flags.json"));
    QVERIFY(writeFileAtomically(manifest, demoManifest));
    ScreenshotPlan plan;
    LaunchFlagsManifest::select(plan.flagSelections, QStringLiteral("-appState"), QStringLiteral("voll"));
    LaunchFlagsManifest::select(plan.flagSelections, QStringLiteral("-screenshotMode"), QStringLiteral("true"));
    QVERIFY(QFile::remove(manifest));
    QVERIFY(LaunchFlagsManifest::load(m_dir->path()).isEmpty());
    // Each selection gives two arguments, the flag and its value. QMap runs by key, so -appState
    // comes first although the manifest lists -screenshotMode before it.
    QCOMPARE(plan.launchArgumentList(), (QStringList{QStringLiteral("-appState"), QStringLiteral("voll"),
                                                     QStringLiteral("-screenshotMode"), QStringLiteral("true")}));
}

// No test here creates a widget, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(LaunchFlagsTest)
#include "tst_launchflags.moc"
