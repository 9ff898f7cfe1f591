// An agent session without a running agent: its choices and title, launch, stop and the
// launch token, and what it reads from output fed to it (context figures, transcript cap,
// readable tail). The sessions with real stub agents are in tst_agentterminalview.
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalSession.h"
#include "tests/app/agent/AgentTesting.h"
#include "tests/support/MetaTypes.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cmath>

using namespace tsn;

namespace {

// Lower case with letters and dashes on purpose: rows further down derive the upper-case, undashed
// and line-feed variants from it, and each must differ from this one.
const QString sessionConversation = QStringLiteral("6f1c2a0e-4b7d-4e21-9a53-0c8d9e7f1a2b");

// Objects given to deleteLater() go only when their DeferredDelete event is handled, and a test
// function does not return to an event loop in between. Sending those events here, for all
// receivers, lets a QPointer show whether a view was released.
void releaseDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The readings as the regular expressions define them, searched through the whole text.
QString referenceWithoutEscapes(QString text)
{
    static const QRegularExpression escapes(
        QStringLiteral("\\x{1B}(?:\\[[0-?]*[ -/]*[@-~]|\\][^\\x{07}]*(?:\\x{07}|\\x{1B}\\\\))"));
    return text.remove(escapes);
}

// Gives the number in the first group of the last match, or nothing if there is no match or the
// digits do not convert. An earlier match that would convert is not used instead.
std::optional<int> referenceLastMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatch last;
    for (auto matches = expression.globalMatch(text); matches.hasNext();)
        last = matches.next();
    bool isNumber = false;
    const double value = last.captured(1).toDouble(&isNumber);
    return last.hasMatch() && isNumber ? std::optional(int(std::lround(value))) : std::nullopt;
}

// Looks only at the newest 24576 bytes. A remaining figure anywhere in them beats a used one, even
// a later one, so the order of the two searches matters. The cut is made in bytes before decoding
// and may split a character, which fromUtf8() tolerates.
std::optional<int> referenceFigure(const QByteArray &transcript)
{
    const QString text = referenceWithoutEscapes(QString::fromUtf8(transcript.right(24576)));
    // The fraction stands outside the group, so "72.9% left" gives 72. Three digits allow values
    // up to 999, hence the clamp: 250 becomes 100.
    if (const auto remaining = referenceLastMatch(
            QStringLiteral("(?i)(\\d{1,3})(?:\\.\\d+)?\\s*%\\s*(?:context\\s*)?(?:left|remaining|until\\s+auto-compact)"),
            text))
        return std::clamp(*remaining, 0, 100);
    // A used figure is turned into what remains: 35 used gives 65, and 150 used gives -50, clamped
    // to 0.
    if (const auto used =
            referenceLastMatch(QStringLiteral("(?i)(\\d{1,3})(?:\\.\\d+)?\\s*%\\s*(?:context\\s*)?used"), text))
        return std::clamp(100 - *used, 0, 100);
    return std::nullopt;
}

// Escape sequences must go before the control characters: ESC and the bell are control characters
// themselves, and without them the expression would find nothing to remove.
QString referenceTail(const QByteArray &transcript)
{
    QString text = referenceWithoutEscapes(QString::fromUtf8(transcript));
    // Tab and line feed stay so that simplified() can turn them into a blank between words. A
    // carriage return is dropped here, so the text on both sides of it joins.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    return text.simplified();
}

// Output made of pieces that figures and escape sequences are made of, in random order.
QByteArray randomOutput(QRandomGenerator &random)
{
    // Openers and terminators are separate pieces, so unterminated, nested and stray sequences
    // come up as well as complete ones. The longer words are whole because single letters would
    // hardly ever form a figure.
    static const QByteArrayList pieces{
        "\x1b[", "\x1b]", "\x1b", "\x07", "\x1b\\", "\\", "[", "]", "1", "42", "100", "7.5", ".", " ", "  ", "\t",
        "\r", "\n", "%", "% ", "context ", "Context", "left", "LEFT", "remaining", "until auto-compact", "used",
        "0;", "?", "m", "~", "/", "x", "\xd9\xa3", "\xc2\xa0", "\xff"};
    QByteArray output;
    // Between 0 and 39 pieces, so empty output occurs too. The longest piece has 18 bytes, which
    // keeps the output at 702 bytes or less, well inside the 24576-byte window.
    const int count = int(random.bounded(40));
    for (int i = 0; i < count; ++i)
        output += pieces.at(random.bounded(pieces.size()));
    return output;
}

} // namespace

