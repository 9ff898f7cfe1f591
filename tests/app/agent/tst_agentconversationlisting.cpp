/*
 * Checks how an agent's stored conversations are found, titled and joined with the sessions that
 * are running. Most tests take one step each: naming a project's folder, listing the paths to try,
 * scanning folders, reading a title, parsing the live answer and merging it into the scan.
 * loadWithStub then runs the steps together against a stub process under a deadline. Tests that
 * read files write their own first, and where order matters they also set the modification times,
 * since the listings are expected newest first.
 */
#include "app/agent/AgentConversationListing.h"
#include "app/agent/CodexConversationListing.h"
#include "tests/support/AgentStubs.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tsn;

namespace {

// The first digit tells the ids apart: merge() builds its titles from it, so idB gets "Titel 2".
const QString idA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString idB = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString idC = QStringLiteral("33333333-3333-4333-8333-333333333333");

// Creates the parent folders as needed; without a valid `modified` the file keeps the time of
// writing.
bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffered bytes; written out later, they would move the modification time
    // set below.
    file.close();
    // setFileTime needs an open file, and WriteOnly alone would empty the one just written.
    if (modified.isValid() && file.open(QIODevice::ReadWrite))
        return file.setFileTime(modified, QFileDevice::FileModificationTime);
    return true;
}

// One transcript line. The text goes in without JSON escaping, so it must hold no quote or
// backslash.
QByteArray summaryLine(const QString &summary)
{
    return "{\"type\":\"summary\",\"summary\":\"" + summary.toUtf8() + "\"}\n";
}

// Keeps the order, so comparing the result checks the sorting as well as the members.
QStringList ids(const QList<AgentConversation> &conversations)
{
    QStringList list;
    for (const AgentConversation &c : conversations)
        list.append(c.id);
    return list;
}

} // namespace

