/*
 * Checks the code that finds and replaces literal MARKETING_VERSION values in the text of an Xcode
 * project. currentValues lists them, plan counts the places a change would touch, and apply
 * returns the changed text. When a change is refused, plan and apply give no result and can name
 * the reason. All of this works on bytes in memory, so nothing is written to disk. Short texts
 * cover the matching rules one by one, and real project files then show that nothing but version
 * lines changes.
 */
#include "core/MarketingVersionWriter.h"
#include "tests/support/TestSupport.h"

#include "core/support/Files.h"

using namespace tsn;
namespace Writer = tsn::MarketingVersionWriter;

namespace {

// Two targets' Debug and Release configurations as Xcode writes them.
const QByteArray twoTargets = "\t\tD1 /* Debug */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tMARKETING_VERSION = 1.2;\n"
                              "\t\t\t\tPRODUCT_NAME = App;\n\t\t\t};\n\t\t};\n"
                              "\t\tR1 /* Release */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tMARKETING_VERSION = 1.2;\n"
                              "\t\t\t};\n\t\t};\n"
                              "\t\tD2 /* Debug */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tMARKETING_VERSION = 2.0;\n"
                              "\t\t\t\tOTHER_VERSION = 1.2;\n\t\t\t};\n\t\t};\n"
                              "\t\tR2 /* Release */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tMARKETING_VERSION = 1.2.1;\n"
                              "\t\t\t};\n\t\t};\n";

} // namespace

class MarketingVersionWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsLiteralValuesInFileOrder_data();
    void listsLiteralValuesInFileOrder();
    void replacesOnlyLinesOfTheOldVersion();
    void noPlan_data();
    void noPlan();
    void versionTokens_data();
    void versionTokens();
    void realProjectFilesChangeOnlyVersionLines_data();
    void realProjectFilesChangeOnlyVersionLines();
};

void MarketingVersionWriterTest::listsLiteralValuesInFileOrder_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("values");
    // 1.2 stands in two configurations but is listed once, where it first appears. The 1.2 of
    // OTHER_VERSION does not count.
    QTest::newRow("repeats once, file order") << twoTargets << QStringList{"1.2", "2.0", "1.2.1"};
    // Quotes alone rule a value out, even around a plain 3.0. The last setting shows that the
    // semicolon is enough and no line break need follow.
    QTest::newRow("variables and quotes are not literal")
        << QByteArray("MARKETING_VERSION = \"$(FLUTTER_BUILD_NAME)\";\nMARKETING_VERSION = $(V);\n"
                      "MARKETING_VERSION = \"3.0\";\nMARKETING_VERSION = \"\";\nMARKETING_VERSION = 3.1;")
        << QStringList{"3.1"};
    // The name must be followed by a blank, the equals sign and a blank, so 1.6 and 1.7 are passed
    // over. Only the value itself is trimmed.
    QTest::newRow("space before the semicolon is trimmed")
        << QByteArray("MARKETING_VERSION = 1.5 ;\nMARKETING_VERSION=1.6;\nMARKETING_VERSION =1.7;")
        << QStringList{"1.5"};
    // The value ends at the next semicolon, not at the end of the line.
    QTest::newRow("a value may run over lines") << QByteArray("MARKETING_VERSION = 1\n2;") << QStringList{"1\n2"};
    // With no semicolon after 5.0 its value has no end, so the search stops with what it has
    // found.
    QTest::newRow("prefix without a later semicolon ends the list")
        << QByteArray("MARKETING_VERSION = 4.0;\nMARKETING_VERSION = 5.0\n") << QStringList{"4.0"};
    QTest::newRow("empty text") << QByteArray() << QStringList{};
}

void MarketingVersionWriterTest::listsLiteralValuesInFileOrder()
{
    QFETCH(QByteArray, text);
    QTEST(Writer::currentValues(text), "values");
}

