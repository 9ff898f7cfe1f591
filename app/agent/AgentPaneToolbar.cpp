/*
 * Builds the control row of an agent pane and keeps it in step with the selected session. The
 * constructor creates the controls once, without session data; follow() then fills in, shows,
 * hides and enables them from the workspace and session it is given, and can be called again after
 * each change. User input goes the other way: choices are passed straight to the session or the
 * workspace, while starting a session is only requested, as a pending launch handed to the pane.
 * The handlers look at the pointers that follow() stored last, so they do nothing until a session
 * has been set.
 */
#include "app/agent/AgentPaneToolbar.h"

#include "app/agent/AgentContextBar.h"
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/runs/PlainSymbolButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace tsn {

namespace {

constexpr int toolbarSideMargin = 16;
constexpr int toolbarVerticalMargin = 10;
constexpr int toolbarSpacing = 12;
constexpr int labelSpacing = 6;
constexpr int lineSpacing = 8;

const QString savedPermissionsHelp = QStringLiteral(
    "Codex übernimmt beim Fortsetzen die Berechtigungen der bestehenden Unterhaltung. Änderungen sind im Terminal "
    "über /permissions möglich.");
const QString automaticApprovalsHelp = QStringLiteral(
    "Automatische Berechtigungsprüfung des gewählten Anbieters aktivieren. Zum Ändern zuerst die Session beenden.");

struct WorkflowItem {
    AgentWorkflow workflow;
    const char *title;
};

// The picker is filled from this table in order, and its handler uses the picker's index as an
// index into the table. The picker must therefore hold exactly these items in this order.
const WorkflowItem workflowItems[] = {
    {AgentWorkflow::Screenshots, "Screenshot"},
    {AgentWorkflow::Metadata, "Metadaten"},
    {AgentWorkflow::Project, "Frei"},
};

// One control of the row's flow; `toolbarSpacing` apart when it holds several widgets. All take
// one height (evenUnits()), so that a line of them stays centred.
QWidget *unit(QWidget *parent, QHBoxLayout *&layout)
{
    auto *widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelSpacing);
    return widget;
}

// Gives the units of the flow in `controls` one height: a pop-up button's, or the
// tallest unit's where one needs more.
void evenUnits(QWidget *controls)
{
    // Each direct child must have a layout, since its size hint is read below; unit() provides
    // one.
    const QList<QWidget *> units = controls->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A temporary pop-up button gives the style's own height as the minimum, so that units without
    // a picker line up with those that have one.
    int height = QComboBox().sizeHint().height();
    for (const QWidget *unit : units)
        height = std::max(height, unit->layout()->sizeHint().height());
    for (QWidget *unit : units)
        unit->setFixedHeight(height);
}

// Puts a finished control into a unit of its own. The unit becomes the control's parent widget,
// which showInFlow() relies on.
QWidget *unitOf(QWidget *control, QWidget *parent)
{
    QHBoxLayout *layout = nullptr;
    QWidget *widget = unit(parent, layout);
    control->setParent(widget);
    layout->addWidget(control);
    return widget;
}

// A picker with its label before it, as pop-up menus show theirs.
QWidget *labelled(const QString &label, QComboBox *picker, QWidget *parent)
{
    QHBoxLayout *layout = nullptr;
    QWidget *widget = unit(parent, layout);
    layout->addWidget(Labels::plain(label, widget));
    picker->setParent(widget);
    layout->addWidget(picker);
    picker->setAccessibleName(label);
    return widget;
}

// Shows or hides a control together with its place in the flow.
void showInFlow(QWidget *control, bool shown)
{
    control->setVisible(shown);
    // The parent must be a unit made by unitOf() or labelled(); for another control this would
    // hide a larger container. Hiding the unit as well leaves no empty widget of fixed height in
    // the flow.
    control->parentWidget()->setVisible(shown);
}

} // namespace

