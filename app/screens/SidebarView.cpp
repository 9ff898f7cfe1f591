/*
 * Builds the sidebar's widgets and keeps them in step with the app model. Input travels one way:
 * clicks, Return and menu actions write to the AppModel or its hidden-projects store and touch no
 * widget themselves. The answer comes back by signals: those about scanning and hidden projects
 * run updateToolRow, while a reset or data change of the SidebarModel runs syncSelection and then
 * placeSpinners. The static functions, which group the projects and word the badge's texts, need
 * no view.
 */
#include "app/screens/SidebarView.h"

#include "app/agent/AgentTerminalSessionStore.h"
#include "app/kit/Colors.h"
#include "app/kit/Symbols.h"
#include "app/model/AppModel.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarRowDelegate.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tsn {

namespace {

// Compares optionals, where nullopt equals only nullopt. The arguments false, true and nullopt
// therefore split the visible projects into three groups without overlap, each in the order of
// visibleProjects.
QList<XcodeProject> projectsWhere(const AppModel &model, std::optional<bool> unreleased)
{
    QList<XcodeProject> projects;
    for (const XcodeProject &project : model.visibleProjects()) {
        if (model.isUnreleased(project) == unreleased)
            projects.append(project);
    }
    return projects;
}

} // namespace

SidebarView::SidebarView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The sidebar's own tools sit on top of it: the window has no toolbar.
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(8, 6, 8, 2);
    tools->setSpacing(2);
    tools->addStretch(1);
    // Created without a help text because that depends on the hidden count and the present mode;
    // updateToolRow fills it in before the constructor ends.
    m_hiddenToggle = new PlainSymbolButton("eye.slash", QString(), this);
    m_refresh = new PlainSymbolButton("arrow.clockwise", QStringLiteral("Projekte aktualisieren"), this);
    tools->addWidget(m_hiddenToggle);
    tools->addWidget(m_refresh);
    column->addLayout(tools);

    m_rows = new SidebarModel(model, this);
    m_list = new QListView(this);
    m_list->setModel(m_rows);
    // The list is given as parent because setItemDelegate does not take ownership.
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Keeps mouse and keys from changing the selection, while calls on the selection model still
    // work; syncSelection depends on that.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Projekte"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    // A transparent base and a viewport that does not fill itself let the tone from paintEvent
    // show through behind the rows.
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    // A click can also emit activated, depending on the platform's style, so select may run twice
    // for one row and has to stay harmless when repeated.
    connect(m_list, &QListView::clicked, this, &SidebarView::select);
    connect(m_list, &QListView::activated, this, &SidebarView::select);
    connect(m_list, &QListView::customContextMenuRequested, this, &SidebarView::showContextMenu);
    // Flips only the model's flag; the button's symbol follows when showHiddenChanged reaches
    // updateToolRow.
    connect(m_hiddenToggle, &QToolButton::clicked, this, [this] { m_model.setShowHidden(!m_model.showHidden()); });
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_model.refresh(); });
    connect(&model, &AppModel::isScanningChanged, this, &SidebarView::updateToolRow);
    connect(&model, &AppModel::showHiddenChanged, this, &SidebarView::updateToolRow);
    connect(&model.hidden(), &HiddenProjectsStore::hiddenIDsChanged, this, &SidebarView::updateToolRow);
    const auto followRows = [this] {
        syncSelection();
        placeSpinners();
    };
    // These connections must come after setModel. Slots run in the order they were connected, so
    // the view and its selection model handle a reset first; the other way round they would throw
    // away the current row and spinners just set.
    connect(m_rows, &QAbstractItemModel::modelReset, this, followRows);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, followRows);
    // The signals report later changes only, so the first state is applied by hand.
    updateToolRow();
    syncSelection();
    placeSpinners();
}

SidebarView::~SidebarView() = default;

QList<XcodeProject> SidebarView::liveProjects(const AppModel &model) { return projectsWhere(model, false); }

QList<XcodeProject> SidebarView::preparingProjects(const AppModel &model) { return projectsWhere(model, true); }

QList<XcodeProject> SidebarView::otherProjects(const AppModel &model) { return projectsWhere(model, std::nullopt); }