// Qt Test runs each slot as a test and takes its rows from the slot of the same name ending in
// _data. The tests create their own sessions and share no state, so they can be run singly.
class AgentTerminalSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newSession();
    void launchAndStop();
    void launchTokenGuardsCallbacks();
    void savedPermissionsFollowTheLaunch_data();
    void savedPermissionsFollowTheLaunch();
    void conversationIDsOfOtherFormsAreDropped_data();
    void conversationIDsOfOtherFormsAreDropped();
    void stateHandlerRunsOnEveryAssignment();
    void contextFigures_data();
    void contextFigures();
    void readingsAgreeWithTheExpressions();
    void transcriptKeepsTheNewestBytes();
    void readableTail_data();
    void readableTail();
};

void AgentTerminalSessionTest::newSession()
{
    AgentTerminalSession session(1);
    QCOMPARE(session.state(), AgentTerminalState::idle());
    QCOMPARE(session.selectedAgent(), ProjectAgent::Claude);
    QCOMPARE(session.selectedWorkflow(), AgentWorkflow::Screenshots);
    QVERIFY(!session.automaticApprovals());
    QVERIFY(!session.usesSavedPermissions());
    QVERIFY(!session.terminalView());
    QVERIFY(!session.sessionID());
    QVERIFY(!session.contextRemainingPercent());
    QVERIFY(!session.id().isNull());
    // Two sessions with the same number still get different ids, so the number alone does not
    // identify a session.
    QVERIFY(session.id() != AgentTerminalSession(1).id());
    QCOMPARE(session.title(), QStringLiteral("Claude Code 1"));

    QSignalSpy agentChanged(&session, &AgentTerminalSession::selectedAgentChanged);
    session.setSelectedAgent(ProjectAgent::Codex);
    QCOMPARE(session.title(), QStringLiteral("Codex 1"));
    session.setSelectedAgent(ProjectAgent::Codex);
    // Two calls but one signal: choosing the agent already selected does not notify.
    QCOMPARE(agentChanged.count(), 1);
    QCOMPARE(AgentTerminalSession(3).title(), QStringLiteral("Claude Code 3"));
}

void AgentTerminalSessionTest::launchAndStop()
{
    AgentTerminalSession session(2);
    session.setSelectedWorkflow(AgentWorkflow::Project);
    session.setAutomaticApprovals(true);
    // Leaves a transcript and a figure of 40 behind, so that the checks after the launch prove
    // both are cleared and not merely empty from the start.
    session.handleOutput("alt: 40% left");
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation, sessionConversation);

    QCOMPARE(session.state(), AgentTerminalState::starting(ProjectAgent::Claude));
    QVERIFY(session.transcript().isEmpty());
    QVERIFY(!session.contextRemainingPercent());
    // A QPointer, because the session gives up this view at the relaunch and the test must see it
    // become null without touching a deleted object.
    QPointer<AgentTerminalNSView> first = session.terminalView();
    QVERIFY(first);
    QVERIFY(!first->didStart()); // not shown: nothing runs
    QVERIFY(session.sessionID());
    const AgentLaunchConfiguration &configuration = first->configuration();
    QCOMPARE(configuration.agent, ProjectAgent::Claude);
    QCOMPARE(configuration.workflow, AgentWorkflow::Project);
    QVERIFY(configuration.automaticApprovals);
    QCOMPARE(configuration.conversationID, std::optional(sessionConversation));
    QCOMPARE(configuration.project.url, QStringLiteral("/tmp/Demo"));
    QVERIFY(configuration.screenshotTemplatesFolder.endsWith(QStringLiteral("/.tessarin/screenshot-templates/")));

    // A relaunch makes a new view and token and releases the old view.
    const auto firstToken = session.sessionID();
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::ResumeLatest, std::nullopt);
    QVERIFY(session.terminalView() && session.terminalView() != first);
    QVERIFY(session.sessionID() != firstToken);
    // The old view still exists at this point, as its deletion is deferred, but its termination
    // callback is already gone. It disappears only once the deferred deletions are sent.
    QVERIFY(!first->onTermination());
    releaseDeferred();
    QVERIFY(!first);

    session.handleOutput("noch da");
    QPointer<AgentTerminalNSView> second = session.terminalView();
    // Created after both launches, so the single signal counted below comes from stop() alone.
    QSignalSpy viewChanged(&session, &AgentTerminalSession::terminalViewChanged);
    session.stop();
    QCOMPARE(session.state(), AgentTerminalState::idle());
    QVERIFY(!session.terminalView());
    QVERIFY(!session.sessionID());
    QCOMPARE(viewChanged.count(), 1);
    QCOMPARE(session.readableTranscriptTail(100), QStringLiteral("noch da")); // kept until the next launch
    releaseDeferred();
    QVERIFY(!second);
}