AgentPaneToolbar::AgentPaneToolbar(AgentTerminalPane &pane, QWidget *parent) : QWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("toolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(toolbarSideMargin, toolbarVerticalMargin, toolbarSideMargin, toolbarVerticalMargin);
    row->setSpacing(toolbarSpacing);
    // The session's controls wrap onto further lines where the pane is narrow; the
    // buttons keep to the end of the first.
    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(toolbarSpacing, lineSpacing, controls);
    controls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_sessions = new QComboBox(this);
    m_sessions->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so follow() does
    // not trigger it. The session is found by the id kept in the item, not by its position.
    connect(m_sessions, &QComboBox::activated, this, [this](int index) {
        if (m_workspace)
            m_workspace->selectSession(m_sessions->itemData(index).toUuid());
    });
    flow->addWidget(labelled(QStringLiteral("Session"), m_sessions, controls));

    m_add = new PlainSymbolButton("plus", QStringLiteral("Weitere Claude-Code- oder Codex-Session für dieses Projekt starten"),
                                  this);
    m_add->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_add);
    for (ProjectAgent agent : allCases<ProjectAgent>()) {
        menu->addAction(QStringLiteral("Neue ") + displayName(agent) + QStringLiteral("-Session"), this,
                        [this, agent] { requestNewSession(agent); });
    }
    m_add->setMenu(menu);
    // Qt draws an arrow on a tool button that has a menu; this rule removes it so that the plus
    // stands alone.
    m_add->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    flow->addWidget(unitOf(m_add, controls));

    m_close = new PlainSymbolButton("xmark", QStringLiteral("Gewählte Session beenden und entfernen"), this);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_workspace)
            m_workspace->closeSelectedSession();
    });
    flow->addWidget(unitOf(m_close, controls));

    m_workflow = new QComboBox(this);
    for (const WorkflowItem &item : workflowItems)
        m_workflow->addItem(QString::fromUtf8(item.title), QVariant::fromValue(int(item.workflow)));
    m_workflow->setFixedWidth(workflowPickerWidth);
    connect(m_workflow, &QComboBox::activated, this, [this](int index) {
        if (m_selected)
            m_selected->setSelectedWorkflow(workflowItems[index].workflow);
    });
    flow->addWidget(labelled(QStringLiteral("Modus"), m_workflow, controls));

    // Label and switch share one container, so that follow() can hide or disable both in one call.
    m_approvals = new QWidget(this);
    auto *approvals = new QHBoxLayout(m_approvals);
    approvals->setContentsMargins(0, 0, 0, 0);
    approvals->setSpacing(labelSpacing);
    m_approvalsSwitch = new Switch(m_approvals);
    m_approvalsSwitch->setAccessibleName(QStringLiteral("Auto"));
    m_approvalsSwitch->setToolTip(automaticApprovalsHelp);
    connect(m_approvalsSwitch, &Switch::clicked, this, [this](bool on) {
        if (m_selected)
            m_selected->setAutomaticApprovals(on);
    });
    m_approvalsLabel = Labels::plain(QStringLiteral("Auto"), m_approvals);
    m_approvalsLabel->setToolTip(automaticApprovalsHelp);
    approvals->addWidget(m_approvalsLabel);
    approvals->addWidget(m_approvalsSwitch);
    flow->addWidget(unitOf(m_approvals, controls));

    m_savedPermissions = new SymbolLabel("lock", QStringLiteral("Gespeicherte Rechte"), this);
    m_savedPermissions->setTextFont(Fonts::style(TextStyle::Caption));
    m_savedPermissions->setToolTip(savedPermissionsHelp);
    flow->addWidget(unitOf(m_savedPermissions, controls));

    // Symbol and text are placeholders until follow() sets them from the session's state.
    m_status = new SymbolLabel("circle", QString(), this);
    m_status->setObjectName(QStringLiteral("status"));
    flow->addWidget(unitOf(m_status, controls));
    // Has to come after the last unit is added: heights are fixed once, and a unit added later
    // would keep its own.
    evenUnits(controls);
    // The stretch gives the wrapping controls the width that the buttons leave. Top alignment,
    // here and on the buttons, keeps the buttons level with the first line when the controls take
    // several.
    row->addWidget(controls, 1, Qt::AlignTop);

    m_sync = new QPushButton(QStringLiteral("Sync"), this);
    // Auto-default buttons react to Return inside a dialog; these three are to be pressed
    // deliberately.
    m_sync->setAutoDefault(false);
    const int iconSize = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    m_sync->setIcon(Symbols::icon("arrow.trianglehead.2.clockwise.rotate.90", Colors::label(this), iconSize));
    connect(m_sync, &QPushButton::clicked, this, [this] {
        // The workspace is asked of the pane at the moment of the click, not taken from
        // m_workspace.
        if (AgentTerminalWorkspace *workspace = m_pane.workspace())
            workspace->syncSessions(m_pane.project());
    });
    row->addWidget(m_sync, 0, Qt::AlignTop);

    m_stop = new QPushButton(QStringLiteral("Beenden"), this);
    m_stop->setAutoDefault(false);
    ButtonColours::destructive(m_stop);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_selected)
            m_selected->stop();
    });
    row->addWidget(m_stop, 0, Qt::AlignTop);

    m_start = new QPushButton(QStringLiteral("Starten"), this);
    m_start->setAutoDefault(false);
    ButtonColours::prominent(m_start);
    connect(m_start, &QPushButton::clicked, this, &AgentPaneToolbar::requestStart);
    row->addWidget(m_start, 0, Qt::AlignTop);
}