// The kinds are counted over starting and active sessions together, "aktiv" over active ones
// alone. One starting Claude and two active Codex sessions without a sync give "2 aktiv · 1
// startet · 2× Codex, 1× Claude Code · nicht synchronisiert".
QString SidebarView::agentActivitySummary(const AgentProjectActivity &activity, const QLocale &locale)
{
    const QList<ProjectAgent> all = activity.starting + activity.active;
    const qsizetype codex = all.count(ProjectAgent::Codex);
    const qsizetype claude = all.count(ProjectAgent::Claude);
    QStringList kinds;
    if (codex > 0)
        kinds.append(QString::number(codex) + QStringLiteral("× ") + displayName(ProjectAgent::Codex));
    if (claude > 0)
        kinds.append(QString::number(claude) + QStringLiteral("× ") + displayName(ProjectAgent::Claude));

    QStringList parts{QString::number(activity.active.size()) + QStringLiteral(" aktiv")};
    if (!activity.starting.isEmpty())
        parts.append(QString::number(activity.starting.size()) + QStringLiteral(" startet"));
    if (!kinds.isEmpty())
        parts.append(kinds.join(QStringLiteral(", ")));
    // Below two active sessions the hint about syncing replaces the sync state, even if an earlier
    // sync time is recorded.
    if (activity.active.size() < 2)
        parts.append(QStringLiteral("Sync ab 2 aktiven Sessions"));
    else if (activity.isSynced && activity.lastSync)
        parts.append(QStringLiteral("synchronisiert um ")
                     + locale.toString(activity.lastSync->toLocalTime().time(), QLocale::ShortFormat));
    else
        parts.append(QStringLiteral("nicht synchronisiert"));
    return parts.join(QStringLiteral(" · "));
}

QString SidebarView::agentBadgeLabel(const AgentProjectActivity &activity)
{
    // Follows the same precedence as the badge: with one session starting and three active, the
    // label speaks of the one that starts.
    if (!activity.starting.isEmpty())
        return QString::number(activity.starting.size()) + QStringLiteral(" Agent-Sitzungen starten");
    return QString::number(activity.active.size()) + QStringLiteral(" aktive Agent-Sitzungen");
}

void SidebarView::select(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A copy, not a reference: setting the selection can make the model rebuild its rows while the
    // call is still running. Lines without an item ignore the click.
    const std::optional<SidebarItem> item = m_rows->row(index.row()).item;
    if (item)
        m_model.setSidebarSelection(item);
}

QMenu *SidebarView::contextMenu(const QModelIndex &index)
{
    if (!index.isValid() || m_rows->row(index.row()).kind != SidebarRow::Kind::Project)
        return nullptr;
    const SidebarRow &row = m_rows->row(index.row());
    // Captured by value in the actions, since the rows may be rebuilt while the menu is open.
    // Reading it relies on project rows having their item set.
    const QString id = row.item->projectID;
    auto *menu = new QMenu(this);
    const QColor colour = Colors::label(menu);
    const int size = Symbols::sizeFor(menu->font());
    if (row.isHidden) {
        menu->addAction(Symbols::icon("eye", colour, size), QStringLiteral("Einblenden"), this,
                        [this, id] { m_model.hidden().unhide(id); });
    } else {
        menu->addAction(Symbols::icon("eye.slash", colour, size), QStringLiteral("Ausblenden"), this,
                        [this, id] { m_model.hide(id); });
    }
    return menu;
}

