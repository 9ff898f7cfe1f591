// The agent translator against the stub tools, run through the login shell (zsh, as
// AgentStubs sets it) as the application does: the prompt as one untouched argument in an empty folder of its own,
// what counts as an answer, the deadline and cancel ending everything the tool started,
// and the availability test.
#include "app/marketing/AgentTranslator.h"
#include "tests/app/runs/ProcessProbe.h"
#include "tests/support/AgentStubs.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QScopeGuard>
#include <QThread>

using namespace tsn;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Make both types usable as columns of the data tables below, where QTest stores each cell by its
// meta type.
Q_DECLARE_METATYPE(tsn::MarketingAgentKind)
Q_DECLARE_METATYPE(std::optional<tsn::AgentTranslator::Failure>)

namespace {

// Deadlines short enough for the tests that wait for them, and long enough for a loaded
// machine elsewhere.
AgentTranslator::Config deadlines(std::chrono::milliseconds deadline)
{
    // Both limits get the same value, so a test sets one number whether it calls run() or asks for
    // availability. The rest of Config keeps its defaults; shellMissing() replaces the shell on a
    // copy.
    AgentTranslator::Config config;
    config.availabilityDeadline = deadline;
    config.runDeadline = deadline;
    return config;
}
const AgentTranslator::Config ample = deadlines(30s);

// The failure run() threw, or none when it answered (then `output` holds the answer).
std::optional<AgentTranslator::Failure> runFor(const AgentTranslator &translator, MarketingAgentKind kind,
                                               const QString &prompt, QString *output = nullptr,
                                               const CancelToken &cancel = {})
{
    // Turns the thrown error into a value that QCOMPARE can check. On a failure `output` is left
    // as it was, which output() relies on: its failing rows expect the answer to be still empty.
    // Other exceptions pass through.
    try {
        const QString answer = translator.run(kind, prompt, cancel);
        if (output)
            *output = answer;
        return std::nullopt;
    } catch (const AgentTranslator::Error &error) {
        return error.failure();
    }
}

} // namespace

// Tests steer the stub tool through environment variables, call a translator, mostly by way of
// runFor(), and then look at the result and at what the stubs recorded: process ids, working
// folder, sleeping child. One AgentStubs serves all tests, so a test that counts started tools
// first notes the ids already recorded and subtracts them.
class AgentTranslatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void promptIsOneUntouchedArgument_data();
    void promptIsOneUntouchedArgument();
    void output_data();
    void output();
    void overdueToolEndedWithWhatItStarted_data();
    void overdueToolEndedWithWhatItStarted();
    void shellMissing();
    void availability();
    void hangingShellSetupIsUnavailable();

private:
    std::unique_ptr<test::AgentStubs> m_stubs;
};

void AgentTranslatorTest::initTestCase()
{
    m_stubs = std::make_unique<test::AgentStubs>();
    // A failure here makes QTest skip the tests, so they need not check for the stubs or zsh
    // again.
    QVERIFY(m_stubs->isValid());
    QVERIFY2(QFile::exists(u"/bin/zsh"_s), "zsh is missing: run scripts/install-deps.sh");
}

// QTest calls this after every test and every data row, failed ones too. That is where the stub
// options and the withoutStubs() of availability() are undone before the next row starts.
void AgentTranslatorTest::cleanup()
{
    test::AgentStubs::clearOptions();
    m_stubs->withStubs();
}

void AgentTranslatorTest::promptIsOneUntouchedArgument_data()
{
    QTest::addColumn<MarketingAgentKind>("kind");
    QTest::addColumn<QString>("command");
    QTest::newRow("claude") << MarketingAgentKind::Claude << u"-p"_s;
    QTest::newRow("codex") << MarketingAgentKind::Codex << u"exec"_s;
}

