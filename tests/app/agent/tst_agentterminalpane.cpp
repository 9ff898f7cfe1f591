// The agent pane: its content per session, the launch dialog and what each of its
// choices starts, the conversation picker's pick, the clear confirmation, and the
// resolution of "Letzte Unterhaltung fortsetzen" for Claude Code, also after the pane is
// gone. Conversation listings are injected; the tests that show a terminal run the stub
// agents.
#include "app/agent/AgentContextBar.h"
#include "app/agent/AgentLaunchCommand.h"
#include "app/agent/AgentTerminalHost.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/kit/SurfaceWidget.h"
#include "tests/app/agent/AgentPaneRig.h"
#include "tests/app/agent/AgentTesting.h"
#include "tests/support/AgentStubs.h"
#include "tests/support/Gallery.h"
#include "tests/support/MetaTypes.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace tsn;
using namespace tsn::test;

namespace {

using test::stubTimeout;
// Fixed ids make it plain in a comparison which conversation was taken; they differ in every digit
// group.
const QString stored = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString older = QStringLiteral("22222222-2222-4222-8222-222222222222");

// The live flag is what later decides between attaching and resuming. The time is taken at each
// call, so two conversations made in a row are practically of the same age, and their place in the
// listing has to tell them apart.
AgentConversation conversation(const QString &id, bool live)
{
    return {id, QStringLiteral("Screenshots"), QDateTime::currentDateTimeUtc(), live, std::nullopt};
}

AgentConversationListing listingOf(const QList<AgentConversation> &conversations)
{
    // Fills in the conversations and leaves the listing's other members at their defaults.
    AgentConversationListing listing;
    listing.conversations = conversations;
    return listing;
}

} // namespace

// Needed for the "agent" columns below: QTest stores and fetches table cells by metatype.
Q_DECLARE_METATYPE(tsn::ProjectAgent)

class AgentTerminalPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this slot once before the tests, and init() before each test function and again
    // before each data row.
    void initTestCase();
    void init();
    void sessionWithoutViewShowsTheIntroduction();
    void projectCardShowsThePlainPath();
    void projectNameShowsAsPlainText();
    void launchDialogOffersChoicesPerAgent_data();
    void launchDialogOffersChoicesPerAgent();
    void newConversationAddsOrRestarts();
    void codexResumeFromTheMenuAddsASessionWithoutID();
    void startButtonRestartsTheSelectedSessionWithItsAgent();
    void pickedConversationIsResumedOrAttached_data();
    void pickedConversationIsResumedOrAttached();
    void pickedCodexConversationIsResumedByItsID();
    void pickerClosedWithoutPickStartsNothing();
    void clearStartsANewConversation_data();
    void clearStartsANewConversation();
    void clearOfAClosedSessionDoesNothing();
    void resumeLatestTakesTheNewestConversation_data();
    void resumeLatestTakesTheNewestConversation();
    void resumeLatestWithoutConversationsLaunches();
    void resumeLatestOutlivesThePaneAndTheSession();
    void unchangedSettingsNotifyNothing();
    void startShowsTheAgentInThePane();
    void pickedConversationNeverEndsARunningSession();

private:
    // Made in initTestCase() and kept for the whole run, so the tests share one set of stubs;
    // init() sets it up afresh in between.
    std::unique_ptr<test::AgentStubs> m_stubs;
};

void AgentTerminalPaneTest::initTestCase()
{
    m_stubs = std::make_unique<test::AgentStubs>();
    // A failure here makes QtTest leave out the test functions, so none of them runs without its
    // stubs.
    QVERIFY(m_stubs->isValid());
}

void AgentTerminalPaneTest::init()
{
    // Variables set with qputenv last for the whole process. Without a reset, an option chosen by
    // one test would still be in force for the next one.
    test::AgentStubs::clearOptions();
    m_stubs->withStubs();
}

