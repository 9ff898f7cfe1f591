// The tool's dispatch, the help texts, failures and the slot commands, run as a process.
#include "tests/cli/CliTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tsn::test;

class CommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void specsText();
    void specsJson();

private:
    // Both texts are read once in initTestCase() and only copied into expectations afterwards.
    QByteArray m_usage;
    QByteArray m_help;
};

// Runs once before the other tests, and a failure here keeps them from running. fixtureText()
// returns nothing for an unreadable file, so the check for emptiness stops the placeholders from
// quietly becoming empty expectations.
void CommandsTest::initTestCase()
{
    QVERIFY2(QFile::exists(tessarinPath()), qPrintable(tessarinPath()));
    m_usage = fixtureText(QStringLiteral("usage.txt"));
    m_help = fixtureText(QStringLiteral("screenshots-help.txt"));
    QVERIFY(!m_usage.isEmpty() && !m_help.isEmpty());
}

// Standard output "@usage" and "@help" stand for the usage text and the screenshots help.
void CommandsTest::outcomes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Keeps a row to one call and turns the literals into bytes, as the tool's output is compared
    // with them in UTF-8.
    auto row = [](const char *name, QStringList args, int code, const char *out, const char *err) {
        QTest::newRow(name) << args << code << QByteArray(out) << QByteArray(err);
    };
    // Dispatch and help.
    row("no command", {}, 2, "@usage", "");
    // Usage that was asked for exits with 0; the same text after a missing or unknown command
    // exits with 2. It goes to standard output in both cases.
    row("help", {"help"}, 0, "@usage", "");
    row("-h", {"-h", "extra"}, 0, "@usage", "");
    row("--help", {"--help"}, 0, "@usage", "");
    // Commands are case-sensitive. The complaint goes to standard error, and the usage text still
    // follows on standard output.
    row("Help is unknown", {"Help"}, 2, "@usage", "Unbekannter Befehl: Help\n\n");
    row("unknown word", {"foo", "--project", "x"}, 2, "@usage", "Unbekannter Befehl: foo\n\n");
    // An empty argument is a command that is unknown, not a missing one, so unlike the call
    // without arguments it gets a complaint.
    row("empty word", {""}, 2, "@usage", "Unbekannter Befehl: \n\n");
    // A group without a subcommand asks for one, while a wrong subcommand is named along with the
    // accepted ones. Neither prints the usage text.
    row("metadata alone", {"metadata"}, 2, "", "Fehler: metadata: set oder show?\n");
    row("metadata list", {"metadata", "list"}, 2, "", "Fehler: Unbekannt: metadata list (set | show).\n");
    row("locale alone", {"locale"}, 2, "", "Fehler: locale: add?\n");
    row("locale remove", {"locale", "remove", "de-DE"}, 2, "", "Fehler: Unbekannt: locale remove (add).\n");
    row("version alone", {"version"}, 2, "", "Fehler: version: set?\n");
    row("version Set", {"version", "Set"}, 2, "", "Fehler: Unbekannt: version Set (set).\n");

    // The screenshots group.
    row("screenshots alone", {"screenshots"}, 2, "", "Fehler: @help");
    row("screenshots help", {"screenshots", "help"}, 0, "@help", "");
    // Help wins over what follows it; otherwise the dangling --project would be reported.
    row("screenshots --help with more", {"screenshots", "--help", "run", "--project"}, 0, "@help", "");
    row("screenshots -h", {"screenshots", "-h"}, 0, "@help", "");
    row("screenshots Run", {"screenshots", "Run"}, 2, "",
        "Fehler: Unbekannt: screenshots Run (run | validate).\n");
    row("validate without project", {"screenshots", "validate"}, 2, "", "Fehler: --project fehlt\n");
    // An option at the very end has no value and counts as missing.
    row("validate project last", {"screenshots", "validate", "--platform", "ios", "--project"}, 2, "",
        "Fehler: --project fehlt\n");

    // check.
    row("check primary iPhone", {"check", "--size", "1206x2622"}, 0,
        "1206×2622: iPhone, mittleres Display (6,1\"/6,3\") (APP_IPHONE_61), Klasse iPhone, primär. "
        "per API hochladbar.\n",
        "");
    // A landscape size finds the slot of its portrait counterpart, and the output keeps the order
    // given.
    row("check landscape upper-case X", {"check", "--size", "2622X1206"}, 0,
        "2622×1206: iPhone, mittleres Display (6,1\"/6,3\") (APP_IPHONE_61), Klasse iPhone, primär. "
        "per API hochladbar.\n",
        "");
    // Blanks around a number and a plus sign are accepted; the output shows the numbers as read,
    // 1290 and 2796.
    row("check spaces and signs", {"check", "--size", " +1290 x 2796 "}, 0,
        "1290×2796: iPhone, großes Display (6,9\") (APP_IPHONE_67), Klasse iPhone. per API hochladbar.\n", "");
    // Two pieces are left once the empty one is dropped, so this is still a width and a height.
    row("check empty pieces dropped", {"check", "--size", "1206xx2622"}, 0,
        "1206×2622: iPhone, mittleres Display (6,1\"/6,3\") (APP_IPHONE_61), Klasse iPhone, primär. "
        "per API hochladbar.\n",
        "");
    // Exits with 0 although the API skips this slot: the code only says whether the size fits a
    // slot.
    row("check not uploadable", {"check", "--size", "2034x1398"}, 0,
        "2034×1398: iPhone Duo (Außendisplay) (APP_IPHONE_DUO_OUTER), Klasse iPhone. "
        "nur manueller Web-Upload (API überspringt es).\n",
        "");
    // The stray word is ignored and the first --size counts; 1x1 would have ended with 1.
    row("check mac", {"check", "extra", "--size", "2880x1800", "--size", "1x1"}, 0,
        "2880×1800: Mac (APP_DESKTOP), Klasse Mac. per API hochladbar.\n", "");
    row("check watch", {"check", "--size", "416x496"}, 0,
        "416×496: Apple Watch (Series 10/11/12) (APP_WATCH_SERIES_10), Klasse Apple Watch, primär. "
        "per API hochladbar.\n",
        "");
    // A well-formed size that fits no slot is an answer: code 1 on standard output. Malformed
    // input below gives code 2 on standard error.
    row("check no slot", {"check", "--size", "1000x1000"}, 1,
        "1000×1000: passt in KEINEN akzeptierten ASC-Slot. Nutze eine Größe aus `tessarin specs`.\n", "");
    const char *malformed = "Fehler: --size muss BxH sein, z. B. 1320x2868\n";
    // The sign the tool prints itself is not accepted as input; only x and X separate the numbers.
    row("check multiplication sign", {"check", "--size", "1206×2622"}, 2, "", malformed);
    row("check zero", {"check", "--size", "0x2622"}, 2, "", malformed);
    row("check negative", {"check", "--size", "-5x2622"}, 2, "", malformed);
    row("check three pieces", {"check", "--size", "1206x2622x3"}, 2, "", malformed);
    row("check one number", {"check", "--size", "1206"}, 2, "", malformed);
    row("check letters", {"check", "--size", "12a6x2622"}, 2, "", malformed);
    // 3000000000 is above 2147483647, the largest signed 32-bit number, yet it is read in full and
    // merely fits no slot.
    row("check beyond 32 bits", {"check", "--size", "3000000000x1"}, 1,
        "3000000000×1: passt in KEINEN akzeptierten ASC-Slot. Nutze eine Größe aus `tessarin specs`.\n", "");
    // This is 2^63, one more than a signed 64-bit number can hold, so it counts as malformed.
    row("check beyond 64 bits", {"check", "--size", "9223372036854775808x1"}, 2, "", malformed);
    // The argument after --size is taken as its value even if it looks like an option, so the size
    // is malformed rather than missing.
    row("check option as value", {"check", "--size", "--json"}, 2, "", malformed);
    row("check missing size", {"check"}, 2, "", "Fehler: --size fehlt (z. B. --size 1320x2868)\n");
    row("check size last", {"check", "1206x2622", "--size"}, 2, "", "Fehler: --size fehlt (z. B. --size 1320x2868)\n");
}