void AgentTranslatorTest::promptIsOneUntouchedArgument()
{
    QFETCH(MarketingAgentKind, kind);
    QFETCH(QString, command);
    // With this reply the answer reads as a JSON array of the arguments the stub received.
    qputenv("TSN_STUB_AGENT_REPLY", "args");
    // Holds what a shell would act on: both kinds of quotes, variables, two command substitutions,
    // a wildcard, and a semicolon before `exit 3`. The two line breaks at the end would be lost if
    // the prompt went through a command substitution.
    const QString prompt = u"Sag \"Hallo\" und 'tschüss' $HOME ${PATH} `touch pwned` $(touch pwned) \\$1 * ; exit 3\n"
                           u"zweite Zeile\n\n"_s;
    const QList<qint64> before = m_stubs->recordedPids();
    QString output;
    QCOMPARE(runFor(AgentTranslator(ample), kind, prompt, &output), std::nullopt);
    // Compares the whole list, so a prompt split into words would fail by its length as well as
    // its text.
    QCOMPARE(QJsonDocument::fromJson(output.toUtf8()).array().toVariantList(), QVariantList({command, prompt}));

    // The tool ran in a private folder of its own, gone afterwards, with nothing made there.
    QList<qint64> pids = m_stubs->recordedPids();
    for (qint64 pid : before)
        pids.removeOne(pid);
    QCOMPARE(pids.size(), 1);
    const QString folder = m_stubs->workingFolder(pids.first());
    QVERIFY2(QFileInfo(folder).fileName().startsWith(u"tsn-agent-"_s), qPrintable(folder));
    QVERIFY(folder != QDir::currentPath());
    QVERIFY(!QFileInfo::exists(folder));
}

void AgentTranslatorTest::output_data()
{
    // The rows hold escapes, not the bytes themselves: R"(\n)" and "\\n" both hand over a
    // backslash and an n.
    QTest::addColumn<QByteArray>("reply"); // printf %b
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<std::optional<AgentTranslator::Failure>>("failure");
    QTest::addColumn<QString>("output");

    // Declared as the optional, since a cell must have exactly its column's type and a bare
    // Failure would not match.
    const auto empty = std::optional(AgentTranslator::Failure::EmptyOutput);
    QTest::newRow("array and a line break kept") << QByteArray(R"(["Reisen planen"]\n)") << QByteArray("0")
                                                 << std::optional<AgentTranslator::Failure>()
                                                 << u"[\"Reisen planen\"]\n"_s;
    // Exit code 2 does not matter while there is text, and the leading spaces stay.
    QTest::newRow("failing tool's output is its answer")
        << QByteArray("  Fehler [1]") << QByteArray("2") << std::optional<AgentTranslator::Failure>() << u"  Fehler [1]"_s;
    QTest::newRow("only a line break") << QByteArray("\\n") << QByteArray("0") << empty << QString();
    QTest::newRow("only white space") << QByteArray(" \\t\\r\\n ") << QByteArray("0") << empty << QString();
    QTest::newRow("nothing") << QByteArray() << QByteArray("0") << empty << QString();
    // The escape yields the byte 0xFF, which UTF-8 never contains. One such byte discards the
    // whole answer, though the rest is readable.
    QTest::newRow("not UTF-8") << QByteArray("[\"\\0377\"]") << QByteArray("0") << empty << QString();
}

void AgentTranslatorTest::output()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, exitCode);
    QFETCH(std::optional<AgentTranslator::Failure>, failure);
    QFETCH(QString, output);
    qputenv("TSN_STUB_AGENT_REPLY", reply);
    qputenv("TSN_STUB_AGENT_EXIT", exitCode);
    QString answer;
    QCOMPARE(runFor(AgentTranslator(ample), MarketingAgentKind::Claude, u"p"_s, &answer), failure);
    QCOMPARE(answer, output);
}

void AgentTranslatorTest::overdueToolEndedWithWhatItStarted_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("deadline") << false;
    QTest::newRow("cancelled") << true;
}

