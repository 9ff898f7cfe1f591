/*
 * Lays out the agent tab of a project and carries out its launches. Signals of the workspace and
 * of its selected session lead to follow(), which shows the session's terminal or the intro card
 * and refreshes both header rows. Launch and clear requests are stored first, then answered by a
 * dialog; its answer takes the request out again and ends in a launch on a session looked up by id
 * at that moment, or in a new session. At most one dialog of each kind is current, and moving to
 * another workspace drops requests and dialogs alike.
 */
#include "app/agent/AgentTerminalPane.h"

#include "app/agent/AgentContextBar.h"
#include "app/agent/AgentPaneToolbar.h"
#include "app/agent/AgentTerminalHost.h"
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/agent/CodexConversationListing.h"
#include "app/kit/Confirmation.h"
#include "app/kit/Divider.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SurfaceWidget.h"
#include "core/support/FutureResult.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tsn {

namespace {

// The spacing and the vertical margin also enter the height that fitTerminal() works out.
constexpr int contentSpacing = 18;
constexpr int contentSideMargin = 24;
constexpr int contentVerticalMargin = 18;

// The launch dialog's choices, by the button the user pressed.
enum LaunchChoice { NewConversation = 1, ResumeLatest, PickConversation };

QPushButton *addChoice(QMessageBox *box, const QString &text, int choice)
{
    // One role for all, so that the buttons keep the order they are added in.
    QPushButton *button = box->addButton(text, QMessageBox::AcceptRole);
    // The choice travels with the button as a property, and choiceOf() reads it back when the
    // dialog has finished.
    button->setProperty("choice", choice);
    return button;
}

// Closes a presentation that is replaced or no longer wanted, without its answer.
void dismiss(QDialog *dialog, QObject *receiver)
{
    if (!dialog)
        return;
    // Closing a dialog emits finished(), so the receiver has to be disconnected first; otherwise a
    // replaced dialog would still deliver an answer. Deletion is deferred because the call may
    // come from inside the dialog's own event handling.
    dialog->disconnect(receiver);
    dialog->close();
    dialog->deleteLater();
}

// Gives 0 when no button was clicked or the clicked one carries no choice. The LaunchChoice values
// start at 1, so 0 cannot be mistaken for one of them.
int choiceOf(const QMessageBox *box)
{
    const QAbstractButton *button = box->clickedButton();
    return button ? button->property("choice").toInt() : 0;
}

} // namespace

// Without a loader from the caller, conversations are listed by the agent's own listing. The
// widgets must exist before follow() runs, because it writes to both header rows and the intro
// card.
AgentTerminalPane::AgentTerminalPane(XcodeProject project, AgentTerminalWorkspace &workspace,
                                     QWidget *scrollAwayHeader, QWidget *stickyTabBar, QWidget *parent, Loader loader)
    : QWidget(parent), m_project(std::move(project)), m_workspace(&workspace),
      m_loader(loader ? std::move(loader) : Loader([](ProjectAgent agent, const QString &cwd) {
          return agent == ProjectAgent::Codex ? CodexConversationListing::load(cwd) : AgentConversationListing::load(cwd);
      }))
{
    build(scrollAwayHeader, stickyTabBar);
    watchWorkspace();
    follow();
}

AgentTerminalPane::~AgentTerminalPane()
{
    // The terminal belongs to its session: out of the pane before the pane's widgets go.
    if (m_host)
        m_host->releaseView();
}