void AgentTerminalSessionTest::launchTokenGuardsCallbacks()
{
    AgentTerminalSession session(1);
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation, std::nullopt);
    AgentTerminalNSView *view = session.terminalView();
    // Copies of the callbacks are kept because the view they come from is released by the next
    // launch. Calling them later plays the part of a late report from the old view.
    const auto firstOutput = view->onFirstOutput();
    const auto working = view->onWorkingChange();
    const auto termination = view->onTermination();

    session.setSelectedAgent(ProjectAgent::Codex); // the state keeps the agent of the launch
    working(true);
    QVERIFY(session.isWorking());
    firstOutput();
    QCOMPARE(session.state(), AgentTerminalState::running(ProjectAgent::Claude));
    // The exit code goes into the finished state, and the working flag set above is cleared
    // although no working(false) came.
    termination(3);
    QCOMPARE(session.state(), AgentTerminalState::finished(ProjectAgent::Claude, 3));
    QVERIFY(!session.isWorking());
    firstOutput(); // only a starting session starts running
    QCOMPARE(session.state(), AgentTerminalState::finished(ProjectAgent::Claude, 3));

    // Callbacks of an earlier launch, already under way, change nothing.
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation, std::nullopt);
    termination(std::nullopt);
    working(true);
    firstOutput();
    // The state is that of the second launch, now with Codex, which was selected before it. The
    // three old callbacks neither finished it, started it running nor marked it as working.
    QCOMPARE(session.state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QVERIFY(!session.isWorking());
    session.stop();
    termination(0);
    QCOMPARE(session.state(), AgentTerminalState::idle());

    // A released session is never called back.
    auto *released = new AgentTerminalSession(4);
    released->launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation,
                     std::nullopt);
    const auto output = released->terminalView()->onOutput();
    const auto end = released->terminalView()->onTermination();
    delete released;
    output("Hallo");
    end(0);
}

void AgentTerminalSessionTest::savedPermissionsFollowTheLaunch_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<AgentLaunchMode>("mode");
    QTest::addColumn<bool>("saved");
    // The only row that expects true: both the agent and the mode count. Codex in another mode, or
    // another agent resuming, does not use saved permissions.
    QTest::newRow("codex resume") << ProjectAgent::Codex << AgentLaunchMode::ResumeLatest << true;
    QTest::newRow("codex new") << ProjectAgent::Codex << AgentLaunchMode::NewConversation << false;
    QTest::newRow("codex attach") << ProjectAgent::Codex << AgentLaunchMode::Attach << false;
    QTest::newRow("claude resume") << ProjectAgent::Claude << AgentLaunchMode::ResumeLatest << false;
}

void AgentTerminalSessionTest::savedPermissionsFollowTheLaunch()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(AgentLaunchMode, mode);
    QFETCH(bool, saved);
    AgentTerminalSession session(1);
    // A launch of Codex resuming its latest conversation first, then the row's launch.
    session.setSelectedAgent(ProjectAgent::Codex);
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::ResumeLatest, std::nullopt);
    // The first launch must give true, or the rows expecting false would also pass if the second
    // launch left the value alone.
    QVERIFY(session.usesSavedPermissions());
    session.setSelectedAgent(agent);
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), mode, std::nullopt);
    QCOMPARE(session.usesSavedPermissions(), saved);
}

void AgentTerminalSessionTest::conversationIDsOfOtherFormsAreDropped_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("kept");
    QTest::newRow("lower case") << sessionConversation << true;
    // An upper-case id is kept exactly as given, not changed to lower case, since the test
    // compares with the row's own text.
    QTest::newRow("upper case") << sessionConversation.toUpper() << true;
    QTest::newRow("option") << "--permission-mode=auto" << false;
    QTest::newRow("empty") << "" << false;
    // In a regular expression, $ also matches before a final line feed, so a check anchored that
    // way would let this id through.
    QTest::newRow("trailing line feed") << sessionConversation + "\n" << false;
    QTest::newRow("no dashes") << QString(sessionConversation).remove(u'-') << false;
}

