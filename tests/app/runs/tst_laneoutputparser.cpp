/*
 * Checks how lane output turns into a LaneRunProgress and how that progress sums itself up in one
 * text. Tables cover the single parsing functions, then ingest() is fed lines one at a time, as a
 * batch of texts and as a batch cut from raw bytes. For the batches no outcome is written down:
 * the same lines go one by one into a copy of the same starting progress, and both results must be
 * equal. The summary tests set the fields directly and do not depend on the parser.
 */
#include "app/runs/LaneOutputParser.h"
#include "tests/support/TestSupport.h"

using namespace tsn;

class LaneOutputParserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseFraction_data();
    void parseFraction();
    void markers_data();
    void markers();
    void buildSteps_data();
    void buildSteps();
    void ingestMarkersAndLog();
    void logKeepsTheLast400Lines();
    void bytesReadAsText_data();
    void bytesReadAsText();
    void batchEqualsLineByLine_data();
    void batchEqualsLineByLine();
    void summary_data();
    void summary();
};

void LaneOutputParserTest::parseFraction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // -1: does not parse

    QTest::newRow("percent") << "45%" << 0.45;
    // Spaces around the number and before the sign are ignored, while a carriage return at the end
    // makes the text unreadable, as the last row shows.
    QTest::newRow("percent with spaces") << " 45 % " << 0.45;
    QTest::newRow("ratio") << "3/12" << 0.25;
    QTest::newRow("ratio with spaces") << "3 / 12" << 0.25;
    // A bare number up to 1 is a fraction and a larger one a percentage, so 1 means full, 1.5
    // means 1.5 % or 0.015, and 80 means 0.8.
    QTest::newRow("fraction") << "0.8" << 0.8;
    QTest::newRow("whole percent") << "80" << 0.8;
    QTest::newRow("one is full") << "1" << 1.0;
    QTest::newRow("above one counts as percent") << "1.5" << 0.015;
    // 250 reads as 250 %, that is 2.5, and is limited to 1. The ratio 7/4, or 1.75, ends at 1 in
    // the same way.
    QTest::newRow("limited above") << "250" << 1.0;
    QTest::newRow("limited below") << "-5" << 0.0;
    QTest::newRow("ratio above one") << "7/4" << 1.0;
    QTest::newRow("exponent") << "5e-1" << 0.5;
    QTest::newRow("plus sign") << "+50" << 0.5;
    QTest::newRow("zero denominator") << "3/0" << -1.0;
    QTest::newRow("not a number") << "x/2" << -1.0;
    QTest::newRow("nan") << "nan" << -1.0;
    QTest::newRow("NaN percent") << "NaN%" << -1.0;
    QTest::newRow("inf") << "inf" << -1.0;
    QTest::newRow("infinity ratio") << "infinity/2" << -1.0;
    QTest::newRow("overflow") << "1e400" << -1.0;
    QTest::newRow("comma") << "0,5" << -1.0;
    QTest::newRow("double percent") << "50%%" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("carriage return") << "50%\r" << -1.0;
}

void LaneOutputParserTest::parseFraction()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const auto fraction = LaneOutputParser::parseFraction(text);
    // A negative value can stand for no result because real results are limited to 0 to 1.
    if (expected < 0) {
        QVERIFY2(!fraction, qPrintable(QString::number(fraction.value_or(0))));
    } else {
        QVERIFY(fraction);
        QCOMPARE(*fraction, expected);
    }
}