// Builds a page of three layers: a header that scrolls away, bars that stay pinned, and the
// content below them. The content starts with the project card and the intro card; showTerminal()
// later appends the terminal after them.
void AgentTerminalPane::build(QWidget *scrollAwayHeader, QWidget *stickyTabBar)
{
    // The pane's own bar: the session toolbar, then the context figures under a divider.
    auto *bar = new QWidget;
    auto *stack = new QVBoxLayout(bar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_toolbarRow = new AgentPaneToolbar(*this, bar);
    stack->addWidget(m_toolbarRow);
    m_contextDivider = new Divider(Qt::Horizontal, bar);
    stack->addWidget(m_contextDivider);
    m_contextRow = new AgentContextBar(*this, bar);
    stack->addWidget(m_contextRow);
    QWidget *sticky = ProjectScroll::stickyBars(stickyTabBar, bar);
    sticky->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(contentSideMargin, contentVerticalMargin, contentSideMargin, contentVerticalMargin);
    m_content->setSpacing(contentSpacing);
    m_projectCard = makeProjectCard();
    m_content->addWidget(m_projectCard);
    m_introCard = makeIntroCard();
    m_content->addWidget(m_introCard);

    m_scroll = new ProjectScroll(scrollAwayHeader, sticky, content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The heights of these three widgets go into fitTerminal(), so a resize of any of them has to
    // fit the terminal again.
    for (QWidget *watched : {m_scroll->viewport(), m_scroll->header(), static_cast<QWidget *>(m_projectCard)})
        watched->installEventFilter(this);
    // A new terminal is scrolled into view, also as the page's height settles, until the
    // user scrolls.
    QScrollBar *scrollBar = m_scroll->verticalScrollBar();
    connect(scrollBar, &QScrollBar::rangeChanged, this, &AgentTerminalPane::revealTerminal);
    // actionTriggered comes from user actions on the scroll bar and not from setValue(), so the
    // scrolling done by revealTerminal() does not switch itself off.
    connect(scrollBar, &QScrollBar::actionTriggered, this, [this] { m_revealTerminal = false; });
}

// Only looks on: the event goes to the base class and then to the watched widget as usual.
bool AgentTerminalPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fitTerminal();
    return QWidget::eventFilter(watched, event);
}

void AgentTerminalPane::fitTerminal()
{
    if (!m_host)
        return;
    // As high as the visible area below the pinned bars and the project card, once the
    // header above has scrolled away; fixed, for the page takes the heights its parts
    // prefer, and a terminal prefers 24 rows.
    const int available = m_scroll->viewport()->height() - m_scroll->header()->height() - 2 * contentVerticalMargin
        - m_projectCard->height() - contentSpacing;
    // With a viewport of 900, a header of 120 and a project card of 80, the terminal gets 900 -
    // 120 - 36 - 80 - 18 = 646. In a small window the result may drop below 200 or even below
    // zero; the minimum then applies and the page scrolls.
    m_host->setFixedHeight(std::max(AgentTerminalHost::minimumTerminalHeight, available));
}

// Runs on every change of the scroll range, and does nothing once the user has scrolled or no
// terminal is shown.
void AgentTerminalPane::revealTerminal()
{
    // The page's end is the terminal's last row, the agent's input line.
    if (m_revealTerminal)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

// With the same workspace only the project's data and the card's texts change, while open dialogs,
// pending requests and the terminal stay.
void AgentTerminalPane::setProject(const XcodeProject &project, AgentTerminalWorkspace &workspace)
{
    const bool otherWorkspace = m_workspace != &workspace;
    m_project = project;
    updateProjectCardTexts();
    if (!otherWorkspace)
        return;
    // Open requests name sessions of the old workspace by id, so they must go before m_workspace
    // changes.
    closePresentations();
    m_workspace = &workspace;
    watchWorkspace();
    follow();
}

void AgentTerminalPane::watchWorkspace()
{
    // On the first call the connections are still empty, and disconnecting an empty connection
    // does nothing.
    for (QMetaObject::Connection &connection : m_workspaceWatches)
        disconnect(connection);
    AgentTerminalWorkspace *workspace = m_workspace;
    if (!workspace)
        return;
    m_workspaceWatches[0] = connect(workspace, &AgentTerminalWorkspace::sessionsChanged, this, &AgentTerminalPane::follow);
    m_workspaceWatches[1] =
        connect(workspace, &AgentTerminalWorkspace::selectedSessionIDChanged, this, &AgentTerminalPane::follow);
    m_workspaceWatches[2] =
        connect(workspace, &AgentTerminalWorkspace::sessionActivityChanged, this, &AgentTerminalPane::follow);
}

// Moves the connections to the session that is selected now. An unchanged selection returns early,
// so repeated follow() calls do not pile up duplicate connections.
void AgentTerminalPane::watchSelectedSession()
{
    AgentTerminalSession *selected = m_workspace ? m_workspace->selectedSession() : nullptr;
    if (selected == m_watchedSession)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_sessionWatches))
        disconnect(connection);
    m_sessionWatches.clear();
    m_watchedSession = selected;
    if (!selected)
        return;
    // The loop works because these signals share one signature: a braced list of member pointers
    // needs a single type.
    for (auto changed : {&AgentTerminalSession::terminalViewChanged, &AgentTerminalSession::stateChanged,
                         &AgentTerminalSession::selectedAgentChanged, &AgentTerminalSession::selectedWorkflowChanged,
                         &AgentTerminalSession::automaticApprovalsChanged,
                         &AgentTerminalSession::usesSavedPermissionsChanged,
                         &AgentTerminalSession::contextRemainingPercentChanged})
        m_sessionWatches.append(connect(selected, changed, this, &AgentTerminalPane::follow));
}