void AgentTerminalSessionTest::conversationIDsOfOtherFormsAreDropped()
{
    QFETCH(QString, id);
    QFETCH(bool, kept);
    AgentTerminalSession session(1);
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::ResumeLatest, id);
    const std::optional<QString> expected = kept ? std::optional(id) : std::nullopt;
    QCOMPARE(session.conversationID(), expected);
    QCOMPARE(session.terminalView()->configuration().conversationID, expected);
    // A dropped id does not stop the launch: the session starts without a conversation id.
    QCOMPARE(session.state(), AgentTerminalState::starting(ProjectAgent::Claude));
}

void AgentTerminalSessionTest::stateHandlerRunsOnEveryAssignment()
{
    AgentTerminalSession session(1);
    QList<AgentTerminalState> handled;
    std::optional<QString> conversationSeen;
    session.setOnStateChange([&](const AgentTerminalState &state) {
        handled.append(state);
        conversationSeen = session.conversationID();
    });
    QSignalSpy changed(&session, &AgentTerminalSession::stateChanged);
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation, sessionConversation);
    QCOMPARE(conversationSeen, std::optional(sessionConversation)); // set before the state
    session.launch(test::agentProject(QStringLiteral("/tmp/Demo")), AgentLaunchMode::NewConversation, sessionConversation);
    session.stop();
    session.stop();
    // Two launches and two stops give four handler calls, but only idle to starting and starting
    // to idle change the state. The second launch and the second stop assign an equal state, so
    // the signal comes twice.
    QCOMPARE(handled.size(), 4);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(handled.constLast(), AgentTerminalState::idle());
}

void AgentTerminalSessionTest::contextFigures_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<std::optional<int>>("expected");
    // Typed, because a row's value must have exactly the type of its column and std::nullopt has
    // its own.
    const std::optional<int> none;
    QTest::newRow("used") << QByteArrayList{"Context: 35% used"} << std::optional(65);
    QTest::newRow("left") << QByteArrayList{"Context: 35% used", "12% context left"} << std::optional(12);
    QTest::newRow("left wins over a later used")
        << QByteArrayList{"Context: 35% used", "12% context left", "80% used"} << std::optional(12);
    // The filler alone is as long as the window, so the remaining figure lies outside it and the
    // used one counts: 100 - 80 = 20.
    QTest::newRow("left pushed out of the window")
        << QByteArrayList{"12% context left", QByteArray(24576, 'x'), "80% used"} << std::optional(20);
    QTest::newRow("last of several") << QByteArrayList{"90% left … 60% left"} << std::optional(60);
    QTest::newRow("more than all used") << QByteArrayList{"150% used"} << std::optional(0);
    QTest::newRow("more than all left") << QByteArrayList{"250% left"} << std::optional(100);
    QTest::newRow("until auto-compact") << QByteArrayList{"5.5% until auto-compact"} << std::optional(5);
    QTest::newRow("fraction cut, not rounded") << QByteArrayList{"72.9% left"} << std::optional(72);
    QTest::newRow("case and blanks") << QByteArrayList{"40 % Remaining"} << std::optional(40);
    QTest::newRow("inside escape sequences")
        << QByteArrayList{"\x1b[1m33%\x1b[0m \x1b[2mcontext left\x1b[0m"} << std::optional(33);
    // The 99 belongs to the title sequence, which goes up to the bell. Only "17% used" is left to
    // read, giving 83.
    QTest::newRow("title sequence removed") << QByteArrayList{"\x1b]0;99% left\x07 17% used"} << std::optional(83);
    // The figure is read from the collected transcript, not from the chunk: "4" and "2% left" join
    // to 42.
    QTest::newRow("split, percent in the second chunk") << QByteArrayList{"Context: 4", "2% left"} << std::optional(42);
    // The joined text would read as 3, but the search runs only when a chunk brings a percent
    // sign, and the second one has none.
    QTest::newRow("split, no percent in the second chunk") << QByteArrayList{"3% context", " left"} << none;
    QTest::newRow("no figure") << QByteArrayList{"100% fertig"} << none;
    QTest::newRow("figure kept without a new one")
        << QByteArrayList{"30% left", "Fortschritt 50%"} << std::optional(30);
    QTest::newRow("invalid UTF-8") << QByteArrayList{"\xff\xfe 44% left \xc3"} << std::optional(44);
    // Digits and word characters in the Unicode sense: a remaining figure in other digits
    // is the last one found and reads as no number, so the used figure counts.
    QTest::newRow("other digits") << QByteArrayList{"10% left \xd9\xa3\xd9\xa5% left 5% used"} << std::optional(95);
}