void MarketingVersionWriterTest::replacesOnlyLinesOfTheOldVersion()
{
    // Both versions are trimmed first, the no-break space included, and the plan holds the trimmed
    // text. It counts 2 places, in D1 and R1.
    const auto plan = Writer::plan(twoTargets, QStringLiteral(" \t1.2\u00A0"), QStringLiteral("1.3 "));
    QCOMPARE(plan, (Writer::Plan{QStringLiteral("1.2"), QStringLiteral("1.3"), 2}));

    const auto applied = Writer::apply(twoTargets, QStringLiteral("1.2"), QStringLiteral("1.3"));
    QVERIFY(applied);
    QByteArray expected = twoTargets;
    // The semicolon belongs to the text searched for; without it, 1.2 would also match the start
    // of 1.2.1.
    expected.replace("MARKETING_VERSION = 1.2;", "MARKETING_VERSION = 1.3;");
    QCOMPARE(*applied, expected);
    QVERIFY(applied->contains("MARKETING_VERSION = 1.2.1;"));
    QVERIFY(applied->contains("OTHER_VERSION = 1.2;"));
    // 1.3 takes the place of 1.2 in the order, and the other values stay.
    QCOMPARE(Writer::currentValues(*applied), (QStringList{"1.3", "2.0", "1.2.1"}));

    // The same value again is a plan that changes nothing.
    QCOMPARE(Writer::apply(twoTargets, QStringLiteral("2.0"), QStringLiteral("2.0")), std::optional(twoTargets));
}

void MarketingVersionWriterTest::noPlan_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("oldVersion");
    QTest::addColumn<QString>("newVersion");
    QTest::addColumn<Writer::NoPlanReason>("reason");
    using R = Writer::NoPlanReason;

    // Emptiness is judged after trimming, and the next row shows that an ideographic space is
    // trimmed too.
    QTest::newRow("old version of spaces only") << twoTargets << " \t" << "1.3" << R::EmptyVersion;
    QTest::newRow("new version of spaces only") << twoTargets << "1.2" << "\u3000 " << R::EmptyVersion;
    QTest::newRow("old version only as a prefix of 1.2.1") << QByteArray("MARKETING_VERSION = 1.2.1;") << "1.2"
                                                           << "1.3" << R::NotLiteral;
    // currentValues lists this value as 1.5, but it cannot be replaced: the search wants "1.5;"
    // without a blank. A listed value is therefore no promise of a plan.
    QTest::newRow("space before the semicolon") << QByteArray("MARKETING_VERSION = 1.5 ;") << "1.5" << "1.6"
                                                << R::NotLiteral;
    QTest::newRow("no spaces around =") << QByteArray("MARKETING_VERSION=1.5;") << "1.5" << "1.6" << R::NotLiteral;
    QTest::newRow("variable") << QByteArray("MARKETING_VERSION = \"$(V)\";") << "$(V)" << "1.6" << R::NotLiteral;
    // Written as it stands, this would end the setting and start another one. The other characters
    // refused below could likewise break the file's syntax or change what the value means.
    QTest::newRow("semicolon in new version") << twoTargets << "1.2" << "1.3; OTHER = x" << R::InvalidNewVersion;
    QTest::newRow("quote in new version") << twoTargets << "1.2" << "\"1.3\"" << R::InvalidNewVersion;
    QTest::newRow("brace in new version") << twoTargets << "1.2" << "1.3}" << R::InvalidNewVersion;
    QTest::newRow("variable as new version") << twoTargets << "1.2" << "$(V)" << R::InvalidNewVersion;
    QTest::newRow("line break in new version") << twoTargets << "1.2" << "1.3\nX = 1" << R::InvalidNewVersion;
    QTest::newRow("inner space in new version") << twoTargets << "1.2" << "1 3" << R::InvalidNewVersion;
    // The new version is checked before the old one is searched for. The text is empty, so the
    // other order would give NotLiteral.
    QTest::newRow("invalid new before missing old") << QByteArray() << "9.9" << "1;" << R::InvalidNewVersion;
}

void MarketingVersionWriterTest::noPlan()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, oldVersion);
    QFETCH(QString, newVersion);
    Writer::NoPlanReason reason{};
    QVERIFY(!Writer::plan(text, oldVersion, newVersion, &reason));
    QTEST(reason, "reason");
    // Cleared in between, so that a reason left by plan is not taken for one set by apply.
    reason = {};
    QVERIFY(!Writer::apply(text, oldVersion, newVersion, &reason));
    QTEST(reason, "reason");
    QVERIFY(!Writer::apply(text, oldVersion, newVersion)); // the reason is optional
}

void MarketingVersionWriterTest::versionTokens_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("plain");
    // The wider of the two checks: each plain version in these rows is also a token, but not the
    // other way round.
    QTest::addColumn<bool>("token");
    QTest::newRow("dotted") << "2026.8.0" << true << true;
    QTest::newRow("pre-release and build") << "1.0.0-beta.2+45" << true << true;
    QTest::newRow("letters") << "3b" << true << true;
    QTest::newRow("empty") << "" << false << false;
    // The checks do not trim for themselves, so a blank at the end fails both.
    QTest::newRow("tab") << "1.0\t" << false << false;
    // An Arabic-Indic digit one: just ASCII digits count as digits here.
    QTest::newRow("non-ASCII digit") << "\u0661.0" << false << false;
    QTest::newRow("slash") << "1/2" << false << false;
    QTest::newRow("leading minus") << "-1" << false << true;
    QTest::newRow("leading letter") << "v1.0" << false << true;
}

