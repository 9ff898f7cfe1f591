#pragma once
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/agent/AgentTerminalState.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace tsn {

class AgentTerminalNSView;
class UserDefaults;

// One run of an agent tool (Claude Code or Codex) in a terminal, one of the sessions of
// a project's agent pane. It holds what the user chose for the next launch, the state the
// pane shows, the agent's raw output (the transcript), its remaining context as read
// from that output, and whether the agent is busy.
//
// The session owns its terminal view, and the view owns the agent's process: a relaunch
// or stop detaches the old view's callbacks before it ends the process, so nothing of an
// old launch reaches the session; a per-launch token guards the rest. Whoever shows the
// view takes it out of its own widgets again (setParent(nullptr)) before deleting them.
// Observers hear only of changes; onStateChange runs on every assignment of the state,
// also of an unchanged one. GUI thread only.
class AgentTerminalSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(tsn::ProjectAgent selectedAgent READ selectedAgent WRITE setSelectedAgent NOTIFY selectedAgentChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedAgentChanged)
    Q_PROPERTY(tsn::AgentWorkflow selectedWorkflow READ selectedWorkflow WRITE setSelectedWorkflow NOTIFY selectedWorkflowChanged)
    Q_PROPERTY(bool automaticApprovals READ automaticApprovals WRITE setAutomaticApprovals NOTIFY automaticApprovalsChanged)
    Q_PROPERTY(bool usesSavedPermissions READ usesSavedPermissions WRITE setUsesSavedPermissions NOTIFY usesSavedPermissionsChanged)
    Q_PROPERTY(tsn::AgentTerminalState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(std::optional<int> contextRemainingPercent READ contextRemainingPercent WRITE setContextRemainingPercent NOTIFY contextRemainingPercentChanged)
    Q_PROPERTY(bool isWorking READ isWorking WRITE setIsWorking NOTIFY isWorkingChanged)

public:
    using StateHandler = std::function<void(const AgentTerminalState &)>;

    // The transcript keeps this many of the newest bytes.
    static constexpr qsizetype transcriptCapacity = 65536;
    // The context figure is read from this many of the newest bytes.
    static constexpr qsizetype contextWindowBytes = 24576;

    // A new idle session with the default choices (Claude Code, screenshots, no automatic
    // approvals). `defaults` (may be null, else must outlive the session) gives the
    // screenshot templates folder at each launch.
    explicit AgentTerminalSession(qint64 ordinal, const UserDefaults *defaults = nullptr, QObject *parent = nullptr);
    // Detaches the view's callbacks, ends a running agent and releases the view.
    ~AgentTerminalSession() override;

    QUuid id() const { return m_id; }
    qint64 ordinal() const { return m_ordinal; }
    // The chosen agent's display name and the ordinal: "Claude Code 1", "Codex 3".
    QString title() const;

    ProjectAgent selectedAgent() const { return m_selectedAgent; }
    void setSelectedAgent(ProjectAgent agent);
    AgentWorkflow selectedWorkflow() const { return m_selectedWorkflow; }
    void setSelectedWorkflow(AgentWorkflow workflow);
    bool automaticApprovals() const { return m_automaticApprovals; }
    void setAutomaticApprovals(bool automatic);
    // True after a launch of Codex that resumes its latest conversation: that keeps the
    // permissions it had.
    bool usesSavedPermissions() const { return m_usesSavedPermissions; }
    void setUsesSavedPermissions(bool saved);
    AgentTerminalState state() const { return m_state; }
    // Runs onStateChange every time; stateChanged only on a change.
    void setState(const AgentTerminalState &state);
    // 0 … 100; nothing until the output has shown a figure since the last launch.
    std::optional<int> contextRemainingPercent() const { return m_contextRemainingPercent; }
    void setContextRemainingPercent(std::optional<int> percent);
    // The agent shows its interrupt hint.
    bool isWorking() const { return m_isWorking; }
    void setIsWorking(bool working);

    // The terminal of the current launch; null before the first launch and after a stop.
    AgentTerminalNSView *terminalView() const;
    // The current launch's token; nothing before the first launch and after a stop.
    std::optional<QUuid> sessionID() const { return m_sessionID; }
    // The raw output since the last launch, escape sequences included; the newest
    // transcriptCapacity bytes.
    const QByteArray &transcript() const { return m_transcript; }
    // The Claude Code conversation of the last launch.
    std::optional<QString> conversationID() const { return m_conversationID; }

    void setOnStateChange(StateHandler handler) { m_onStateChange = std::move(handler); }
    const StateHandler &onStateChange() const { return m_onStateChange; }

    // (Re)launches with the current choices: the state becomes starting, the transcript,
    // context figure and working flag are reset, the old view is detached and its agent
    // ended, and a new view is made that starts the agent when it is first shown. A
    // conversation id not of the form 8-4-4-4-12 hexadecimal digits is dropped: the launch
    // goes ahead without one.
    void launch(const XcodeProject &project, AgentLaunchMode launchMode, const std::optional<QString> &conversationID);
    // Ends the agent and returns to idle. The transcript, the context figure and the
    // conversation id stay until the next launch.
    void stop();
    // The transcript as one line of readable text (escape sequences and control
    // characters removed, white space runs as one blank), its newest `maxCharacters`
    // characters.
    QString readableTranscriptTail(int maxCharacters) const;
    // Asks a running agent for its context figures ("/context" or "/status"); the answer
    // arrives as output. Does nothing unless running with a view.
    void refreshContext();

    // The view's output path: appends to the transcript and, for a chunk with a percent
    // sign, reads the context figure again.
    void handleOutput(const QByteArray &chunk);
    // The last remaining-context figure of the transcript's newest bytes, else 100 minus
    // the last used-context figure; neither: the value stays.
    void updateContextRemainingPercent();

Q_SIGNALS:
    void selectedAgentChanged();
    void selectedWorkflowChanged();
    void automaticApprovalsChanged();
    void usesSavedPermissionsChanged();
    void stateChanged();
    void contextRemainingPercentChanged();
    void isWorkingChanged();
    // A launch made a new view, or a stop dropped it.
    void terminalViewChanged();

private:
    void releaseTerminalView();

    const QUuid m_id;
    const qint64 m_ordinal;
    const UserDefaults *m_defaults;
    ProjectAgent m_selectedAgent = ProjectAgent::Claude;
    AgentWorkflow m_selectedWorkflow = AgentWorkflow::Screenshots;
    bool m_automaticApprovals = false;
    bool m_usesSavedPermissions = false;
    AgentTerminalState m_state;
    std::optional<int> m_contextRemainingPercent;
    bool m_isWorking = false;
    QPointer<AgentTerminalNSView> m_terminalView;
    std::optional<QUuid> m_sessionID;
    QByteArray m_transcript;
    StateHandler m_onStateChange;
    std::optional<QString> m_conversationID;
};

} // namespace tsn