void AgentTerminalPaneTest::sessionWithoutViewShowsTheIntroduction()
{
    // The rig begins with one selected session that has not been launched, hence no terminal host
    // and the introduction in its place.
    PaneRig rig;
    QVERIFY(!rig.pane->terminalHost());
    // isHidden() instead of isVisible(): the pane is not shown yet, so isVisible() would be false
    // for its children whatever the pane had decided about them.
    QVERIFY(!rig.pane->introCard()->isHidden());
    QVERIFY(rig.pane->contextRow()->isHidden());
    rig.pane->resize(900, 700);
    rig.pane->show();
    // Positions and widths mean something only after the layout has run, so the comparison of the
    // cards waits for the window.
    QVERIFY(QTest::qWaitForWindowExposed(rig.pane));
    // Claude Code left, Codex right, sharing the row, each with its provider.
    QWidget *claude = rig.pane->findChild<QWidget *>(QStringLiteral("agentCard-claude"));
    QWidget *codex = rig.pane->findChild<QWidget *>(QStringLiteral("agentCard-codex"));
    QVERIFY(claude && codex);
    QVERIFY(claude->x() < codex->x());
    QCOMPARE(claude->width(), codex->width());
    QCOMPARE(claude->findChild<QPushButton *>()->text(), QStringLiteral("Mit Claude Code starten"));
    QCOMPARE(codex->findChild<QPushButton *>()->text(), QStringLiteral("Mit Codex starten"));
    // Collects the texts of all labels in a card, so the checks do not depend on which label
    // carries the provider line.
    const auto texts = [](QWidget *card) {
        QStringList all;
        for (const QLabel *label : card->findChildren<QLabel *>())
            all.append(label->text());
        return all;
    };
    QVERIFY(texts(claude).contains(QStringLiteral("Anmeldung und Abrechnung direkt über Anthropic.")));
    QVERIFY(texts(codex).contains(QStringLiteral("Anmeldung und Abrechnung direkt über OpenAI.")));

    // A launch puts the session's own view in the pane, with the context row; a stop
    // takes it out again, alive until the session lets it go, and the card returns.
    AgentTerminalSession *session = rig.selected();
    // Launches the session directly, without the dialog. The pane has to follow the session by
    // itself, and does so at once: the checks below run without waiting for events.
    session->launch(rig.project, AgentLaunchMode::NewConversation, std::nullopt);
    QVERIFY(rig.pane->terminalHost());
    // The host shows the session's own view, not a copy. Its parent becomes the host, while the
    // session still decides how long it lives.
    QCOMPARE(rig.pane->terminalHost()->terminalView(), session->terminalView());
    QCOMPARE(session->terminalView()->parentWidget(), rig.pane->terminalHost());
    QVERIFY(rig.pane->terminalHost()->height() >= AgentTerminalHost::minimumTerminalHeight);
    QVERIFY(rig.pane->introCard()->isHidden());
    QVERIFY(!rig.pane->contextRow()->isHidden());
    // A guarded pointer, because the view is about to be deleted and the last check asks whether
    // it has gone.
    QPointer<AgentTerminalNSView> view = session->terminalView();
    // The pane lets go of the view at once, but the deletion comes later through the event loop.
    // This is why the checks that follow are immediate and the one on the view waits.
    session->stop();
    QVERIFY(!rig.pane->terminalHost());
    QVERIFY(!rig.pane->introCard()->isHidden());
    QVERIFY(rig.pane->contextRow()->isHidden());
    QTRY_VERIFY(!view); // deleted by the session, not by the pane
}

void AgentTerminalPaneTest::projectCardShowsThePlainPath()
{
    // The space, the umlaut and the "%20" show whether the path went through a URL: that would
    // encode the first two or turn the third into a space.
    PaneRig rig(QStringLiteral("/tmp/Mein Projekt/Äpfel %20"));
    auto *path = rig.pane->projectCard()->findChild<QLabel *>(QStringLiteral("projectPath"));
    QCOMPARE(path->text(), QStringLiteral("/tmp/Mein Projekt/Äpfel %20"));
    // Plain text keeps a path with markup characters readable as it is, and the selection flag
    // lets the user copy it.
    QCOMPARE(path->textFormat(), Qt::PlainText);
    QVERIFY(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(rig.pane->projectCard()->findChild<QLabel *>(QStringLiteral("projectTitle"))->text(),
             QStringLiteral("Projektkontext: Atlas"));
    auto *hint = rig.pane->projectCard()->findChild<QLabel *>(QStringLiteral("projectHint"));
    // Unlike the path, the hint is marked up: its command stands in a code tag, and no backtick
    // may be left in the text.
    QVERIFY(hint->text().contains(QStringLiteral("<code>tessarin specs</code>")));
    QVERIFY(!hint->text().contains(u'`'));

    // The project's new state shows; another project brings its own sessions.
    XcodeProject renamed = rig.project;
    renamed.name = QStringLiteral("Atlas 2");
    // The same workspace with a changed project value: the title must be drawn anew although the
    // sessions stay the same.
    rig.pane->setProject(renamed, rig.workspace);
    QCOMPARE(rig.pane->projectCard()->findChild<QLabel *>(QStringLiteral("projectTitle"))->text(),
             QStringLiteral("Projektkontext: Atlas 2"));
    // Declared after the rig and therefore destroyed before it. The pane would be left pointing at
    // a dead workspace unless it is given the first one back.
    AgentTerminalWorkspace other(QStringLiteral("/tmp/Other"));
    // A question is open when the project changes. Answered afterwards, it would start an agent
    // for the wrong project, so the switch has to drop both request and dialog.
    rig.pane->setPendingLaunch(request(ProjectAgent::Codex, std::nullopt));
    rig.pane->setProject(test::agentProject(QStringLiteral("/tmp/Other")), other);
    QCOMPARE(rig.pane->workspace(), &other);
    QVERIFY(!rig.pane->launchDialog()); // the old project's question is gone
    QVERIFY(!rig.pane->pendingLaunch());
    rig.pane->setProject(rig.project, rig.workspace); // before `other` goes
}

void AgentTerminalPaneTest::projectNameShowsAsPlainText()
{
    // The name comes from the project file: markup in it is text, in the card and in the
    // launch dialog.
    PaneRig rig;
    XcodeProject marked = rig.project;
    // As rich text this name would show in huge letters and refer to an image; as plain text the
    // tags themselves are visible.
    marked.name = QStringLiteral("<b style=\"font-size:40px\">Atlas</b><img src=\"/tmp/x.png\">");
    rig.pane->setProject(marked, rig.workspace);
    auto *title = rig.pane->projectCard()->findChild<QLabel *>(QStringLiteral("projectTitle"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    // The name must come through unchanged, with neither tags removed nor characters escaped.
    QCOMPARE(title->text(), QStringLiteral("Projektkontext: ") + marked.name);

    rig.pane->setPendingLaunch(request(ProjectAgent::Codex, std::nullopt));
    QMessageBox *dialog = rig.pane->launchDialog();
    QVERIFY(dialog);
    QStringList messages;
    // QMessageBox does not hand out its labels, so the search goes through its children and picks
    // those that contain the name.
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().contains(marked.name))
            continue;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        messages.append(label->text());
    }
    // A list with one entry also proves that the name turns up in a single label, and that this
    // label shows the complete message.
    QCOMPARE(messages, QStringList{AgentTerminalPane::launchDialogMessage(marked.name, ProjectAgent::Codex)});
}

void AgentTerminalPaneTest::launchDialogOffersChoicesPerAgent_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("message");
    // The placeholder takes the agent's display name; Atlas is the name of the rig's project.
    const QString first = QStringLiteral("Möchtest du für Atlas neu beginnen, die zuletzt gespeicherte %1-Unterhaltung "
                                         "fortsetzen, oder eine bestimmte wählen?");
    QTest::newRow("claude") << ProjectAgent::Claude
                            << QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Letzte Unterhaltung fortsetzen"),
                                           QStringLiteral("Neue Unterhaltung"), QStringLiteral("Unterhaltung wählen…")}
                            << first.arg(QStringLiteral("Claude Code"));
    // Codex offers the same buttons but adds a paragraph: a resumed conversation brings its saved
    // permissions, which usesSavedPermissions() reports in the resume tests.
    QTest::newRow("codex") << ProjectAgent::Codex
                           << QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Letzte Unterhaltung fortsetzen"),
                                          QStringLiteral("Neue Unterhaltung"), QStringLiteral("Unterhaltung wählen…")}
                           << first.arg(QStringLiteral("Codex"))
            + QStringLiteral("\n\nBeim Fortsetzen übernimmt Codex die gespeicherten Berechtigungen der Unterhaltung.");
}

