#pragma once
#include "app/agent/ProjectAgent.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace tsn {

class AgentTerminalPane;
class AgentTerminalSession;
class AgentTerminalWorkspace;
class PlainSymbolButton;
class Switch;
class SymbolLabel;

// The first row of the agent pane's header: switches, adds and closes the project's
// sessions, chooses the selected session's workflow and approvals, shows its state,
// syncs the running sessions, and stops, starts or restarts the selected one. Starts
// only store a request in the pane, whose launch dialog asks how to begin. It holds no
// state: follow() shows the workspace and its selected session as they are now, and the
// pane calls it on every change of what the row shows. GUI thread only.
class AgentPaneToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int workflowPickerWidth = 210;

    explicit AgentPaneToolbar(AgentTerminalPane &pane, QWidget *parent = nullptr);

    void follow(AgentTerminalWorkspace *workspace, AgentTerminalSession *selected);

    static QString syncHelp(int runningSessions);

    QComboBox *sessionPicker() const { return m_sessions; }
    PlainSymbolButton *newSessionButton() const { return m_add; }
    PlainSymbolButton *closeButton() const { return m_close; }
    QComboBox *workflowPicker() const { return m_workflow; }
    QWidget *approvalsControl() const { return m_approvals; }
    Switch *approvalsSwitch() const { return m_approvalsSwitch; }
    SymbolLabel *savedPermissionsLabel() const { return m_savedPermissions; }
    SymbolLabel *statusIndicator() const { return m_status; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *startButton() const { return m_start; }

private:
    void requestNewSession(ProjectAgent agent);
    void requestStart();
    // Session titles follow each session's agent.
    void watchTitles(AgentTerminalWorkspace *workspace);

    AgentTerminalPane &m_pane;
    QPointer<AgentTerminalWorkspace> m_workspace;
    QPointer<AgentTerminalSession> m_selected;
    QList<QMetaObject::Connection> m_titleWatches;
    QList<AgentTerminalSession *> m_watchedSessions;

    QComboBox *m_sessions;
    PlainSymbolButton *m_add;
    PlainSymbolButton *m_close;
    QComboBox *m_workflow;
    QWidget *m_approvals;
    Switch *m_approvalsSwitch;
    QLabel *m_approvalsLabel;
    SymbolLabel *m_savedPermissions;
    SymbolLabel *m_status;
    QPushButton *m_sync;
    QPushButton *m_stop;
    QPushButton *m_start;
};

} // namespace tsn