void LaneOutputParserTest::markers_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("word");
    // Null and empty differ here: an empty payload is still a payload, a null expectation means
    // the line does not carry the marker or has no word after it.
    QTest::addColumn<QString>("expected"); // null: none

    const QString status = QStringLiteral("TSN_STATUS");
    QTest::newRow("payload after colon") << status << "TSN_STATUS: Baue App" << false << "Baue App";
    QTest::newRow("payload after space") << status << "TSN_STATUS Baue App " << false << "Baue App";
    QTest::newRow("payload after tab") << status << "TSN_STATUS\tBaue App" << false << "Baue App";
    QTest::newRow("payload after colons and spaces") << status << "TSN_STATUS :: x" << false << "x";
    QTest::newRow("empty payload") << status << "TSN_STATUS" << false << "";
    // After the marker a payload needs a separator or the end of the line, so a longer word that
    // merely begins like the marker does not count.
    QTest::newRow("letter after marker") << status << "TSN_STATUSES 3" << false << QString();
    QTest::newRow("marker not at start") << status << "echo TSN_STATUS x" << false << QString();
    QTest::newRow("payload keeps carriage return") << status << "TSN_STATUS fertig\r" << false << "fertig\r";
    QTest::newRow("word") << "SHOT-START" << "SHOT-START de-DE iPhone" << true << "de-DE";
    // markerWord asks for no separator, unlike markerPayload: whatever directly follows the marker
    // up to the next space is the word, here the ED left of STARTED.
    QTest::newRow("word without separator") << "SHOT-START" << "SHOT-STARTED de-DE" << true << "ED";
    // A carriage return ends a word but stays in a payload, as the row with fertig shows.
    QTest::newRow("word ends at carriage return") << "SHOT-DONE" << "SHOT-DONE fr-FR\r" << true << "fr-FR";
    // With only spaces left there is no word at all, where a payload would be empty.
    QTest::newRow("no word") << "SHOT-DONE" << "SHOT-DONE   " << true << QString();
}

void LaneOutputParserTest::markers()
{
    QFETCH(QString, marker);
    QFETCH(QString, line);
    QFETCH(bool, word);
    QFETCH(QString, expected);
    const auto got = word ? LaneOutputParser::markerWord(marker, line) : LaneOutputParser::markerPayload(marker, line);
    QCOMPARE(got.has_value(), !expected.isNull());
    if (got)
        QCOMPARE(*got, expected);
}

void LaneOutputParserTest::buildSteps_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("step");
    QTest::newRow("CompileC") << "CompileC /tmp/build/AppDelegate.o AppDelegate.m normal arm64" << true;
    QTest::newRow("Ld") << "Ld /tmp/build/App.app/App normal" << true;
    QTest::newRow("CodeSign") << "CodeSign /tmp/build/App.app" << true;
    QTest::newRow("PhaseScriptExecution") << "PhaseScriptExecution [CP]\\ Embed\\ Pods /tmp/x.sh" << true;
    QTest::newRow("fastlane compiling") << "[12:00:03]: ▸ Compiling AppDelegate.swift" << true;
    // A tool name counts only as a whole word, so Ld must not match the start of Ldflags.
    QTest::newRow("word only as prefix") << "Ldflags are set" << false;
    QTest::newRow("compiling without spaces") << "Compiling" << false;
    // Earlier words with the same first letter must not end the search for Compiling.
    QTest::newRow("compiling after other capitals") << "Copy Cache Compiling Main.swift" << true;
    // Compiling needs a space on both sides. At the end of the line or glued to another word it is
    // no build step.
    QTest::newRow("compiling at the end") << "still Compiling" << false;
    QTest::newRow("compiling glued to a word") << "xCompiling Main.swift" << false;
    QTest::newRow("plain line") << "[12:00:01]: Driving the lane 'ios beta'" << false;
}

void LaneOutputParserTest::buildSteps()
{
    QFETCH(QString, line);
    QFETCH(bool, step);
    QCOMPARE(LaneOutputParser::isBuildStep(line), step);
}