void SidebarView::showContextMenu(const QPoint &position)
{
    QMenu *menu = contextMenu(m_list->indexAt(position));
    if (!menu)
        return;
    // popup returns at once, so the menu has to outlive this function and deletes itself on
    // closing. The position is in viewport coordinates, hence the mapping through the viewport and
    // not the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void SidebarView::updateToolRow()
{
    const qsizetype hidden = m_model.hidden().hiddenIDs().size();
    // With no hidden projects there is nothing to toggle, so the button goes away whatever
    // showHidden says.
    m_hiddenToggle->setVisible(hidden > 0);
    // The symbol shows the present state, the help names what the next click does: an open eye
    // goes with the offer to hide them again.
    m_hiddenToggle->setSymbol(m_model.showHidden() ? Symbol("eye") : Symbol("eye.slash"));
    m_hiddenToggle->setHelp(m_model.showHidden() ? QStringLiteral("Ausgeblendete Projekte verbergen")
                                                 : QString::number(hidden) + QStringLiteral(" ausgeblendete anzeigen"));
    m_refresh->setEnabled(!m_model.isScanning());
}

void SidebarView::syncSelection()
{
    // The rows draw their highlight themselves; the view's selection mirrors it so that
    // assistive tools read the selected row as selected.
    const std::optional<SidebarItem> selection = m_model.sidebarSelection();
    // -1 stands both for no selection and for a selected item that has no row at the moment, such
    // as a project that has left the list.
    const int row = selection ? m_rows->rowOf(*selection) : -1;
    if (row < 0)
        m_list->selectionModel()->clearSelection();
    else
        m_list->selectionModel()->select(m_rows->index(row), QItemSelectionModel::ClearAndSelect);
    // The keyboard's row starts at the highlighted one and moves there again whenever the
    // highlight moves (a click, the settings command); Up and Down go on from there, and
    // Return opens the row they reached.
    const QModelIndex current = m_list->currentIndex();
    // With the highlight on row 3 and the keyboard on row 5, a mere data change leaves row 5
    // alone; if the highlight moves to 4, the keyboard follows to 4. After a reset the current
    // index is invalid and gets placed again, as it does when its row is no longer enabled.
    if (row != m_highlightedRow || !current.isValid() || !(m_rows->flags(current) & Qt::ItemIsEnabled)) {
        m_highlightedRow = row;
        const int start = row >= 0 ? row : firstEntryRow();
        // NoUpdate moves the current index without disturbing the selection set above.
        if (start >= 0)
            m_list->selectionModel()->setCurrentIndex(m_rows->index(start), QItemSelectionModel::NoUpdate);
    }
}

// Passing over rows without an item keeps the keyboard from starting on a line that opens nothing.
int SidebarView::firstEntryRow() const
{
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        if (m_rows->row(i).item)
            return i;
    }
    return -1;
}

// Can run any number of times: it goes through the rows, removes overlays no longer needed, reuses
// those in place and creates the ones that are lacking.
void SidebarView::placeSpinners()
{
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        const SidebarRow &row = m_rows->row(i);
        const QModelIndex index = m_rows->index(i);
        QPointer<QWidget> overlay = m_list->indexWidget(index);
        // Has to agree with the delegate's test for a starting session, which leaves the badge's
        // place blank; a mismatch would show the spinner over the symbol or an empty spot.
        const bool starting = row.kind == SidebarRow::Kind::Project && row.activity && !row.activity->starting.isEmpty();
        if (!starting) {
            if (overlay) {
                m_list->setIndexWidget(index, nullptr);
                // Clearing the index widget may already have destroyed the overlay; the QPointer
                // is then null and deleteLater is skipped.
                if (overlay)
                    overlay->deleteLater();
            }
            continue;
        }
        if (!overlay) {
            // Over the whole row, letting clicks and help through to the list below.
            overlay = new QWidget;
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *layout = new QHBoxLayout(overlay);
            // The same 8 + 8 px that badgeRect takes off, so in a 200 px row a 14 px spinner
            // covers x 170 to 183, just like the badge.
            layout->setContentsMargins(0, 0, SidebarRowDelegate::highlightInset + SidebarRowDelegate::contentPadding, 0);
            layout->addStretch(1);
            layout->addWidget(new ActivitySpinner(SidebarRowDelegate::spinnerSize, overlay), 0, Qt::AlignVCenter);
            m_list->setIndexWidget(index, overlay);
        }
        // Runs for reused overlays too, because the selection or the number of starting sessions
        // may have changed since they were made.
        auto *spinner = overlay->findChild<ActivitySpinner *>();
        spinner->setColour(row.isSelected ? Colors::sidebarEmphasis() : Colors::accent(this));
        spinner->setAccessibleName(agentBadgeLabel(*row.activity));
    }
}

void SidebarView::paintEvent(QPaintEvent *)
{
    // Replaces the label colour's own alpha, leaving a 3.5 % tint over whatever lies behind the
    // sidebar.
    QColor tone = Colors::label(this);
    tone.setAlphaF(0.035f);
    QPainter(this).fillRect(rect(), tone);
}

} // namespace tsn