void AgentTerminalPaneTest::launchDialogOffersChoicesPerAgent()
{
    QFETCH(ProjectAgent, agent);
    QFETCH(QStringList, buttons);
    QFETCH(QString, message);
    PaneRig rig;
    // Setting the request is enough to open the dialog; there is no separate call to show it.
    rig.pane->setPendingLaunch(request(agent, std::nullopt));
    QMessageBox *dialog = rig.pane->launchDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->text(), QStringLiteral("Unterhaltung mit ") + displayName(agent) + QStringLiteral(" starten"));
    QCOMPARE(dialog->informativeText(), message);
    QCOMPARE(buttonTexts(dialog), buttons);
    test::shoot(dialog, QStringLiteral("agent-launch-dialog-") + rawValue(agent));
    // Without an agent the title falls back to the word "Agent". The function is static, so this
    // does not depend on the row.
    QCOMPARE(AgentTerminalPane::launchDialogTitle(std::nullopt), QStringLiteral("Unterhaltung mit Agent starten"));

    // Cancelling starts nothing and drops the request.
    press(dialog, QStringLiteral("Abbrechen"));
    QVERIFY(!rig.pane->pendingLaunch());
    QVERIFY(!rig.pane->launchDialog());
    QCOMPARE(rig.workspace.sessions().size(), 1);
    // Still idle: the request alone has not touched the selected session.
    QCOMPARE(rig.selected()->state(), AgentTerminalState::idle());
}