class TestAgentConversationListing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In these rows ASCII letters and digits stay and each other character becomes one "-",
    // counted as a reader sees characters, not as UTF-16 units.
    void folderName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("punctuation") << "/Users/dev/my_app.beta" << "-Users-dev-my-app-beta";
        QTest::newRow("precomposed umlaut") << QStringLiteral("/a/Ü1") << "-a--1";
        // A plain U would stay, as in "-Users"; with its mark it is one character and gives one
        // "-".
        QTest::newRow("combining mark counts once") << QStringLiteral("/a/U\u0308x") << "-a--x";
        QTest::newRow("surrogate pair") << QStringLiteral("/\U0001F600") << "--";
        QTest::newRow("root") << "/" << "-";
    }
    void folderName()
    {
        QFETCH(QString, path);
        QTEST(AgentConversationListing::projectFolderName(path), "name");
    }

    // The expected list starts with the path less its trailing slashes; the cleaned form and the
    // form without the data volume follow only where they differ.
    void candidates_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trailing slash") << "/Users/dev/app/" << QStringList{"/Users/dev/app"};
        QTest::newRow("root stays") << "///" << QStringList{"/"};
        QTest::newRow("cleaned form") << "/Users/dev/./app//" << QStringList{"/Users/dev/./app", "/Users/dev/app"};
        QTest::newRow("data volume") << "/System/Volumes/Data/Users/dev/app"
                                     << QStringList{"/System/Volumes/Data/Users/dev/app", "/Users/dev/app"};
        // Without the prefix nothing would be left of this path, so it stands alone.
        QTest::newRow("prefix only") << "/System/Volumes/Data" << QStringList{"/System/Volumes/Data"};
    }
    void candidates()
    {
        QFETCH(QString, cwd);
        QTEST(AgentConversationListing::candidates(cwd), "expected");
    }

    // Of the four candidates the first has no usable file, the second no folder and the third the
    // transcripts; the fourth must not be reached.
    void scanTriesCandidatesInOrder()
    {
        QTemporaryDir root;
        // The first folder holds no transcript: other files, and a jsonl whose name could
        // pass for an option on the agent's command line.
        const QString first = root.filePath(QStringLiteral("-Users-dev-app"));
        QVERIFY(writeFile(first + "/notes.txt", "x"));
        QVERIFY(writeFile(first + "/--resume.jsonl", summaryLine("nein")));
        // The ending counts in its exact case, so this file does not make the folder a match.
        QVERIFY(writeFile(first + "/" + idA + ".JSONL", summaryLine("nein")));
        const QString second = root.filePath(QStringLiteral("-private-Users-dev-app"));
        const QDateTime older = QDateTime::currentDateTimeUtc().addDays(-2).addMSecs(-123);
        const QDateTime newer = QDateTime::currentDateTimeUtc().addSecs(-60);
        QVERIFY(writeFile(second + "/" + idA + ".jsonl", summaryLine("Alt"), older));
        QVERIFY(writeFile(second + "/" + idB + ".jsonl", "{}\n", newer));
        QVERIFY(writeFile(second + "/" + idC + ".jsonl", summaryLine("Auch neu"), newer));
        const QString third = root.filePath(QStringLiteral("-x"));
        // A valid transcript, so only the order of the candidates keeps it out of the result.
        QVERIFY(writeFile(third + "/" + idA + ".jsonl", summaryLine("zu spät")));

        const auto scan = AgentConversationListing::scanTranscripts(
            {"/Users/dev/app", "/nowhere", "/private/Users/dev/app", "/x"}, root.path());
        // A folder that does not exist still counts as tried, and the list ends with the one that
        // matched.
        QCOMPARE(scan.triedDirs, (QStringList{first, root.filePath("-nowhere"), second}));
        QCOMPARE(scan.resolvedDir, second);
        QCOMPARE(scan.conversations.size(), 3);
        // Equal dates keep the folder's listing order.
        QStringList listed;
        // NoSort asks for the directory's own order. The six characters cut off are ".jsonl".
        for (const QString &name : QDir(second).entryList(QDir::Files, QDir::NoSort))
            listed.append(name.chopped(6));
        // idA is the oldest, so it goes to the end; idB and idC share one date and may come in
        // either order.
        listed.removeAll(idA);
        QCOMPARE(ids(scan.conversations), listed + QStringList{idA});
        const AgentConversation &last = scan.conversations.last();
        QCOMPARE(last.title, QStringLiteral("Alt"));
        // Compared in whole seconds, so a time stored without its milliseconds passes too.
        QCOMPARE(last.modified.toMSecsSinceEpoch() / 1000, older.toMSecsSinceEpoch() / 1000);
        QVERIFY(!last.isLive);
        QVERIFY(!last.status);
        // Picks idB from the first two places. Its file holds only "{}", no summary, hence the
        // fallback title.
        const AgentConversation &untitled = scan.conversations.at(scan.conversations.at(0).id == idB ? 0 : 1);
        QCOMPARE(untitled.title, QStringLiteral("Unterhaltung"));
    }

    // Neither folder exists: the result is empty but still names what was tried.
    void scanWithoutTranscripts()
    {
        QTemporaryDir root;
        const auto scan = AgentConversationListing::scanTranscripts({"/a", "/b"}, root.path());
        QVERIFY(!scan.resolvedDir);
        QVERIFY(scan.conversations.isEmpty());
        QCOMPARE(scan.triedDirs, (QStringList{root.filePath("-a"), root.filePath("-b")}));
    }

    void codexScanKeepsTheProjectsConversations()
    {
        QTemporaryDir root;
        // The first line ties the file to a project through `cwd`; the second is a user message
        // without text, which must not become a title.
        const auto session = [](const QString &id, const QString &cwd, const QByteArray &more = {}) -> QByteArray {
            return "{\"timestamp\":\"2026-12-01T10:00:00Z\",\"type\":\"session_meta\",\"payload\":{\"id\":\""
                + id.toUtf8() + "\",\"cwd\":\"" + cwd.toUtf8() + "\"}}\n"
                + "{\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"user\"}}\n" + more;
        };
        // Blanks at the front and a line break inside: the expected title is the first line,
        // trimmed.
        const QByteArray message =
            "{\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"  Screenshots "
            "neu machen\\nfür alle Geräte\"}}\n";
        const QDateTime older = QDateTime::currentDateTimeUtc().addDays(-3);
        const QDateTime newer = QDateTime::currentDateTimeUtc().addSecs(-60);
        // This `cwd` ends in a slash and the candidate does not; both must mean the same project.
        QVERIFY(writeFile(root.filePath("2026/11/28/rollout-a.jsonl"), session(idA, "/Users/dev/app/", message), older));
        QVERIFY(writeFile(root.filePath("2026/12/01/rollout-b.jsonl"), session(idB, "/Users/dev/app"), newer));
        // Another project's, one whose id could pass for an option, and a broken file.
        QVERIFY(writeFile(root.filePath("2026/12/01/rollout-c.jsonl"), session(idC, "/Users/dev/other")));
        QVERIFY(writeFile(root.filePath("2026/12/01/rollout-d.jsonl"), session("--yolo", "/Users/dev/app")));
        QVERIFY(writeFile(root.filePath("2026/12/01/rollout-e.jsonl"), "\xff\xfe{"));

        const AgentConversationListing listing =
            CodexConversationListing::scan(AgentConversationListing::candidates("/Users/dev/app"), root.path());
        QCOMPARE(listing.triedDirs, QStringList{root.path()});
        QCOMPARE(listing.resolvedDir, root.path());
        QCOMPARE(ids(listing.conversations), (QStringList{idB, idA})); // newest first
        QCOMPARE(listing.conversations.at(0).title, QStringLiteral("Unterhaltung"));
        QCOMPARE(listing.conversations.at(1).title, QStringLiteral("Screenshots neu machen"));
        QVERIFY(!listing.conversations.at(1).isLive);

        // One root serves all projects here, so it is listed as tried even when no conversation
        // matches, but it is not resolved.
        const AgentConversationListing none = CodexConversationListing::scan({"/Users/dev/new"}, root.path());
        QVERIFY(none.conversations.isEmpty());
        QVERIFY(!none.resolvedDir);
        QCOMPARE(none.triedDirs, QStringList{root.path()});
    }

    void title_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title"); // empty: none
        const QByteArray early = summaryLine(QStringLiteral("Früh"));
        // The title is looked for in the first 1,000,000 bytes only; three rows below place their
        // bytes around that edge.
        const qsizetype limit = 1'000'000;
        QTest::newRow("first usable line") << QByteArray("{\"type\":\"user\"}\n\n" + summaryLine("Erste") + summaryLine("Zweite"))
                                           << "Erste";
        QTest::newRow("broken and non-object lines skipped")
            << QByteArray("{\"summary\": broken\n[\"summary\"]\n\"summary\"\n" + summaryLine("Heile")) << "Heile";
        QTest::newRow("empty and non-string summaries skipped")
            << QByteArray("{\"summary\":\"\"}\n{\"summary\":42}\n" + summaryLine("Danach")) << "Danach";
        QTest::newRow("only an empty summary") << QByteArray("{\"summary\":\"\"}\n") << "";
        // The blanks stay, the JSON escape is decoded, and the carriage return before the line
        // feed does no harm.
        QTest::newRow("kept verbatim") << QByteArray("{\"summary\":\"  Grüße \\u00e0 \"}\r\n") << QStringLiteral("  Grüße à ");
        // The line feeds fill bytes 0 to 999,999, so the summary starts with the first byte past
        // the limit.
        QTest::newRow("summary past the limit")
            << QByteArray(QByteArray(1'000'000, '\n') + summaryLine("Spät")) << "";
        // "ü" takes two bytes; the limit falls between them.
        QTest::newRow("limit inside a character")
            << QByteArray(early + QByteArray(limit - early.size() - 1, 'a') + "\xc3\xbc") << "";
        // One letter fewer: "ü" now ends exactly at the limit, and the invalid byte after it does
        // not count.
        QTest::newRow("character ends at the limit")
            << QByteArray(early + QByteArray(limit - early.size() - 2, 'a') + "\xc3\xbc\xff") << "Früh";
        QTest::newRow("invalid UTF-8") << QByteArray(early + "\xff\n") << "";
    }
    void title()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.jsonl");
        QVERIFY(writeFile(path, content));
        QCOMPARE(AgentConversationListing::transcriptTitle(path), title.isEmpty() ? std::nullopt : std::optional(title));
    }

    // A folder and a missing file both give no title.
    void titleOfNoRegularFile()
    {
        QTemporaryDir dir;
        QVERIFY(!AgentConversationListing::transcriptTitle(dir.path()));
        QVERIFY(!AgentConversationListing::transcriptTitle(dir.filePath("missing.jsonl")));
    }

    // A single-quoted shell word cannot hold a quote, so the word is closed, an escaped quote
    // written, and the word opened again.
    void commandQuotesThePath()
    {
        QCOMPARE(AgentConversationListing::liveSessionsCommand(QStringLiteral("/Users/dev/it's")),
                 QStringLiteral("claude agents --json --cwd '/Users/dev/it'\\''s'"));
    }

    // A bad answer is rejected whole, even when just one element of the array is no object. Within
    // a good array an entry needs a text as `sessionId`; a `name` or `status` that is missing or
    // no text becomes empty.
    void parseLive_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("entries"); // id=name|status, sorted
        QTest::newRow("nothing") << QByteArray() << QStringList{};
        QTest::newRow("plain text") << QByteArray("Unknown command: agents\n") << QStringList{};
        QTest::newRow("object") << QByteArray("{\"sessionId\":\"a\"}") << QStringList{};
        QTest::newRow("not all objects") << QByteArray("[{\"sessionId\":\"a\"},1]") << QStringList{};
        QTest::newRow("cut off") << QByteArray("[{\"sessionId\":\"a\"}") << QStringList{};
        QTest::newRow("fields")
            << QByteArray("[{\"sessionId\":\"a\",\"name\":\"N\",\"status\":\"working\"},{\"sessionId\":7},"
                          "{\"name\":\"x\"},{\"sessionId\":\"b\",\"name\":3,\"status\":null}]")
            << QStringList{"a=N|working", "b=|"};
        QTest::newRow("later wins") << QByteArray("[{\"sessionId\":\"a\",\"name\":\"1\"},{\"sessionId\":\"a\",\"name\":\"2\"}]")
                                    << QStringList{"a=2|"};
    }
    void parseLive()
    {
        QFETCH(QByteArray, json);
        QStringList entries;
        const auto live = AgentConversationListing::parseLiveSessions(json);
        for (auto it = live.cbegin(); it != live.cend(); ++it)
            entries.append(it.key() + "=" + it->first + "|" + it->second);
        // Sorted here, so the rows do not depend on the order in which the map is walked.
        entries.sort();
        QTEST(entries, "entries");
    }

    // Live data is laid over the stored conversations and adds none: the id of fours has no
    // transcript and must not appear.
    void merge()
    {
        AgentConversationListing::Scan scan;
        scan.resolvedDir = QStringLiteral("/r");
        scan.triedDirs = {QStringLiteral("/r")};
        for (const QString &id : {idA, idB, idC})
            scan.conversations.append({id, "Titel " + id.left(1), AgentConversation::distantPast(), false, std::nullopt});
        const AgentConversationListing::LiveSessions live{
            {idA, {"Live-Name", "working"}}, {idB, {"", ""}}, {"44444444-4444-4444-8444-444444444444", {"x", "y"}}};
        const AgentConversationListing listing = AgentConversationListing::merge(scan, live);
        QCOMPARE(ids(listing.conversations), (QStringList{idA, idB, idC}));
        QCOMPARE(listing.conversations[0].title, QStringLiteral("Live-Name"));
        QCOMPARE(listing.conversations[0].status, QStringLiteral("working"));
        // An empty live name does not replace the stored title.
        QCOMPARE(listing.conversations[1].title, QStringLiteral("Titel 2"));
        QVERIFY(listing.conversations[1].isLive);
        // The status is set but empty, unlike the missing status of a conversation that is not
        // live.
        QCOMPARE(listing.conversations[1].status, QString());
        QCOMPARE(listing.conversations[2], scan.conversations[2]);
        QCOMPARE(listing.resolvedDir, scan.resolvedDir);
    }

    // The whole load against the stub agent: its answer in each form it may take.
    void loadWithStub_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sleep");
        QTest::addColumn<bool>("live");
        const QByteArray entry = "{\"sessionId\":\"" + idA.toUtf8() + "\",\"name\":\"Läuft gerade\",\"status\":\"working\"}";
        QTest::newRow("json") << "[" + entry + "]" << "" << true;
        QByteArray big = "[";
        // 2000 entries of 72 to 75 bytes make about 149,000 bytes, more than the 65,536 a Linux
        // pipe holds by default. The load must therefore read while the process runs; waiting for
        // its end first would block both.
        for (int i = 0; i < 2000; ++i)
            big += "{\"sessionId\":\"pad-" + QByteArray::number(i) + "\",\"name\":\"" + QByteArray(40, 'n') + "\"},";
        QTest::newRow("more than a pipe holds") << big + entry + "]" << "" << true;
        QTest::newRow("plain text") << QByteArray("zsh: command not found\n") << "" << false;
        QTest::newRow("nothing") << QByteArray() << "" << false;
        // The closing bracket is missing when the deadline comes, so there is no valid array and
        // the stored title must stand.
        QTest::newRow("past the deadline") << "[" + entry << "30" << false;
        // The array was complete before the deadline, so it counts although the process had not
        // ended.
        QTest::newRow("whole answer, then past the deadline") << "[" + entry + "]" << "30" << true;
    }
    void loadWithStub()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, sleep);
        QFETCH(bool, live);
        test::AgentStubs stubs;
        QVERIFY(stubs.isValid());
        // Environment variables last as long as the test process, and a check that fails in an
        // earlier row returns before the clearing further down. Clearing here too keeps the rows
        // apart.
        test::AgentStubs::clearOptions();
        // The apostrophe tests the quoting end to end: the last check expects the path to reach
        // the stub unchanged.
        const QString cwd = stubs.home() + QStringLiteral("/it's");
        const QString folder = AgentConversationListing::transcriptRoot() + "/"
            + AgentConversationListing::projectFolderName(cwd);
        // Newer than idB by almost a day, which fixes the order; it is also the only stored
        // conversation an answer names.
        QVERIFY(writeFile(folder + "/" + idA + ".jsonl", summaryLine("Gespeichert"),
                          QDateTime::currentDateTimeUtc().addSecs(-10)));
        QVERIFY(writeFile(folder + "/" + idB + ".jsonl", summaryLine("Älter"), QDateTime::currentDateTimeUtc().addDays(-1)));
        const QString answerFile = stubs.home() + "/answer.json";
        QVERIFY(writeFile(answerFile, answer));
        qputenv("TSN_STUB_AGENT_LIVE", QFile::encodeName(answerFile));
        qputenv("TSN_STUB_AGENT_LIVE_SLEEP", sleep.toUtf8());

        QElapsedTimer timer;
        timer.start();
        QFuture<AgentConversationListing> future = AgentConversationListing::load(cwd, std::chrono::milliseconds(1500));
        // Keeps the event loop running while it waits; calling result() at once would block this
        // thread.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        // Well above the deadline of 1.5 seconds, to allow for a slow machine, but low enough to
        // catch a load that ignores it.
        QVERIFY(timer.elapsed() < 10000);
        test::AgentStubs::clearOptions();
        const AgentConversationListing listing = future.result();

        QCOMPARE(listing.resolvedDir, folder);
        // Other forms of `cwd` may be tried before; the one that matched must come last.
        QCOMPARE(listing.triedDirs.last(), folder);
        QCOMPARE(ids(listing.conversations), (QStringList{idA, idB}));
        const AgentConversation &first = listing.conversations.first();
        QCOMPARE(first.isLive, live);
        QCOMPARE(first.title, live ? QStringLiteral("Läuft gerade") : QStringLiteral("Gespeichert"));
        QCOMPARE(first.status, live ? std::optional(QStringLiteral("working")) : std::nullopt);
        QVERIFY(!listing.conversations.last().isLive);

        // One load must start exactly one process.
        const QList<qint64> pids = stubs.recordedPids();
        QCOMPARE(pids.size(), 1);
        QCOMPARE(stubs.arguments(pids.first()), (QStringList{"agents", "--json", "--cwd", cwd}));
    }
};

// Runs with a QCoreApplication, which gives the event loop that loadWithStub waits in and needs no
// display.
QTEST_GUILESS_MAIN(TestAgentConversationListing)
#include "tst_agentconversationlisting.moc"
