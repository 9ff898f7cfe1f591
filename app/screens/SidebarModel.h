#pragma once
#include "app/agent/AgentProjectActivity.h"
#include "app/kit/Symbol.h"
#include "core/ProjectChoices.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

class AppModel;

// One line of the project sidebar.
struct SidebarRow {
    enum class Kind {
        Header,     // a section's title
        Project,    // a project row
        EmptyState, // "Suche Projekte…" or "Keine Projekte gefunden"
        Gap,        // the space before the footer section, which has no title
        Footer,     // "App Store Connect" or "Einstellungen"
    };

    Kind kind = Kind::Header;
    QString text; // the title, the empty-state text, the project's name or the entry's label
    // What a click selects: the project or the footer entry.
    std::optional<SidebarItem> item;
    bool isSelected = false; // drawn highlighted
    bool isHidden = false;   // a hidden project, listed while hidden ones are shown
    bool hasFastlane = false;
    std::optional<AgentProjectActivity> activity; // the project's agents, when any
    std::optional<Symbol> icon;                   // footer entries

    bool operator==(const SidebarRow &) const = default;
};

// The lines of the project sidebar as a list model, derived afresh from the app model,
// the hidden-projects store and the agent session store whenever one of them changes:
// the sections "Live", "In Vorbereitung" and "Weitere Projekte" (or "Projekte"), then
// the footer entries. Rows that only change their look are updated in place; the list
// is reset when its lines change. `model` must outlive it. GUI thread only.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, SelectedRole, HiddenRole };

    explicit SidebarModel(AppModel &model, QObject *parent = nullptr);

    // The lines for the model's present state.
    static QList<SidebarRow> rowsFor(AppModel &model);

    const QList<SidebarRow> &rows() const { return m_rows; }
    const SidebarRow &row(int index) const { return m_rows.at(index); }
    // The row that selects `item`; -1 when none does.
    int rowOf(const SidebarItem &item) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuild();

    AppModel &m_model;
    QList<SidebarRow> m_rows;
};

} // namespace tsn