void LaneOutputParserTest::ingestMarkersAndLog()
{
    LaneRunProgress p;
    QVERIFY(!p.summary());

    QVERIFY(LaneOutputParser::ingest(QStringLiteral("TSN_PROGRESS 50%"), p));
    // The return value of ingest() tells whether the line changed the progress, which is why the
    // unreadable markers below must return false and leave the 0.5 in place.
    QCOMPARE(p.manualFraction, std::optional(0.5));
    // Marker lines that do not parse change nothing; no marker line is logged.
    for (const char *line : {"TSN_PROGRESS", "TSN_PROGRESS abc", "TSN_PROGRESS 70%\r", "  TSN_PROGRESS nan"})
        QVERIFY(!LaneOutputParser::ingest(QString::fromLatin1(line), p));
    QCOMPARE(p.manualFraction, std::optional(0.5));
    QVERIFY(LaneOutputParser::ingest(QStringLiteral("TSN_STATUS: Baue App"), p));
    QCOMPARE(p.summary(), std::optional<QString>(QStringLiteral("Baue App")));
    // A status marker without text takes the status back: the summary is unset afterwards, not an
    // empty text.
    QVERIFY(LaneOutputParser::ingest(QStringLiteral("TSN_STATUS"), p));
    QVERIFY(!p.manualSummary);
    QVERIFY(p.recentLines.isEmpty());

    // Unlike the TSN_ markers, the SHOT lines are logged too, so even a repeated one changes the
    // progress. The repeats check that a language is listed once and that a finished one leaves
    // the active list.
    for (const char *line : {"SHOT-START de-DE", "SHOT-START de-DE", "SHOT-START fr-FR", "SHOT-DONE de-DE",
                             "SHOT-DONE de-DE", "   CompileC x.o x.m", "plain"})
        QVERIFY(LaneOutputParser::ingest(QString::fromLatin1(line), p));
    QCOMPARE(p.activeLanguages, QStringList{"fr-FR"});
    QCOMPARE(p.doneLanguages, QStringList{"de-DE"});
    // Only the CompileC line is a step; the spaces in front of it do not matter, and the log keeps
    // them.
    QCOMPARE(p.buildSteps, 1);
    QCOMPARE(p.recentLines, (QStringList{"SHOT-START de-DE", "SHOT-START de-DE", "SHOT-START fr-FR", "SHOT-DONE de-DE",
                                          "SHOT-DONE de-DE", "   CompileC x.o x.m", "plain"}));
    // Languages win over the fraction.
    QCOMPARE(p.summary(), std::optional<QString>(QStringLiteral("1 fertig · gerade: fr-FR")));
}

void LaneOutputParserTest::logKeepsTheLast400Lines()
{
    LaneRunProgress p;
    // One line more than the log holds, so exactly the oldest, 1, has to go.
    for (int i = 1; i <= 401; ++i)
        LaneOutputParser::ingest(QString::number(i), p);
    QCOMPARE(p.recentLines.size(), 400);
    QCOMPARE(p.recentLines.first(), QStringLiteral("2"));
    QCOMPARE(p.recentLines.last(), QStringLiteral("401"));
}

void LaneOutputParserTest::bytesReadAsText_data()
{
    QTest::addColumn<QByteArray>("line");
    // The rows to watch are those with bytes beyond ASCII next to a marker or tool word. There a
    // decision made byte by byte can differ from one made on decoded characters, for instance on
    // what is a space or a letter.
    QTest::newRow("plain") << QByteArray("** BUILD SUCCEEDED **");
    QTest::newRow("compiling") << QByteArray("[14:02:15]: \xE2\x96\xB8 Compiling A.swift");
    QTest::newRow("tool word") << QByteArray("\tCodeSign /tmp/A.app");
    QTest::newRow("tool word, no-break space after") << QByteArray("CompileC\xC2\xA0x.o");
    QTest::newRow("tool word, letter after") << QByteArray("CompileC\xC3\xA9 x.o");
    // The byte 0xFF never occurs in valid UTF-8. Decoding replaces it by a substitute character,
    // and the reading from bytes has to come to the same decision.
    QTest::newRow("tool word, invalid byte after") << QByteArray("Ld\xFF x");
    QTest::newRow("progress") << QByteArray("  TSN_PROGRESS: 3/12");
    QTest::newRow("progress, no-break space before") << QByteArray("\xC2\xA0TSN_PROGRESS 40%");
    QTest::newRow("progress, ideographic space after") << QByteArray("TSN_PROGRESS 40%\xE3\x80\x80");
    QTest::newRow("progress glued to a word") << QByteArray("TSN_PROGRESSIVE 40%");
    QTest::newRow("status in German") << QByteArray("TSN_STATUS Lade \xC3\xBC");
    QTest::newRow("empty status") << QByteArray("TSN_STATUS");
    QTest::newRow("start, tab") << QByteArray("SHOT-START\tde-DE");
    QTest::newRow("done, non-ASCII language") << QByteArray("SHOT-DONE d\xC3\xA9");
    QTest::newRow("long marker") << QByteArray("TSN_STATUS ") + QByteArray(300, 'x');
    QTest::newRow("blank") << QByteArray(" \t ");
    QTest::newRow("carriage return") << QByteArray("SHOT-DONE fr-FR\r");
}