void CommandsTest::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // The placeholders are filled in here because the data function holds only short literals; a
    // "Fehler: @help" row thus expects the whole help text on standard error.
    out.replace("@usage", m_usage).replace("@help", m_help);
    err.replace("@help", m_help);

    const CliResult result = runTessarin(args);
    // Standard error comes first: QCOMPARE leaves the test at the first mismatch, so a failure
    // shows the tool's own message. Decoding from UTF-8 keeps umlauts readable in that report.
    QCOMPARE(QString::fromUtf8(result.err), QString::fromUtf8(err));
    QCOMPARE(QString::fromUtf8(result.out), QString::fromUtf8(out));
    QCOMPARE(result.code, code);
}

void CommandsTest::specsText()
{
    // "--jsonx" must not pass for --json; both extra words are ignored and the plain text is
    // printed.
    const CliResult result = runTessarin({"specs", "extra", "--jsonx"});
    QCOMPARE(result.code, 0);
    QVERIFY(result.err.isEmpty());
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("App-Store-Connect-Screenshot-Specs (eine Quelle der Wahrheit)"));
    QCOMPARE(lines.last(), QString()); // the text ends with a line feed
    QCOMPARE(lines[2], QStringLiteral("Ablage: fastlane/screenshots/<locale>/        (macOS)"));
    QCOMPARE(lines[6], QStringLiteral("  Höchstens 10 Bilder pro Gerät."));

    // The primary block: one class line per class with a primary slot, then the slot's two lines.
    const qsizetype required = lines.indexOf(
        QStringLiteral("PFLICHT — das verlangt App Store Connect je unterstützter Geräteklasse. Fang hiermit an:"));
    // indexOf() gives -1 for a missing heading, and the lines after it would then be taken from
    // the top of the text.
    QVERIFY(required > 0);
    // Three classes with a class line, a slot line and a sizes line each, plus one line for the
    // Mac, make 10.
    const QStringList primary = lines.mid(required + 1, 10);
    QCOMPARE(primary, (QStringList{
                          "  iPhone:",
                          "    iPhone, mittleres Display (6,1\"/6,3\")  (APP_IPHONE_61)",
                          "      1206×2622, 1179×2556, 1170×2532",
                          "  iPad:",
                          "    iPad 13\"  (APP_IPAD_PRO_3GEN_129)",
                          "      2064×2752, 2048×2732",
                          "  Apple Watch:",
                          "    Apple Watch (Series 10/11/12)  (APP_WATCH_SERIES_10)",
                          "      416×496",
                          "  Mac: kein fester Pflicht-Slot, aber Mac-Apps brauchen mindestens einen Mac-Screenshot "
                          "(jede Mac-Größe unten).",
                      }));

    // The optional block prints each class line once, and marks slots without API upload.
    const qsizetype optional = lines.indexOf(QStringLiteral("Optional (zusätzlich, je Klasse):"));
    QVERIFY(optional > required);
    const QStringList rest = lines.mid(optional + 1);
    QStringList classLines;
    for (const QString &line : rest) {
        // Class lines are indented by exactly two spaces, slots by four and sizes by six, so a
        // third space rules a line out. The closing hints have no indent.
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   ")))
            classLines.append(line);
    }
    QCOMPARE(classLines, (QStringList{"  iPhone:", "  iPad:", "  Apple Watch:", "  Mac:"}));
    // contains() compares whole lines, so the indent and the remark after the size are checked as
    // well.
    QVERIFY(rest.contains(QStringLiteral("      2007×2853  (nur manueller Web-Upload)")));
    QVERIFY(rest.contains(QStringLiteral("      1800×2880, 1600×2560, 900×1440, 800×1280")));
    // A primary slot has been listed above and must not turn up again among the optional ones.
    QCOMPARE(rest.count(QStringLiteral("    iPhone, mittleres Display (6,1\"/6,3\")  (APP_IPHONE_61)")), 0);
    // The last entry is the empty string that split() leaves after the final line feed.
    QCOMPARE(lines.mid(lines.size() - 4),
             (QStringList{"",
                          "Setzen (headless): tessarin set --project <pfad> --locale <code> --ordered <bild1,bild2,…>",
                          "Prüfen einer Größe: tessarin check --size 1206x2622", ""}));
}