void AgentTranslatorTest::overdueToolEndedWithWhatItStarted()
{
    QFETCH(bool, cancel);
    qputenv("TSN_STUB_AGENT_REPLY", "[\"zu spät\"]");
    qputenv("TSN_STUB_AGENT_SLEEP", "60");
    // The cancelled row gets a deadline as long as the stub's sleep, so only the token can end it
    // within the 8 s allowed below.
    const AgentTranslator::Config config = deadlines(cancel ? 60s : 1s);
    const CancelToken token;
    // The thread captures a copy of the token; cancelling the copy has to reach the run that holds
    // the original.
    std::unique_ptr<QThread> canceller(QThread::create([token] {
        QThread::msleep(1000);
        token.cancel();
    }));
    if (cancel)
        canceller->start();
    const QList<qint64> before = m_stubs->recordedPids();

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runFor(AgentTranslator(config), MarketingAgentKind::Codex, u"p"_s, nullptr, token),
             AgentTranslator::Failure::EmptyOutput);
    // The lower bound shows that the run did wait, with 100 ms of slack for the timer. The upper
    // one stays far below the 60 s the stub would sleep.
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    // Returns at once in the deadline row, where the thread was never started.
    canceller->wait();

    QList<qint64> pids = m_stubs->recordedPids();
    for (qint64 pid : before)
        pids.removeOne(pid);
    QCOMPARE(pids.size(), 1);
    const qint64 sleeper = m_stubs->sleeper(pids.first());
    // Without a recorded child the check for its end would prove nothing.
    QVERIFY(sleeper > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!test::isAlive(sleeper), 3000);
    QVERIFY(!test::isAlive(pids.first()));
}

void AgentTranslatorTest::shellMissing()
{
    AgentTranslator::Config config = ample;
    // A shell that cannot start gives NotFound. A shell that runs but does not find the tool gives
    // EmptyOutput, as availability() shows.
    config.shell = LoginShell{u"/nonexistent/zsh"_s, {u"-l"_s, u"-i"_s}};
    const AgentTranslator translator(config);
    QCOMPARE(runFor(translator, MarketingAgentKind::Claude, u"p"_s), AgentTranslator::Failure::NotFound);
    QVERIFY(!translator.isAvailable(MarketingAgentKind::Claude));
}

void AgentTranslatorTest::availability()
{
    const AgentTranslator translator(ample);
    QVERIFY(translator.isAvailable(MarketingAgentKind::Claude));
    QVERIFY(translator.isAvailable(MarketingAgentKind::Codex));

    // Not found by the shell: unavailable, and a run gets only the shell's complaint on
    // its error channel.
    m_stubs->withoutStubs();
    // The same translator is asked again, so an earlier yes must not be remembered.
    QVERIFY(!translator.isAvailable(MarketingAgentKind::Claude));
    QVERIFY(!translator.isAvailable(MarketingAgentKind::Codex));
    QCOMPARE(runFor(translator, MarketingAgentKind::Claude, u"p"_s), AgentTranslator::Failure::EmptyOutput);
}

void AgentTranslatorTest::hangingShellSetupIsUnavailable()
{
    QFile zshrc(QDir(m_stubs->home()).filePath(u".zshrc"_s));
    // Empties the file even when a check returns early; otherwise every later login shell would
    // sleep for 30 s.
    const auto restore = qScopeGuard([&] {
        zshrc.open(QIODevice::WriteOnly | QIODevice::Truncate);
        zshrc.close();
    });
    QVERIFY(zshrc.open(QIODevice::WriteOnly | QIODevice::Truncate));
    zshrc.write("sleep 30\n");
    zshrc.close();

    QElapsedTimer clock;
    clock.start();
    const AgentTranslator translator(deadlines(1s));
    QCOMPARE(translator.availability(MarketingAgentKind::Claude), AgentTranslator::Availability::NoAnswer);
    QCOMPARE(translator.noAnswerMessage(MarketingAgentKind::Claude),
             QStringLiteral("Keine Antwort der Login-Shell nach 1 s: die Suche nach claude wurde abgebrochen."));
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));

    // Cancelled, the test gives up long before its deadline.
    const CancelToken token;
    std::unique_ptr<QThread> canceller(QThread::create([token] {
        QThread::msleep(500);
        token.cancel();
    }));
    canceller->start();
    clock.restart();
    // Giving up by cancel reports Missing, while the deadline above reports NoAnswer. The shell
    // would hang for 30 s, so finishing within 8 s is the token's doing.
    QCOMPARE(AgentTranslator(deadlines(60s)).availability(MarketingAgentKind::Claude, token),
             AgentTranslator::Availability::Missing);
    canceller->wait();
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(AgentTranslatorTest)
#include "tst_agenttranslator.moc"