// Without a workspace or a session just the pointers are stored: the controls keep what they last
// showed, and the handlers that test these pointers do nothing.
void AgentPaneToolbar::follow(AgentTerminalWorkspace *workspace, AgentTerminalSession *selected)
{
    m_workspace = workspace;
    m_selected = selected;
    if (!workspace || !selected)
        return;
    watchTitles(workspace);

    const QList<AgentTerminalSession *> &sessions = workspace->sessions();
    {
        // Rebuilt only when the sessions changed, so that an open menu stays as it is.
        const QSignalBlocker blocker(m_sessions);
        // Compares count, ids and titles in order and stops at the first difference. Sessions A, B
        // against items B, A differ at index 0 and cause a rebuild.
        bool same = m_sessions->count() == sessions.size();
        for (int i = 0; same && i < sessions.size(); ++i)
            same = m_sessions->itemData(i).toUuid() == sessions.at(i)->id()
                && m_sessions->itemText(i) == sessions.at(i)->title();
        if (!same) {
            m_sessions->clear();
            for (const AgentTerminalSession *session : sessions)
                m_sessions->addItem(session->title(), session->id());
        }
        // Set even when the items stayed, as the selection can change without the list changing. A
        // session that is not in the list gives -1, which leaves the picker without a choice.
        m_sessions->setCurrentIndex(int(sessions.indexOf(selected)));
    }
    // The close button needs at least two sessions, so the last one cannot be removed from here.
    showInFlow(m_close, sessions.size() >= 2);

    const bool active = selected->state().isStartingOrRunning();
    // Kept apart from the state: a session that is no longer active can still have its terminal
    // view, and the permission badge and the buttons below depend on the view.
    const bool hasView = selected->terminalView();
    {
        const QSignalBlocker blocker(m_workflow);
        // findData() compares with the int stored for each item, hence the same cast as in the
        // constructor.
        m_workflow->setCurrentIndex(m_workflow->findData(int(selected->selectedWorkflow())));
    }
    m_workflow->setEnabled(!active);

    // Badge and switch exclude each other. A session with saved permissions but no terminal view
    // yet still shows the switch.
    const bool saved = selected->usesSavedPermissions() && hasView;
    showInFlow(m_savedPermissions, saved);
    showInFlow(m_approvals, !saved);
    m_approvalsSwitch->setChecked(selected->automaticApprovals());
    m_approvals->setEnabled(!active);

    const AgentStatusLook look = AgentStatusLook::of(selected->state());
    m_status->setSymbol(look.symbol);
    m_status->setText(look.text);
    m_status->setColour(look.colour(this));
    m_savedPermissions->setColour(Colors::secondaryLabel(this));

    // Counts by isRunning(), not by isStartingOrRunning() as above. With three sessions of which
    // one is running the count is 1, so "Sync" is disabled and its tooltip asks for two.
    const auto running = std::count_if(sessions.begin(), sessions.end(),
                                       [](const AgentTerminalSession *s) { return s->state().isRunning(); });
    m_sync->setEnabled(running >= 2);
    m_sync->setToolTip(syncHelp(int(running)));

    // Both lines go by the view, so a session that has ended but still shows its terminal offers
    // "Beenden" and "Neu starten" side by side.
    m_stop->setVisible(hasView);
    m_start->setText(hasView ? QStringLiteral("Neu starten") : QStringLiteral("Starten"));
}

QString AgentPaneToolbar::syncHelp(int runningSessions)
{
    return runningSessions < 2
        ? QStringLiteral("Mindestens zwei vollständig gestartete Sessions werden zum Synchronisieren benötigt.")
        : QStringLiteral("Arbeitsstände aller laufenden Sessions gegenseitig austauschen");
}

// Keeps the picker's titles current between two calls of follow(): a session that changes its
// agent updates its own item, without a rebuild that would disturb an open menu.
void AgentPaneToolbar::watchTitles(AgentTerminalWorkspace *workspace)
{
    // The same sessions in the same order are already being watched; connecting again would run
    // the handler several times per change.
    if (m_watchedSessions == workspace->sessions())
        return;
    // The old connections go first, or sessions that stay in the list would be connected twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_titleWatches))
        disconnect(connection);
    m_titleWatches.clear();
    m_watchedSessions = workspace->sessions();
    for (AgentTerminalSession *session : m_watchedSessions) {
        m_titleWatches.append(connect(session, &AgentTerminalSession::selectedAgentChanged, this, [this, session] {
            // Looked up at the time of the signal, because the position may have changed since
            // connecting; -1 means that the picker has no item for this session.
            const int index = m_sessions->findData(session->id());
            if (index >= 0)
                m_sessions->setItemText(index, session->title());
        }));
    }
}

void AgentPaneToolbar::requestNewSession(ProjectAgent agent)
{
    if (!m_selected)
        return;
    // sessionID is left unset, which sets this request apart from requestStart(). The new session
    // takes over the workflow and the approval setting of the selected one.
    PendingAgentLaunch request;
    request.agent = agent;
    request.workflow = m_selected->selectedWorkflow();
    request.automaticApprovals = m_selected->automaticApprovals();
    m_pane.setPendingLaunch(request);
}

void AgentPaneToolbar::requestStart()
{
    if (!m_selected)
        return;
    PendingAgentLaunch request;
    request.agent = m_selected->selectedAgent();
    request.workflow = m_selected->selectedWorkflow();
    request.automaticApprovals = m_selected->automaticApprovals();
    // The id ties the launch to the selected session. "Starten" and "Neu starten" are the same
    // button and both come through here.
    request.sessionID = m_selected->id();
    m_pane.setPendingLaunch(request);
}

} // namespace tsn
