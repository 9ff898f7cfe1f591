#pragma once
#include "app/agent/AgentProjectActivity.h"
#include "core/XcodeProject.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

class QListView;
class QMenu;
class QModelIndex;

namespace tsn {

class AppModel;
class PlainSymbolButton;
class SidebarModel;

// The left column of the main window: the scanned projects grouped by their App Store
// state, each with its hidden marker and agent badge, then the entries "App Store
// Connect" and "Einstellungen". A tool row on top shows and hides the hidden projects
// and rescans the projects folder. It keeps nothing of its own: it follows the app
// model, the hidden-projects store and the agent activities, and every click writes the
// model's sidebar selection. By keyboard the list is a stop of the Tab order: Up and
// Down move a visibly marked row, starting at the highlighted one, and Return or Enter
// opens it. `model` must outlive the view. GUI thread only.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(AppModel &model, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The visible projects, in list order, whose status has a live version.
    static QList<XcodeProject> liveProjects(const AppModel &model);
    // ... whose status has none.
    static QList<XcodeProject> preparingProjects(const AppModel &model);
    // ... for which no status is known.
    static QList<XcodeProject> otherProjects(const AppModel &model);

    // The badge's help: "2 aktiv · 1× Codex, 1× Claude Code · synchronisiert um 14:05";
    // the time of the sync in `locale`'s short format.
    static QString agentActivitySummary(const AgentProjectActivity &activity, const QLocale &locale = QLocale());
    // The badge's accessible label: "<n> Agent-Sitzungen starten" while any session
    // starts, else "<n> aktive Agent-Sitzungen".
    static QString agentBadgeLabel(const AgentProjectActivity &activity);

    SidebarModel *listModel() const { return m_rows; }
    QListView *list() const { return m_list; }
    // The tool row's buttons.
    PlainSymbolButton *hiddenToggle() const { return m_hiddenToggle; }
    PlainSymbolButton *refreshButton() const { return m_refresh; }
    // The context menu of the row at `index`: "Ausblenden" or "Einblenden" for a
    // project, nothing for other rows. The caller owns the menu.
    QMenu *contextMenu(const QModelIndex &index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void select(const QModelIndex &index);
    void showContextMenu(const QPoint &position);
    void updateToolRow();
    void syncSelection();
    // The first row that selects something; -1 when there is none.
    int firstEntryRow() const;
    void placeSpinners();

    AppModel &m_model;
    SidebarModel *m_rows = nullptr;
    QListView *m_list = nullptr;
    PlainSymbolButton *m_hiddenToggle = nullptr;
    PlainSymbolButton *m_refresh = nullptr;
    int m_highlightedRow = -1; // the highlighted row the keyboard's row last moved to
};

} // namespace tsn