// A batch reads most lines from their bytes; the outcome is the one of their text.
void LaneOutputParserTest::bytesReadAsText()
{
    QFETCH(QByteArray, line);
    // The start has an active language and a status, so that a bare status marker has something to
    // clear. On an empty progress that effect would not show.
    LaneRunProgress start;
    LaneOutputParser::ingest(QStringLiteral("SHOT-START de-DE"), start);
    LaneOutputParser::ingest(QStringLiteral("TSN_STATUS Lade \u00FC"), start);
    LaneRunProgress fromText = start;
    const bool textChanged = LaneOutputParser::ingest(QString::fromUtf8(line), fromText);
    LaneRunProgress fromBytes = start;
    LineBuffer buffer;
    QCOMPARE(LaneOutputParser::ingest(buffer.splitToEnd(line + '\n'), fromBytes), textChanged);
    // Log and steps are compared on their own first because a failing QCOMPARE prints both values,
    // while the check of the whole progress only says that something differs.
    QCOMPARE(fromBytes.recentLines, fromText.recentLines);
    QCOMPARE(fromBytes.buildSteps, fromText.buildSteps);
    QVERIFY(fromBytes == fromText);
}

void LaneOutputParserTest::batchEqualsLineByLine_data()
{
    QTest::addColumn<int>("before"); // lines already in the log
    QTest::addColumn<int>("count");  // lines in the batch
    QTest::addColumn<int>("markerEvery");
    QTest::newRow("small batch") << 10 << 30 << 7;
    // Markers stand at 0, 5, 10 and 15, and the odd ones are TSN_PROGRESS, which is not logged.
    // That leaves 18 lines for the log, 390 + 18 = 408, so the eight oldest drop out.
    QTest::newRow("batch fills the log") << 390 << 20 << 5;
    // Of the 334 markers 167 are unlogged, so the batch alone brings 833 lines and none of the 100
    // old ones may remain.
    QTest::newRow("batch beyond the log's cap") << 100 << 1000 << 3;
    // Every marker falls on an even place and is a SHOT-START, which is logged. All 450 lines
    // count, and the first 50 drop out.
    QTest::newRow("last logged lines between markers") << 0 << 450 << 2;
    QTest::newRow("markers that change nothing") << 5 << 0 << 1;
}