void CommandsTest::specsJson()
{
    const CliResult result = runTessarin({"specs", "foo", "--json"});
    QCOMPARE(result.code, 0);
    QVERIFY(result.out.endsWith("}\n"));
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(result.out, &error).object();
    // A failed parse yields an empty object, so this comes before any member is read.
    QCOMPARE(error.error, QJsonParseError::NoError);

    const QJsonObject placement = document.value("placement").toObject();
    QCOMPARE(placement.value("maxPerDevice").toInt(), 10);
    QCOMPARE(placement.value("iOS").toString(), QStringLiteral("fastlane/screenshots_ios/<locale>/"));
    QCOMPARE(placement.value("localeIsExactASCCode").toBool(), true);
    QVERIFY(document.value("required").toString().contains(QStringLiteral("das 6,9\"-iPhone (APP_IPHONE_67)")));

    // `slots` is free as a name only when Qt's lower-case keywords are turned off
    // (QT_NO_KEYWORDS); otherwise it is a macro and this line does not compile.
    const QJsonArray slots = document.value("slots").toArray();
    // A slot added to or removed from the tool changes this number, and the positions used below
    // may shift with it.
    QCOMPARE(slots.size(), 14);
    const QJsonObject first = slots.first().toObject();
    // QJsonObject hands out its keys sorted, so this fixes which members there are, not the order
    // they were written in.
    QCOMPARE(first.keys(), (QStringList{"ascType", "deviceClass", "label", "primary", "sizes", "uploadableViaAPI"}));
    QCOMPARE(first.value("ascType").toString(), QStringLiteral("APP_IPHONE_67"));
    QCOMPARE(first.value("sizes").toArray().first().toObject(),
             (QJsonObject{{"width", 1320}, {"height", 2868}}));
    const QJsonObject duo = slots.at(4).toObject();
    QCOMPARE(duo.value("uploadableViaAPI").toBool(), false);
    QCOMPARE(duo.value("deviceClass").toString(), QStringLiteral("iPhone"));
    QCOMPARE(slots.last().toObject().value("deviceClass").toString(), QStringLiteral("Mac"));
    // Keys come sorted, as the application and agents diff the output.
    QVERIFY(result.out.indexOf("\"placement\"") < result.out.indexOf("\"required\""));
    QVERIFY(result.out.indexOf("\"required\"") < result.out.indexOf("\"slots\""));
}

// Runs without a GUI application, so no display is needed; the tool itself is started as a
// separate process.
QTEST_GUILESS_MAIN(CommandsTest)
#include "tst_commands.moc"