// A version to write begins with a digit; one to find need only be a token.
void MarketingVersionWriterTest::versionTokens()
{
    QFETCH(QString, version);
    QTEST(Writer::isPlainVersion(version), "plain");
    QTEST(Writer::isVersionToken(version), "token");
    // The writer trims blanks off the version before it checks it.
    QCOMPARE(Writer::apply("MARKETING_VERSION = 0.9;\n", "0.9", version).has_value(),
             Writer::isPlainVersion(version.trimmed()));
}

void MarketingVersionWriterTest::realProjectFilesChangeOnlyVersionLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("occurrences"); // of the first value
    QTest::newRow("codeedit") << "codeedit" << QStringList{"1.0"} << 15;
    QTest::newRow("focus-ios") << "focus-ios" << QStringList{"1.0"} << 6;
    QTest::newRow("home-assistant-ios") << "home-assistant-ios" << QStringList{"2026.8.0", "1.0"} << 2;
    QTest::newRow("icecubesapp") << "icecubesapp" << QStringList{"2.1.4"} << 10;
    QTest::newRow("pocket-casts-ios") << "pocket-casts-ios" << QStringList{"1.0"} << 12;
    QTest::newRow("rectangle") << "rectangle" << QStringList{"1.0", "0.99"} << 2;
    // Four values in order of first appearance; the count covers 1.0 alone, not 1.0.1 or 1.0.0.
    QTest::newRow("stats") << "stats" << QStringList{"1.0", "1.0.1", "3.0.11", "1.0.0"} << 10;
    QTest::newRow("localsend: only a variable") << "localsend" << QStringList{} << 0;
    QTest::newRow("kraftstoff: no version") << "kraftstoff" << QStringList{} << 0;
}

void MarketingVersionWriterTest::realProjectFilesChangeOnlyVersionLines()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QStringList, values);
    QFETCH(int, occurrences);

    const auto bytes = readFile(test::sharedFixtures() + QStringLiteral("/pbxproj/") + file + QStringLiteral(".pbxproj"));
    QVERIFY(bytes);
    QCOMPARE(Writer::currentValues(*bytes), values);
    // Without a literal value, no old version can be found. The test must also end here, because
    // values.first() below needs an entry.
    if (values.isEmpty()) {
        Writer::NoPlanReason reason{};
        QVERIFY(!Writer::plan(*bytes, QStringLiteral("1.0"), QStringLiteral("2.0"), &reason));
        QCOMPARE(reason, Writer::NoPlanReason::NotLiteral);
        return;
    }

    const QString oldVersion = values.first();
    // Must differ from the values listed for each file, or currentValues would merge the two and
    // the last comparison would fail.
    const QString newVersion = QStringLiteral("9.10.11");
    QCOMPARE(Writer::plan(*bytes, oldVersion, newVersion)->occurrences, occurrences);
    const auto applied = Writer::apply(*bytes, oldVersion, newVersion);
    QVERIFY(applied);

    // Splitting at line feeds keeps indentation and everything else on the line, so the comparison
    // below covers the full text.
    const QList<QByteArray> before = bytes->split('\n');
    const QList<QByteArray> after = applied->split('\n');
    // Must hold before the loop, which uses the same index for both lists.
    QCOMPARE(after.size(), before.size());
    const QByteArray oldLine = "MARKETING_VERSION = " + oldVersion.toUtf8() + ';';
    const QByteArray newLine = "MARKETING_VERSION = " + newVersion.toUtf8() + ';';
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        ++changed;
        // Apart from its indentation, a changed line may hold nothing but the setting with the old
        // version.
        QVERIFY2(before[i].trimmed() == oldLine, before[i].constData());
        // The replacement is made on a copy of the old line, so the indentation must have come
        // through unchanged as well.
        QCOMPARE(after[i], QByteArray(before[i]).replace(oldLine, newLine));
    }
    // The lines that really changed must match the number the plan announced.
    QCOMPARE(changed, occurrences);
    QStringList expectedValues = values;
    // The old version was first in the list, so the new one takes that place and the rest keep
    // their order.
    expectedValues.first() = newVersion;
    QCOMPARE(Writer::currentValues(*applied), expectedValues);
}

QTEST_GUILESS_MAIN(MarketingVersionWriterTest)
#include "tst_marketingversionwriter.moc"