// A batch must leave the progress exactly as one call per line does, the log included,
// whichever lines the log drops and wherever the unlogged markers stand.
void LaneOutputParserTest::batchEqualsLineByLine()
{
    QFETCH(int, before);
    QFETCH(int, count);
    QFETCH(int, markerEvery);
    LaneRunProgress start;
    for (int i = 0; i < before; ++i)
        LaneOutputParser::ingest(QStringLiteral("old %1").arg(i), start);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        if (i % markerEvery == 0)
            lines.append(i % 2 ? QStringLiteral("TSN_PROGRESS %1/%2").arg(i).arg(count) : QStringLiteral("SHOT-START de-DE"));
        else
            lines.append(i % 5 ? QStringLiteral("CompileC f%1.o f.m").arg(i) : QStringLiteral("line %1").arg(i));
    }
    // A count of 0 leaves the loop without lines, and these two take their place: a fraction that
    // does not parse and the clearing of a status that was never set.
    if (count == 0)
        lines = {QStringLiteral("TSN_PROGRESS abc"), QStringLiteral("TSN_STATUS")};

    LaneRunProgress oneByOne = start;
    bool changed = false;
    // The call stands left of the ||, so each line is ingested even after an earlier one has
    // reported a change.
    for (const QString &line : std::as_const(lines))
        changed = LaneOutputParser::ingest(line, oneByOne) || changed;
    LaneRunProgress batch = start;
    QCOMPARE(LaneOutputParser::ingest(LineBatch(lines), batch), changed);
    QCOMPARE(batch.recentLines, oneByOne.recentLines);
    QVERIFY(batch == oneByOne);
}

void LaneOutputParserTest::summary_data()
{
    QTest::addColumn<LaneRunProgress>("progress");
    QTest::addColumn<QString>("summary"); // null: none

    auto with = [](auto change) {
        LaneRunProgress p;
        change(p);
        return p;
    };
    // The rows also fix which field wins: a manual text over build steps, and languages or build
    // steps over the fraction.
    QTest::newRow("empty") << LaneRunProgress() << QString();
    // Assigning QString() sets the optional, so there is a manual summary, though an empty one.
    // That it is set decides, not that it has text.
    QTest::newRow("empty manual summary wins")
        << with([](auto &p) { p.manualSummary = QString(); p.buildSteps = 3; }) << "";
    QTest::newRow("languages") << with([](auto &p) {
        p.doneLanguages = {"en-US", "es-ES", "it"};
        p.activeLanguages = {"de-DE", "fr-FR"};
    }) << "3 fertig · gerade: de-DE, fr-FR";
    QTest::newRow("one active language") << with([](auto &p) { p.activeLanguages = {"ja"}; }) << "0 fertig · gerade: ja";
    QTest::newRow("done only") << with([](auto &p) { p.doneLanguages = {"ja"}; }) << "1 fertig";
    QTest::newRow("language over fraction")
        << with([](auto &p) { p.manualFraction = 0.42; p.activeLanguages = {"ja"}; }) << "0 fertig · gerade: ja";
    // 0.125 is exact in binary and gives 12.5, a true half. Rounding half to even would show 12
    // here.
    QTest::newRow("fraction rounds half up") << with([](auto &p) { p.manualFraction = 0.125; }) << "13 %";
    QTest::newRow("fraction above one") << with([](auto &p) { p.manualFraction = 3.0; }) << "100 %";
    QTest::newRow("negative fraction") << with([](auto &p) { p.manualFraction = -0.2; }) << "0 %";
    // An infinite fraction is not limited to 100 % like 3.0 but treated as no fraction.
    QTest::newRow("non-finite fraction shows nothing")
        << with([](auto &p) { p.manualFraction = std::numeric_limits<double>::infinity(); }) << QString();
    QTest::newRow("steps over fraction")
        << with([](auto &p) { p.manualFraction = 0.5; p.buildSteps = 37; p.expectedBuildSteps = 120; })
        << "37 / ~120 Schritte";
    QTest::newRow("steps without expectation") << with([](auto &p) { p.buildSteps = 5; }) << "5 Schritte";
    QTest::newRow("one step") << with([](auto &p) { p.buildSteps = 1; }) << "1 Schritte";
}

void LaneOutputParserTest::summary()
{
    QFETCH(LaneRunProgress, progress);
    QFETCH(QString, summary);
    const auto got = progress.summary();
    QCOMPARE(got.has_value(), !summary.isNull());
    if (got)
        QCOMPARE(*got, summary);
}

QTEST_GUILESS_MAIN(LaneOutputParserTest)
#include "tst_laneoutputparser.moc"