void AgentTerminalSessionTest::contextFigures()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(std::optional<int>, expected);
    AgentTerminalSession session(1);
    QSignalSpy changed(&session, &AgentTerminalSession::contextRemainingPercentChanged);
    for (const QByteArray &chunk : chunks)
        session.handleOutput(chunk);
    QCOMPARE(session.contextRemainingPercent(), expected);
    if (!expected)
        return;
    // Taken after all chunks, since several of them may each have changed the figure. Only the
    // repeated update is measured.
    const qsizetype changes = changed.count();
    session.updateContextRemainingPercent(); // the same figure again: no notification
    QCOMPARE(changed.count(), changes);
}

void AgentTerminalSessionTest::readingsAgreeWithTheExpressions()
{
    // The fixed seed makes the same 5000 outputs on each run, so a failure can be repeated. The
    // message shows the output percent-encoded because it holds control and invalid bytes.
    QRandomGenerator random(4711);
    for (int round = 0; round < 5000; ++round) {
        const QByteArray output = randomOutput(random);
        AgentTerminalSession session(1);
        session.handleOutput(output);
        // Both expressions need a percent sign, so output without one has no figure and the search
        // is skipped.
        const auto expected = output.contains('%') ? referenceFigure(output) : std::nullopt;
        QVERIFY2(session.contextRemainingPercent() == expected, output.toPercentEncoding().constData());
        // A maximum of 1000 is more than the output can hold, so the whole readable text is
        // compared. Shortening is covered by the rows of readableTail.
        QVERIFY2(session.readableTranscriptTail(1000) == referenceTail(output), output.toPercentEncoding().constData());
    }
}

void AgentTerminalSessionTest::transcriptKeepsTheNewestBytes()
{
    AgentTerminalSession session(1);
    QByteArray all;
    for (int i = 0; i < 7; ++i) {
        // A letter of its own for each chunk shows which end was cut: of 70000 bytes the oldest
        // 4464 go, all of them "a", and 5536 "a" remain at the front.
        const QByteArray chunk(10000, char('a' + i));
        all += chunk;
        session.handleOutput(chunk);
    }
    QCOMPARE(all.size(), 70000);
    QCOMPARE(session.transcript().size(), AgentTerminalSession::transcriptCapacity);
    QCOMPARE(session.transcript(), all.right(65536));
}

void AgentTerminalSessionTest::readableTail_data()
{
    QTest::addColumn<QByteArray>("transcript");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("expected");
    // Without the escape sequences and the carriage return this is "Hello", a line feed, two
    // blanks, "world", a tab and "!". Each run of blanks becomes one, so the last three characters
    // are "d !".
    const QByteArray hello = "\x1b[1mHello\x1b[0m\r\n  world\t!";
    QTest::newRow("one line") << hello << 100 << "Hello world !";
    QTest::newRow("last three") << hello << 3 << "d !";
    QTest::newRow("none wanted") << hello << 0 << "";
    QTest::newRow("empty") << QByteArray() << 10 << "";
    QTest::newRow("carriage return joins") << QByteArray("Lade\rFertig") << 100 << "LadeFertig";
    QTest::newRow("title and bell") << QByteArray("\x1b]0;Titel\x07Text\x07!") << 100 << "Text!";
    // The maximum counts characters as a reader sees them, not UTF-16 units: one character here is
    // the letter with its accent, two units long. The emoji in the next row also takes two units.
    QTest::newRow("combining mark kept whole") << QByteArray("Cafe\xcc\x81") << 1 << "e\u0301";
    QTest::newRow("emoji kept whole") << QByteArray("ok \xf0\x9f\x91\x8d") << 1 << "\U0001F44D";
    QTest::newRow("other blanks") << QByteArray("a\xc2\xa0\xc2\x85\xe2\x80\xa8z") << 10 << "a z";
}

void AgentTerminalSessionTest::readableTail()
{
    QFETCH(QByteArray, transcript);
    QFETCH(int, maximum);
    QFETCH(QString, expected);
    AgentTerminalSession session(1);
    session.handleOutput(transcript);
    QCOMPARE(session.readableTranscriptTail(maximum), expected);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it for the program to link.
QTEST_MAIN(AgentTerminalSessionTest)
#include "tst_agentterminalsession.moc"