void AgentTerminalPaneTest::newConversationAddsOrRestarts()
{
    PaneRig rig;
    AgentTerminalSession *first = rig.selected();

    // From the new-session menu: a new session with the next ordinal, selected, started.
    rig.choose(request(ProjectAgent::Codex, std::nullopt, AgentWorkflow::Metadata, true),
               QStringLiteral("Neue Unterhaltung"));
    QCOMPARE(rig.workspace.sessions().size(), 2);
    AgentTerminalSession *added = rig.workspace.sessions().last();
    QCOMPARE(added->ordinal(), 2);
    QCOMPARE(rig.selected(), added);
    // The pane is not shown in this test, so no agent gets to run and starting is the state to
    // expect.
    QCOMPARE(added->state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QCOMPARE(added->selectedWorkflow(), AgentWorkflow::Metadata);
    QVERIFY(added->automaticApprovals());
    QCOMPARE(rig.configuration(added).launchMode, AgentLaunchMode::NewConversation);

    // From "Neu starten": the named session restarts in place with a new Claude Code id.
    rig.choose(request(ProjectAgent::Claude, first->id()), QStringLiteral("Neue Unterhaltung"));
    QCOMPARE(rig.workspace.sessions().size(), 2);
    QCOMPARE(first->state(), AgentTerminalState::starting(ProjectAgent::Claude));
    // The configuration carries the id that was just recorded. One record in total also shows that
    // the Codex launch before it recorded nothing.
    QCOMPARE(rig.configuration(first).conversationID, rig.lastClaude);
    QCOMPARE(rig.recorded.size(), 1);

    // A request for a session closed meanwhile adds a new one.
    rig.workspace.selectSession(first->id());
    // Copied before the close, so that nothing has to read the session afterwards.
    const QUuid closed = first->id();
    rig.workspace.closeSelectedSession();
    rig.choose(request(ProjectAgent::Claude, closed), QStringLiteral("Neue Unterhaltung"));
    QCOMPARE(rig.workspace.sessions().size(), 2);
    // Session 1 is closed and 2 remains, yet the new one becomes 3: the number that fell free is
    // not given out again.
    QCOMPARE(rig.selected()->ordinal(), 3);
}

void AgentTerminalPaneTest::codexResumeFromTheMenuAddsASessionWithoutID()
{
    PaneRig rig;
    rig.lastClaude = stored; // a Claude Code id is no Codex conversation
    rig.choose(request(ProjectAgent::Codex, std::nullopt), QStringLiteral("Letzte Unterhaltung fortsetzen"));
    QVERIFY(rig.loads.isEmpty()); // Codex resumes without a listing
    QCOMPARE(rig.workspace.sessions().size(), 2);
    AgentTerminalSession *added = rig.selected();
    QCOMPARE(added->ordinal(), 2);
    // The mode says to resume and the missing id leaves the choice open, so the remembered Claude
    // Code id must not slip in here.
    QCOMPARE(rig.configuration(added).launchMode, AgentLaunchMode::ResumeLatest);
    QCOMPARE(rig.configuration(added).conversationID, std::nullopt);
    QVERIFY(added->usesSavedPermissions());
}

void AgentTerminalPaneTest::startButtonRestartsTheSelectedSessionWithItsAgent()
{
    PaneRig rig;
    AgentTerminalSession *session = rig.selected();
    // Both choices are set on the session beforehand, so the request can have them only by copying
    // them from there.
    session->setSelectedWorkflow(AgentWorkflow::Project);
    session->setAutomaticApprovals(true);
    // The click merely asks. It fills in the pending request and opens the dialog, and the session
    // starts once a button there is pressed.
    rig.pane->findChild<QPushButton *>(QStringLiteral("start-codex"))->click();
    QCOMPARE(rig.pane->pendingLaunch()->agent, ProjectAgent::Codex);
    QCOMPARE(rig.pane->pendingLaunch()->workflow, AgentWorkflow::Project);
    QVERIFY(rig.pane->pendingLaunch()->automaticApprovals);
    // The request names the session, which is why the answer restarts it in place and the count
    // stays at 1.
    QCOMPARE(rig.pane->pendingLaunch()->sessionID, session->id());
    QCOMPARE(rig.pane->launchDialog()->text(), QStringLiteral("Unterhaltung mit Codex starten"));
    press(rig.pane->launchDialog(), QStringLiteral("Neue Unterhaltung"));
    QCOMPARE(rig.workspace.sessions().size(), 1);
    QCOMPARE(session->selectedAgent(), ProjectAgent::Codex);
    QCOMPARE(session->state(), AgentTerminalState::starting(ProjectAgent::Codex));
    QCOMPARE(rig.configuration(session).workflow, AgentWorkflow::Project);
    QVERIFY(rig.configuration(session).automaticApprovals);
}

void AgentTerminalPaneTest::pickedConversationIsResumedOrAttached_data()
{
    // Two independent questions, hence four rows: the live flag decides the launch mode, and the
    // way into the dialog decides which session is used.
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<AgentLaunchMode>("mode");
    QTest::newRow("stored") << false << false << AgentLaunchMode::ResumeLatest;
    QTest::newRow("live") << true << false << AgentLaunchMode::Attach;
    QTest::newRow("stored, from the menu") << false << true << AgentLaunchMode::ResumeLatest;
    QTest::newRow("live, from the menu") << true << true << AgentLaunchMode::Attach;
}

void AgentTerminalPaneTest::pickedConversationIsResumedOrAttached()
{
    QFETCH(bool, live);
    QFETCH(bool, fromMenu);
    QFETCH(AgentLaunchMode, mode);
    PaneRig rig;
    // Leaves two Codex sessions with the second selected. A pick for the first must therefore
    // change its agent and the selection, and both can be seen below.
    AgentTerminalSession *first = rig.addCodexAfterCodex();
    AgentTerminalSession *second = rig.selected();
    QVERIFY(second != first);
    // Remembers the view of the session that must stay untouched. Were it deleted, the pointer
    // would turn null and no longer match.
    QPointer<AgentTerminalNSView> secondView = second->terminalView();

    // "Unterhaltung wählen…" of the first session's start button, or of the new-session
    // menu, opens the picker.
    const std::optional<QUuid> named = fromMenu ? std::nullopt : std::optional(first->id());
    rig.choose(request(ProjectAgent::Claude, named, AgentWorkflow::Metadata, true),
               QStringLiteral("Unterhaltung wählen…"));
    QVERIFY(rig.pane->conversationPicker());
    // The picker reports just a conversation. The session, workflow and approvals asked for
    // earlier wait here until the pick.
    QCOMPARE(rig.pane->pickerRequest()->sessionID, named);
    QTRY_COMPARE(rig.loads.size(), 1); // once the sheet shows
    rig.finishLoad(listingOf({conversation(stored, live)}));
    // The listing reaches the picker through the event loop, so it is not there right after the
    // load finishes.
    QTRY_VERIFY(rig.pane->conversationPicker()->listing());
    // Calls the pane directly instead of clicking a row; the last test of this class takes the way
    // through the row's button.
    rig.pane->resumePickedConversation(conversation(stored, live));

    // From the menu the conversation gets a session of its own; the selected Codex
    // session goes on untouched.
    AgentTerminalSession *target = fromMenu ? rig.workspace.sessions().last() : first;
    // The pick uses up the request, so a later pick cannot start with these choices again.
    QVERIFY(!rig.pane->pickerRequest());
    QCOMPARE(rig.workspace.sessions().size(), fromMenu ? 3 : 2);
    QCOMPARE(rig.selected(), target);
    // Sessions 1 and 2 exist already, so one added from the menu is number 3, while a named first
    // session keeps number 1.
    QCOMPARE(target->ordinal(), fromMenu ? 3 : 1);
    QCOMPARE(target->selectedAgent(), ProjectAgent::Claude);
    QCOMPARE(target->selectedWorkflow(), AgentWorkflow::Metadata);
    // Approvals and workflow come from the request made before the picker opened, not from the
    // conversation.
    QVERIFY(target->automaticApprovals());
    QCOMPARE(rig.configuration(target).launchMode, mode);
    QCOMPARE(rig.configuration(target).conversationID, stored);
    // Recorded once, for attaching as well as for resuming, so that the project remembers it as
    // its last conversation.
    QCOMPARE(rig.recorded, QList<QString>{stored});
    QCOMPARE(second->selectedAgent(), ProjectAgent::Codex);
    QCOMPARE(second->terminalView(), secondView.data());
    QCOMPARE(second->state(), AgentTerminalState::starting(ProjectAgent::Codex));
}

void AgentTerminalPaneTest::pickedCodexConversationIsResumedByItsID()
{
    PaneRig rig;
    AgentTerminalSession *first = rig.selected();
    // The session is set to Codex but not launched, so the pick has to start it in place without
    // adding another.
    first->setSelectedAgent(ProjectAgent::Codex);
    rig.choose(request(ProjectAgent::Codex, first->id(), AgentWorkflow::Project, true),
               QStringLiteral("Unterhaltung wählen…"));
    QVERIFY(rig.pane->conversationPicker());
    QTRY_COMPARE(rig.loadAgents, QList<ProjectAgent>{ProjectAgent::Codex}); // Codex's own conversations
    rig.finishLoad(listingOf({conversation(stored, false)}));
    QTRY_VERIFY(rig.pane->conversationPicker()->listing());
    rig.pane->resumePickedConversation(conversation(stored, false));

    QCOMPARE(rig.workspace.sessions().size(), 1);
    QCOMPARE(first->state(), AgentTerminalState::starting(ProjectAgent::Codex));
    // A definite conversation uses the same mode as "the latest"; it is the id next to it that
    // narrows the choice.
    QCOMPARE(rig.configuration(first).launchMode, AgentLaunchMode::ResumeLatest);
    QCOMPARE(rig.configuration(first).conversationID, stored);
    QVERIFY(first->usesSavedPermissions());
    QVERIFY(rig.recorded.isEmpty()); // no Claude Code conversation
    // Builds the command line from the configuration without running it. The last two arguments
    // are compared, so options may stand in front of them without disturbing the check.
    const QStringList arguments = AgentLaunchCommand(rig.configuration(first)).cliArguments();
    QCOMPARE(arguments.mid(arguments.size() - 2), (QStringList{QStringLiteral("resume"), stored}));
}

void AgentTerminalPaneTest::pickerClosedWithoutPickStartsNothing()
{
    PaneRig rig;
    rig.choose(request(ProjectAgent::Claude, rig.selected()->id()), QStringLiteral("Unterhaltung wählen…"));
    QPointer<AgentConversationPickerSheet> picker = rig.pane->conversationPicker();
    QVERIFY(picker);
    // Closes the sheet as Escape would. Its deletion follows through the event loop, hence the
    // guarded pointer and the waiting check.
    picker->reject();
    QTRY_VERIFY(!picker);
    QCOMPARE(rig.selected()->state(), AgentTerminalState::idle());
    QCOMPARE(rig.workspace.sessions().size(), 1);
    QVERIFY(rig.recorded.isEmpty());
    // The request stays until the next "Unterhaltung wählen…" replaces it.
    QVERIFY(rig.pane->pickerRequest());
}

void AgentTerminalPaneTest::clearStartsANewConversation_data()
{
    QTest::addColumn<ProjectAgent>("agent");
    QTest::newRow("claude") << ProjectAgent::Claude;
    QTest::newRow("codex") << ProjectAgent::Codex;
}

void AgentTerminalPaneTest::clearStartsANewConversation()
{
    QFETCH(ProjectAgent, agent);
    PaneRig rig;
    AgentTerminalSession *session = rig.selected();
    session->setSelectedAgent(agent);
    session->setSelectedWorkflow(AgentWorkflow::Metadata);
    // Gives the session a conversation to clear. Launched directly with a known id, it records
    // nothing, so the list of records below holds just what clearing adds.
    session->launch(rig.project, AgentLaunchMode::ResumeLatest, stored);
    QPointer<AgentTerminalNSView> before = session->terminalView();

    // Cancelling keeps the conversation.
    rig.pane->setPendingClearSessionID(session->id());
    QMessageBox *alert = rig.pane->clearConfirmation();
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("Unterhaltung leeren?"));
    QCOMPARE(alert->informativeText(), AgentTerminalPane::clearConfirmationMessage());
    QCOMPARE(buttonTexts(alert), (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Clear")}));
    press(alert, QStringLiteral("Abbrechen"));
    QVERIFY(!rig.pane->pendingClearSessionID());
    // The same view object as before means that the terminal was not restarted.
    QCOMPARE(session->terminalView(), before.data());

    rig.pane->setPendingClearSessionID(session->id());
    press(rig.pane->clearConfirmation(), QStringLiteral("Clear"));
    QVERIFY(!rig.pane->pendingClearSessionID());
    // Clearing replaces the terminal instead of emptying it: the session gets a new view with a
    // new launch configuration.
    QVERIFY(session->terminalView() != before.data());
    const AgentLaunchConfiguration &configuration = rig.configuration(session);
    QCOMPARE(configuration.launchMode, AgentLaunchMode::NewConversation);
    // Agent and workflow carry over from the session; what changes is the launch mode and the
    // conversation.
    QCOMPARE(configuration.agent, agent);
    QCOMPARE(configuration.workflow, AgentWorkflow::Metadata);
    // Codex is started without an id, so there is nothing to record. Claude Code gets a fresh id
    // with the launch, which must differ from the cleared one and be recorded.
    if (agent == ProjectAgent::Codex) {
        QCOMPARE(configuration.conversationID, std::nullopt);
        QVERIFY(rig.recorded.isEmpty());
    } else {
        QVERIFY(configuration.conversationID && *configuration.conversationID != stored);
        QCOMPARE(rig.recorded, QList<QString>{*configuration.conversationID});
    }
}

void AgentTerminalPaneTest::clearOfAClosedSessionDoesNothing()
{
    PaneRig rig;
    // The added session becomes the selected one. Closing it brings back the first, idle session,
    // which could then be hit by mistake.
    rig.workspace.addSession(ProjectAgent::Claude, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    AgentTerminalSession *session = rig.selected();
    rig.pane->setPendingClearSessionID(session->id());
    // The session closes while the question is still open, so its id no longer leads to a session
    // when the button is pressed.
    rig.workspace.closeSelectedSession();
    // Taken after the setup, so that whatever adding the session recorded does not count as an
    // effect of the press.
    const QList<QString> recorded = rig.recorded;
    press(rig.pane->clearConfirmation(), QStringLiteral("Clear"));
    QCOMPARE(rig.recorded, recorded);
    QCOMPARE(rig.workspace.sessions().size(), 1);
    // The clear must not fall through to the session that is selected now.
    QCOMPARE(rig.selected()->state(), AgentTerminalState::idle());
}

void AgentTerminalPaneTest::resumeLatestTakesTheNewestConversation_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<AgentLaunchMode>("mode");
    QTest::newRow("stored") << false << false << AgentLaunchMode::ResumeLatest;
    QTest::newRow("live") << true << false << AgentLaunchMode::Attach;
    QTest::newRow("stored, from the menu") << false << true << AgentLaunchMode::ResumeLatest;
}

void AgentTerminalPaneTest::resumeLatestTakesTheNewestConversation()
{
    QFETCH(bool, live);
    QFETCH(bool, fromMenu);
    QFETCH(AgentLaunchMode, mode);
    PaneRig rig;
    AgentTerminalSession *first = rig.addCodexAfterCodex();
    AgentTerminalSession *second = rig.selected();
    const std::optional<QUuid> named = fromMenu ? std::nullopt : std::optional(first->id());
    rig.choose(request(ProjectAgent::Claude, named, AgentWorkflow::Project, true),
               QStringLiteral("Letzte Unterhaltung fortsetzen"));
    // Nothing happens before the listing arrives.
    QCOMPARE(rig.loads.size(), 1);
    QCOMPARE(first->selectedAgent(), ProjectAgent::Codex);
    // Two conversations, the wanted one first. Its time is no later than the second one's, so the
    // first place in the listing is what counts as newest.
    rig.finishLoad(listingOf({conversation(stored, live), conversation(older, false)}));

    // From the menu: resumed in a session of its own, the selected one untouched.
    QTRY_COMPARE(rig.recorded, QList<QString>{stored});
    AgentTerminalSession *target = fromMenu ? rig.workspace.sessions().last() : first;
    QCOMPARE(target->selectedAgent(), ProjectAgent::Claude);
    QCOMPARE(rig.workspace.sessions().size(), fromMenu ? 3 : 2);
    // The second session is the selected one throughout the load, and must not be taken over just
    // because of that.
    QCOMPARE(second->selectedAgent(), ProjectAgent::Codex);
    QCOMPARE(rig.selected(), target);
    QCOMPARE(target->selectedWorkflow(), AgentWorkflow::Project);
    QVERIFY(target->automaticApprovals());
    QCOMPARE(rig.configuration(target).launchMode, mode);
    QCOMPARE(rig.configuration(target).conversationID, stored);
    QCOMPARE(rig.recorded, QList<QString>{stored});
}

void AgentTerminalPaneTest::resumeLatestWithoutConversationsLaunches()
{
    PaneRig rig;
    // The id that the project remembers, which is the fallback when the listing has nothing to
    // offer.
    rig.lastClaude = older;
    AgentTerminalSession *session = rig.selected();
    rig.choose(request(ProjectAgent::Claude, session->id()), QStringLiteral("Letzte Unterhaltung fortsetzen"));
    rig.finishLoad(listingOf({}));
    // The view appears with the launch, so waiting for it means waiting for the empty listing to
    // be dealt with.
    QTRY_VERIFY(session->terminalView());
    QCOMPARE(rig.configuration(session).launchMode, AgentLaunchMode::ResumeLatest);
    QCOMPARE(rig.configuration(session).conversationID, older); // the project's last one
    QCOMPARE(rig.workspace.sessions().size(), 1);
}

void AgentTerminalPaneTest::resumeLatestOutlivesThePaneAndTheSession()
{
    PaneRig rig;
    rig.workspace.addSession(ProjectAgent::Codex, AgentWorkflow::Screenshots, rig.project,
                             AgentLaunchMode::NewConversation, false);
    // The request names the second session, while the first has no terminal. After the close the
    // first is the obvious wrong target.
    AgentTerminalSession *requested = rig.selected();
    AgentTerminalSession *first = rig.workspace.sessions().first();
    rig.choose(request(ProjectAgent::Claude, requested->id()), QStringLiteral("Letzte Unterhaltung fortsetzen"));
    // While the listing loads, the session closes and the pane goes (a tab switch).
    rig.workspace.closeSelectedSession();
    QCOMPARE(rig.selected(), first);
    // The load is still under way. What comes after it may not rely on the pane, so the resume has
    // to reach the workspace without it.
    delete rig.pane;
    rig.finishLoad(listingOf({conversation(stored, false)}));
    // The conversation gets a session of its own; the one left is not taken over.
    QTRY_COMPARE(rig.workspace.sessions().size(), 2);
    AgentTerminalSession *added = rig.workspace.sessions().last();
    QCOMPARE(rig.selected(), added);
    QCOMPARE(added->selectedAgent(), ProjectAgent::Claude);
    QCOMPARE(added->terminalView()->configuration().conversationID, stored);
    QVERIFY(!first->terminalView());
}

void AgentTerminalPaneTest::unchangedSettingsNotifyNothing()
{
    PaneRig rig;
    AgentTerminalSession *session = rig.selected();
    // Set before the spies are attached, so this change is not counted. From here on the session
    // already has what the request below asks for.
    session->setSelectedWorkflow(AgentWorkflow::Metadata);
    // The spies watch this session alone; the one that the pick adds later has signals of its own.
    QSignalSpy agent(session, &AgentTerminalSession::selectedAgentChanged);
    QSignalSpy workflow(session, &AgentTerminalSession::selectedWorkflowChanged);
    QSignalSpy approvals(session, &AgentTerminalSession::automaticApprovalsChanged);
    // Goes past the dialog. Equal settings are not announced again, but the launch itself still
    // happens, as the state at the end shows.
    rig.pane->launch(request(ProjectAgent::Claude, session->id(), AgentWorkflow::Metadata, false),
                     AgentLaunchMode::NewConversation);
    rig.pane->resumePickedConversation(conversation(stored, false)); // no request: a session of its own
    QCOMPARE(rig.workspace.sessions().size(), 2);
    QCOMPARE(rig.selected()->selectedWorkflow(), AgentWorkflow::Metadata); // the selected one's choices
    QCOMPARE(agent.size(), 0);
    QCOMPARE(workflow.size(), 0);
    QCOMPARE(approvals.size(), 0);
    QCOMPARE(session->state(), AgentTerminalState::starting(ProjectAgent::Claude));
}

void AgentTerminalPaneTest::startShowsTheAgentInThePane()
{
    // Must be set before the launch, because a child process takes over the environment as it is
    // when it starts. A waiting agent also stays running long enough to be examined.
    qputenv("TSN_STUB_AGENT_LINES", "1"); // the agent waits for a line
    // The argument is the project path. A real process is started here, so it is given the stubs'
    // own folder and not an invented one.
    PaneRig rig(m_stubs->home());
    rig.pane->resize(960, 900);
    rig.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.pane));
    test::shoot(rig.pane, QStringLiteral("agent-pane-introduction"));

    // A real mouse click at the button's position, which needs the pane shown and laid out; the
    // other tests call click() instead.
    QTest::mouseClick(rig.pane->findChild<QPushButton *>(QStringLiteral("start-claude")), Qt::LeftButton);
    QVERIFY(rig.pane->launchDialog());
    press(rig.pane->launchDialog(), QStringLiteral("Neue Unterhaltung"));
    AgentTerminalNSView *view = rig.selected()->terminalView();
    QVERIFY(view);
    // Output in the terminal proves that the process started and that its text got through to the
    // view. Starting it takes time, hence the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(view->activeBufferText().contains("claude-Stub bereit"), stubTimeout);
    QTRY_COMPARE(rig.selected()->state(), AgentTerminalState::running(ProjectAgent::Claude));
    QVERIFY(view->isVisible());
    test::shoot(rig.pane, QStringLiteral("agent-pane-terminal"));
}

