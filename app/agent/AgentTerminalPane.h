#pragma once
#include "app/agent/AgentConversationPickerSheet.h"
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/agent/PendingAgentLaunch.h"
#include "core/XcodeProject.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tsn {

class AgentContextBar;
class AgentPaneToolbar;
class AgentTerminalHost;
class AgentTerminalNSView;
class AgentTerminalSession;
class ProjectScroll;
class SurfaceWidget;

// The "Agent" tab of a project screen: the project's agent sessions. A sticky header
// (the screen's tab bar, the session toolbar and, while the selected session has a
// terminal, its context bar) over the project card and either the selected session's
// terminal or the introduction card with a start button per agent.
//
// Every start goes through the launch dialog: a start control stores a request
// (setPendingLaunch()), the dialog asks whether to begin a new conversation, resume the
// last one or pick one in the conversation picker, and the choice
// restarts the requested session in place or adds a new one. Clearing a session's
// conversation asks first. Everything shown follows the workspace and the selected
// session as they change.
//
// The workspace and its sessions belong to the session store and outlive the pane; the
// resolution of "Letzte Unterhaltung fortsetzen" for Claude Code finishes even when the
// pane is gone by then. `loader` lists a folder's stored conversations of an agent (the
// agents' own listings when empty). The headers (either may be null) go into the pane. GUI thread only.
class AgentTerminalPane : public QWidget {
    Q_OBJECT
public:
    // Lists the conversations an agent stored for a folder.
    using Loader = std::function<QFuture<AgentConversationListing>(ProjectAgent agent, const QString &cwd)>;

    AgentTerminalPane(XcodeProject project, AgentTerminalWorkspace &workspace, QWidget *scrollAwayHeader = nullptr,
                      QWidget *stickyTabBar = nullptr, QWidget *parent = nullptr, Loader loader = {});
    ~AgentTerminalPane() override;

    const XcodeProject &project() const { return m_project; }
    AgentTerminalWorkspace *workspace() const { return m_workspace; }
    // Another state of the project, or another project with its own workspace; open
    // dialogs of the previous project close.
    void setProject(const XcodeProject &project, AgentTerminalWorkspace &workspace);

    // The folder the agents work in, as a plain path.
    QString projectFolder() const { return m_project.url; }

    // The request the launch dialog shows; storing one opens the dialog (a new request
    // replaces the pending one).
    const std::optional<PendingAgentLaunch> &pendingLaunch() const { return m_pendingLaunch; }
    void setPendingLaunch(const PendingAgentLaunch &request);
    // The session whose conversation the clear confirmation is about; storing an id
    // opens it.
    const std::optional<QUuid> &pendingClearSessionID() const { return m_pendingClearSessionID; }
    void setPendingClearSessionID(const QUuid &sessionID);
    // The request the conversation picker serves; kept until the next pick.
    const std::optional<PendingAgentLaunch> &pickerRequest() const { return m_pickerRequest; }

    // The open presentations; null while closed.
    QMessageBox *launchDialog() const { return m_launchDialog; }
    AgentConversationPickerSheet *conversationPicker() const { return m_picker; }
    QMessageBox *clearConfirmation() const { return m_clearConfirmation; }

    // Starts what `request` asks for: restarts its session in place with the request's
    // agent, workflow and approvals, or adds a new session when it names none (or one
    // that is gone).
    void launch(const PendingAgentLaunch &request, AgentLaunchMode mode);
    // The picker's choice: resumes (or, when live, attaches to) the conversation in the
    // picker request's session, else in a new session; a running session is never taken.
    void resumePickedConversation(const AgentConversation &conversation);
    // Restarts the session of the clear confirmation in a new conversation.
    void clearConversation();
    // Lists the project's stored conversations and resumes the newest in the request's
    // session (else a new one) once the listing arrives, or launches the request
    // with resumeLatest when there is none. Not tied to the pane.
    void resumeLatestClaudeConversation(const PendingAgentLaunch &request);
    // The first session with that id; null when there is none.
    AgentTerminalSession *session(const QUuid &id) const;

    // The launch dialog's texts; no agent: the title names "Agent".
    static QString launchDialogTitle(std::optional<ProjectAgent> agent);
    static QString launchDialogMessage(const QString &projectName, ProjectAgent agent);
    static QString clearConfirmationMessage();