// Brings everything on show up to date from the current state, whichever signal called it. It may
// run any number of times, since its steps change nothing when the state is the same.
void AgentTerminalPane::follow()
{
    // Comes first, because the lines below take the selected session from m_watchedSession.
    watchSelectedSession();
    AgentTerminalSession *selected = m_watchedSession;
    AgentTerminalNSView *view = selected ? selected->terminalView() : nullptr;
    showTerminal(view);
    m_toolbarRow->follow(m_workspace, selected);
    m_contextRow->follow(selected);
    m_contextDivider->setVisible(view);
    m_contextRow->setVisible(view);
}

void AgentTerminalPane::showTerminal(AgentTerminalNSView *view)
{
    // The extra test for a view matters when the hosted view was deleted: terminalView() is then
    // null and equals a null `view`, yet the empty host still has to be removed.
    if (m_host && m_host->terminalView() == view && view)
        return;
    if (m_host) {
        // The view has to leave before the host is deleted, and also before another host could
        // take it in.
        m_host->releaseView();
        m_content->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
        m_host = nullptr;
    }
    if (view) {
        m_host = new AgentTerminalHost(view, m_content->parentWidget());
        m_host->setObjectName(QStringLiteral("terminal"));
        m_content->addWidget(m_host, 1);
        // The height is set before the host is shown, so it does not first appear at the height
        // the terminal prefers.
        fitTerminal();
        m_host->show();
    }
    m_introCard->setVisible(!view);
    // Only a change of terminal arrives here, so updates of the same session do not pull the page
    // back down after the user has scrolled.
    m_revealTerminal = view != nullptr;
    revealTerminal();
}

// --- Launching -------------------------------------------------------------------------

AgentTerminalSession *AgentTerminalPane::session(const QUuid &id) const
{
    return m_workspace ? session(*m_workspace, id) : nullptr;
}