void AgentTerminalPaneTest::pickedConversationNeverEndsARunningSession()
{
    qputenv("TSN_STUB_AGENT_LINES", "1"); // the agents wait for a line
    PaneRig rig(m_stubs->home());
    rig.pane->resize(960, 900);
    rig.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.pane));
    // Goes through the toolbar menu as a user would and leaves the launch dialog open for the
    // caller to answer. Entries are found by their visible text, so rewording one means changing
    // the calls below.
    const auto newSession = [&rig](const QString &item) {
        const QList<QAction *> actions = rig.pane->toolbarRow()->newSessionButton()->menu()->actions();
        const auto found = std::ranges::find(actions, item, &QAction::text);
        QVERIFY(found != actions.end());
        (*found)->trigger();
        QVERIFY(rig.pane->launchDialog());
    };

    // Claude Code 1 and Codex 2 run.
    rig.pane->findChild<QPushButton *>(QStringLiteral("start-claude"))->click();
    press(rig.pane->launchDialog(), QStringLiteral("Neue Unterhaltung"));
    AgentTerminalSession *claude = rig.selected();
    // Waits for the running state, since the test is about sessions with a living process and not
    // about ones that are still starting.
    QTRY_COMPARE_WITH_TIMEOUT(claude->state(), AgentTerminalState::running(ProjectAgent::Claude), stubTimeout);
    newSession(QStringLiteral("Neue Codex-Session"));
    press(rig.pane->launchDialog(), QStringLiteral("Neue Unterhaltung"));
    AgentTerminalSession *codex = rig.selected();
    QTRY_COMPARE_WITH_TIMEOUT(codex->state(), AgentTerminalState::running(ProjectAgent::Codex), stubTimeout);
    // Kept for comparison and not dereferenced: a session that had been restarted would have a
    // view that is not in this list.
    const QList<AgentTerminalNSView *> views{claude->terminalView(), codex->terminalView()};

    // A saved Claude Code conversation, picked from the new-session menu.
    newSession(QStringLiteral("Neue Claude Code-Session"));
    press(rig.pane->launchDialog(), QStringLiteral("Unterhaltung wählen…"));
    // The picker asks for its listing after it shows, so the load has to be awaited before it can
    // be finished.
    QTRY_COMPARE(rig.loads.size(), 1);
    rig.finishLoad(listingOf({conversation(stored, false)}));
    QTRY_VERIFY(rig.pane->conversationPicker() && rig.pane->conversationPicker()->listing());
    QWidget *rows = rig.pane->conversationPicker()->findChild<QWidget *>(QStringLiteral("rows"));
    QVERIFY(rows);
    // The listing has one conversation, so the first direct child button is its row. The click
    // runs through the picker to the pane, the part that the other pick tests leave out.
    rows->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)->click();

    QCOMPARE(rig.workspace.sessions().size(), 3);
    AgentTerminalSession *resumed = rig.selected();
    // Numbering runs across both agents: this is the second Claude Code session but the third in
    // the workspace.
    QCOMPARE(resumed->title(), QStringLiteral("Claude Code 3"));
    QTRY_COMPARE_WITH_TIMEOUT(resumed->state(), AgentTerminalState::running(ProjectAgent::Claude), stubTimeout);
    // Asks for the arguments of the process itself, so the id has been followed from the picked
    // row to the started command.
    QVERIFY(m_stubs->arguments(resumed->terminalView()->processId()).contains(stored));
    QCOMPARE(claude->title(), QStringLiteral("Claude Code 1"));
    QCOMPARE(codex->title(), QStringLiteral("Codex 2"));
    for (AgentTerminalSession *session : {claude, codex}) {
        // Three separate checks per session: the state it reports, the identity of its view, and
        // whether the process in that view still runs. A restart would pass the first and fail the
        // second.
        QVERIFY(session->state().isRunning());
        QVERIFY(views.contains(session->terminalView()));
        QVERIFY(session->terminalView()->isRunning());
    }
}

// Widgets, menus and dialogs need a full QApplication, unlike the tests of the stores.
QTEST_MAIN(AgentTerminalPaneTest)
#include "tst_agentterminalpane.moc"