    // The parts, for the screen and its tests.
    ProjectScroll *scroll() const { return m_scroll; }
    AgentPaneToolbar *toolbarRow() const { return m_toolbarRow; }
    AgentContextBar *contextRow() const { return m_contextRow; }
    SurfaceWidget *projectCard() const { return m_projectCard; }
    SurfaceWidget *introCard() const { return m_introCard; }
    AgentTerminalHost *terminalHost() const { return m_host; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The routines behind the dialogs' choices, on the workspace and project they are
    // handed, so that they also run after the pane is gone.
    static void launch(AgentTerminalWorkspace &workspace, const XcodeProject &project,
                       const PendingAgentLaunch &request, AgentLaunchMode mode);
    // Continues `conversation` in `target`, or in a session of its own when there is none.
    static void resume(AgentTerminalWorkspace &workspace, const XcodeProject &project, AgentTerminalSession *target,
                       const PendingAgentLaunch &settings, const AgentConversation &conversation);
    static AgentTerminalSession *session(const AgentTerminalWorkspace &workspace, const QUuid &id);
    // The target of a resume: the session the request names while it exists; none (a
    // new session) for a request from the new-session menu or for a session gone.
    static AgentTerminalSession *resumeTarget(const AgentTerminalWorkspace &workspace,
                                              const std::optional<PendingAgentLaunch> &request);
    // Sets what differs of the session's agent, workflow and approvals.
    static void assign(AgentTerminalSession &session, ProjectAgent agent, AgentWorkflow workflow,
                       bool automaticApprovals);

    void build(QWidget *scrollAwayHeader, QWidget *stickyTabBar);
    void watchWorkspace();
    void watchSelectedSession();
    // Brings everything shown up to the workspace and the selected session.
    void follow();
    void showTerminal(AgentTerminalNSView *view);
    // Lets the terminal reach down to the bottom of the visible area once the part above
    // the sticky header has scrolled away; never below its least height.
    void fitTerminal();
    // Scrolls the page to its end, where the terminal's last row is, while a terminal
    // shown since the user last scrolled asks for it: when the tab opens with a session's
    // terminal, when a session starts and as the page's height settles.
    void revealTerminal();
    void closePresentations();

    void openLaunchDialog();
    void launchDialogFinished(QMessageBox *dialog, int choice);
    void openConversationPicker();
    void openClearConfirmation();
    void clearConfirmationFinished(QMessageBox *alert, bool clear);

    // The cards of the content area (AgentTerminalPaneCards.cpp).
    SurfaceWidget *makeProjectCard();
    SurfaceWidget *makeIntroCard();
    QWidget *makeAgentCard(ProjectAgent agent, QWidget *parent);
    void updateProjectCardTexts();
    // A request of a start button: the card's agent with the selected session's choices.
    void requestStart(ProjectAgent agent);

    XcodeProject m_project;
    QPointer<AgentTerminalWorkspace> m_workspace;
    Loader m_loader;
    std::optional<PendingAgentLaunch> m_pendingLaunch;
    std::optional<QUuid> m_pendingClearSessionID;
    std::optional<PendingAgentLaunch> m_pickerRequest;
    QPointer<QMessageBox> m_launchDialog;
    QPointer<AgentConversationPickerSheet> m_picker;
    QPointer<QMessageBox> m_clearConfirmation;

    QMetaObject::Connection m_workspaceWatches[3];
    QList<QMetaObject::Connection> m_sessionWatches;
    QPointer<AgentTerminalSession> m_watchedSession;

    ProjectScroll *m_scroll = nullptr;
    AgentPaneToolbar *m_toolbarRow = nullptr;
    QWidget *m_contextDivider = nullptr;
    AgentContextBar *m_contextRow = nullptr;
    QVBoxLayout *m_content = nullptr;
    SurfaceWidget *m_projectCard = nullptr;
    QLabel *m_projectTitle = nullptr;
    QLabel *m_projectPath = nullptr;
    SurfaceWidget *m_introCard = nullptr;
    AgentTerminalHost *m_host = nullptr;
    bool m_revealTerminal = false;
};

} // namespace tsn