// Sessions are looked up by id on each use instead of being kept as pointers, because one may be
// closed while a dialog is open or a listing loads. Null means it is no longer in this workspace.
AgentTerminalSession *AgentTerminalPane::session(const AgentTerminalWorkspace &workspace, const QUuid &id)
{
    for (AgentTerminalSession *candidate : workspace.sessions()) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

// Null covers two cases, a request that names no session and one whose session has gone. resume()
// answers both by adding a new session.
AgentTerminalSession *AgentTerminalPane::resumeTarget(const AgentTerminalWorkspace &workspace,
                                                      const std::optional<PendingAgentLaunch> &request)
{
    if (request && request->sessionID)
        return session(workspace, *request->sessionID);
    return nullptr;
}

void AgentTerminalPane::assign(AgentTerminalSession &session, ProjectAgent agent, AgentWorkflow workflow,
                               bool automaticApprovals)
{
    // The setters notify only on a change, so observers see only real ones.
    session.setSelectedAgent(agent);
    session.setSelectedWorkflow(workflow);
    session.setAutomaticApprovals(automaticApprovals);
}

// The pending request is dropped before `request` is used, so `request` must not refer to the
// value inside m_pendingLaunch. launchDialogFinished() passes a copy it has taken out.
void AgentTerminalPane::launch(const PendingAgentLaunch &request, AgentLaunchMode mode)
{
    m_pendingLaunch.reset();
    if (m_workspace)
        launch(*m_workspace, m_project, request, mode);
}

// Launches in the session the request names, after giving it the request's settings. When the
// request names none, or that session has been closed, a new session is added with the same
// settings, so the user's choice is not lost. It uses no pane, which lets the callback of a
// listing call it after the pane has gone.
void AgentTerminalPane::launch(AgentTerminalWorkspace &workspace, const XcodeProject &project,
                               const PendingAgentLaunch &request, AgentLaunchMode mode)
{
    if (request.sessionID) {
        if (AgentTerminalSession *target = session(workspace, *request.sessionID)) {
            assign(*target, request.agent, request.workflow, request.automaticApprovals);
            target->launch(project, mode, workspace.conversationID(*target, mode));
            return;
        }
    }
    workspace.addSession(request.agent, request.workflow, project, mode, request.automaticApprovals);
}

// Opens a known conversation by its id. A live one is attached to, any other is resumed; both
// modes go to an existing session or to a new one in the same way.
void AgentTerminalPane::resume(AgentTerminalWorkspace &workspace, const XcodeProject &project,
                               AgentTerminalSession *target, const PendingAgentLaunch &settings,
                               const AgentConversation &conversation)
{
    if (settings.agent == ProjectAgent::Claude) {
        // The handler is optional, and an empty std::function tests as false. Only Claude
        // conversations are recorded here.
        if (const AgentTerminalWorkspace::RecordConversationHandler record = workspace.recordConversationID())
            record(ProjectAgent::Claude, conversation.id);
    }
    const AgentLaunchMode mode = conversation.isLive ? AgentLaunchMode::Attach : AgentLaunchMode::ResumeLatest;
    if (!target) {
        // A conversation opened beside the others gets a session of its own: taking over
        // the selected one would end whatever runs there.
        workspace.addSession(settings.agent, settings.workflow, project, mode, settings.automaticApprovals,
                             conversation.id);
        return;
    }
    // Selected before the launch, so that the pane already follows the session when its terminal
    // view changes.
    workspace.selectSession(target->id());
    assign(*target, settings.agent, settings.workflow, settings.automaticApprovals);
    target->launch(project, mode, conversation.id);
}

// Called by the picker with the user's pick. The request is taken out of m_pickerRequest first, so
// it serves one pick only.
void AgentTerminalPane::resumePickedConversation(const AgentConversation &conversation)
{
    const std::optional<PendingAgentLaunch> request = std::exchange(m_pickerRequest, std::nullopt);
    if (!m_workspace)
        return;
    // Looked up at the moment of the pick: a session closed while the picker was open gives null,
    // and the conversation then opens in a new session.
    AgentTerminalSession *target = resumeTarget(*m_workspace, request);
    PendingAgentLaunch settings;
    if (request) {
        settings = *request;
    } else {
        const AgentTerminalSession *selected = m_workspace->selectedSession();
        settings.agent = ProjectAgent::Claude;
        settings.workflow = selected->selectedWorkflow();
        settings.automaticApprovals = selected->automaticApprovals();
    }
    resume(*m_workspace, m_project, target, settings, conversation);
}

// Loads the list of Claude conversations and resumes its first entry, so which one counts as the
// latest rests on the loader's order. The callback holds copies of the project and the request and
// does not touch the pane.
void AgentTerminalPane::resumeLatestClaudeConversation(const PendingAgentLaunch &request)
{
    AgentTerminalWorkspace *workspace = m_workspace;
    if (!workspace)
        return;
    // Tied to the workspace, not to the pane: a tab switch may delete the pane while the
    // listing loads, and the choice is still carried out.
    tsn::onResult(m_loader(ProjectAgent::Claude, projectFolder()), workspace,
                  [workspace = QPointer<AgentTerminalWorkspace>(workspace), project = m_project,
                   request](const AgentConversationListing &listing) {
                      // The workspace may have been deleted while the listing was loading.
                      if (!workspace)
                          return;
                      if (listing.conversations.isEmpty()) {
                          // With no conversation listed there is no id to pass to resume(); the
                          // mode stays ResumeLatest and the agent's command has to deal with it.
                          launch(*workspace, project, request, AgentLaunchMode::ResumeLatest);
                          return;
                      }
                      // Resolved only now: the session may have been closed meanwhile.
                      AgentTerminalSession *target = resumeTarget(*workspace, request);
                      PendingAgentLaunch settings = request;
                      settings.agent = ProjectAgent::Claude; // a Claude Code conversation
                      resume(*workspace, project, target, settings, listing.conversations.first());
                  });
}

void AgentTerminalPane::clearConversation()
{
    if (!m_pendingClearSessionID)
        return;
    // The id is taken out before launching, so one confirmation clears at most once.
    const QUuid id = *std::exchange(m_pendingClearSessionID, std::nullopt);
    AgentTerminalSession *target = session(id);
    // A session closed while the question was open leaves nothing to clear. Finding one also
    // proves that m_workspace is set, which the launch below relies on.
    if (!target)
        return;
    target->launch(m_project, AgentLaunchMode::NewConversation,
                   m_workspace->conversationID(*target, AgentLaunchMode::NewConversation));
}

// --- Presentations ---------------------------------------------------------------------

QString AgentTerminalPane::launchDialogTitle(std::optional<ProjectAgent> agent)
{
    // Without an agent the title reads "Unterhaltung mit Agent starten".
    return QStringLiteral("Unterhaltung mit ") + (agent ? displayName(*agent) : QStringLiteral("Agent"))
        + QStringLiteral(" starten");
}

QString AgentTerminalPane::launchDialogMessage(const QString &projectName, ProjectAgent agent)
{
    QString message = QStringLiteral("Möchtest du für ") + projectName
        + QStringLiteral(" neu beginnen, die zuletzt gespeicherte ") + displayName(agent)
        + QStringLiteral("-Unterhaltung fortsetzen, oder eine bestimmte wählen?");
    if (agent == ProjectAgent::Codex)
        message += QStringLiteral("\n\nBeim Fortsetzen übernimmt Codex die gespeicherten Berechtigungen der Unterhaltung.");
    return message;
}

QString AgentTerminalPane::clearConfirmationMessage()
{
    return QStringLiteral("Tessarin Studio startet eine neue Unterhaltung. Die bisherige bleibt beim Agent-Anbieter "
                          "gespeichert und kann später fortgesetzt werden.");
}

// The request must be stored before the dialog opens, because openLaunchDialog() reads it without
// a test. A later request overwrites an unanswered one.
void AgentTerminalPane::setPendingLaunch(const PendingAgentLaunch &request)
{
    m_pendingLaunch = request;
    openLaunchDialog();
}

void AgentTerminalPane::setPendingClearSessionID(const QUuid &sessionID)
{
    m_pendingClearSessionID = sessionID;
    openClearConfirmation();
}

void AgentTerminalPane::openLaunchDialog()
{
    // A new request replaces the one on show.
    dismiss(std::exchange(m_launchDialog, nullptr), this);
    // A copy, used for the texts only; the answer is taken from m_pendingLaunch when the dialog
    // finishes.
    const PendingAgentLaunch request = *m_pendingLaunch;
    // Its message names the project as the project file does: plain text.
    QMessageBox *dialog = Confirmation::make(QMessageBox::Question, launchDialogTitle(request.agent),
                                             launchDialogMessage(m_project.name, request.agent), this);
    dialog->setObjectName(QStringLiteral("launchDialog"));
    QPushButton *fresh = addChoice(dialog, QStringLiteral("Neue Unterhaltung"), NewConversation);
    addChoice(dialog, QStringLiteral("Letzte Unterhaltung fortsetzen"), ResumeLatest);
    addChoice(dialog, QStringLiteral("Unterhaltung wählen…"), PickConversation);
    dialog->setDefaultButton(fresh); // nothing is lost by starting
    // The dialog is captured so that launchDialogFinished() can tell whether it is still the
    // current one.
    connect(dialog, &QMessageBox::finished, this, [this, dialog] { launchDialogFinished(dialog, choiceOf(dialog)); });
    m_launchDialog = dialog;
    // open() returns at once, and the answer arrives later through finished().
    dialog->open();
}

void AgentTerminalPane::launchDialogFinished(QMessageBox *dialog, int choice)
{
    dialog->deleteLater();
    // An answer from a dialog that is no longer current must not use up the request of its
    // successor.
    if (m_launchDialog != dialog)
        return;
    m_launchDialog = nullptr;
    // Taken out before the choice is looked at, so a cancelled dialog leaves no request behind.
    const std::optional<PendingAgentLaunch> request = std::exchange(m_pendingLaunch, std::nullopt);
    if (!request)
        return;
    switch (choice) {
    case NewConversation:
        launch(*request, AgentLaunchMode::NewConversation);
        break;
    case ResumeLatest:
        // Codex is started with the resume mode alone. For Claude the conversation is looked up
        // first, so that it can be attached to when it is live.
        if (request->agent == ProjectAgent::Codex)
            launch(*request, AgentLaunchMode::ResumeLatest);
        else
            resumeLatestClaudeConversation(*request);
        break;
    case PickConversation:
        // The request moves on to the picker, where its session and settings are needed once a
        // conversation is picked.
        m_pickerRequest = request;
        openConversationPicker();
        break;
    default: break; // cancelled or dismissed
    }
}

void AgentTerminalPane::openConversationPicker()
{
    dismiss(std::exchange(m_picker, nullptr), this);
    // The sheet calls back only while it is open, and it is the pane's child.
    const ProjectAgent agent = m_pickerRequest ? m_pickerRequest->agent : ProjectAgent::Claude;
    auto *picker = new AgentConversationPickerSheet(
        projectFolder(), [this](const AgentConversation &conversation) { resumePickedConversation(conversation); },
        this, [loader = m_loader, agent](const QString &cwd) { return loader(agent, cwd); });
    m_picker = picker;
    picker->open();
}

void AgentTerminalPane::openClearConfirmation()
{
    dismiss(std::exchange(m_clearConfirmation, nullptr), this);
    QMessageBox *alert = Confirmation::make(QMessageBox::Warning, QStringLiteral("Unterhaltung leeren?"),
                                            clearConfirmationMessage(), this);
    alert->setObjectName(QStringLiteral("clearConfirmation"));
    QPushButton *clear = Confirmation::addChoice(alert, QStringLiteral("Clear"), QMessageBox::DestructiveRole);
    // Compares the clicked button itself, so closing the question in any other way counts as no.
    connect(alert, &QMessageBox::finished, this,
            [this, alert, clear] { clearConfirmationFinished(alert, alert->clickedButton() == clear); });
    m_clearConfirmation = alert;
    alert->open();
}

void AgentTerminalPane::clearConfirmationFinished(QMessageBox *alert, bool clear)
{
    alert->deleteLater();
    if (m_clearConfirmation != alert)
        return;
    m_clearConfirmation = nullptr;
    // clearConversation() reads the pending id, so the reset has to come after it; the reset also
    // discards the id when the user declined.
    if (clear)
        clearConversation();
    m_pendingClearSessionID.reset();
}

// Drops the requests together with their dialogs. dismiss() cuts the connections first, so closing
// a message box here does not run its finished handler.
void AgentTerminalPane::closePresentations()
{
    m_pendingLaunch.reset();
    m_pendingClearSessionID.reset();
    m_pickerRequest.reset();
    dismiss(std::exchange(m_launchDialog, nullptr), this);
    dismiss(std::exchange(m_clearConfirmation, nullptr), this);
    dismiss(std::exchange(m_picker, nullptr), this); // its pick can no longer come
}

} // namespace tsn
