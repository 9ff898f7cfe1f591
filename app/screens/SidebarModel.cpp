/*
 * Turns the app model's state into the flat list of rows the sidebar shows. rowsFor() builds the
 * complete list from scratch, and every watched signal leads to rebuild(), which compares the new
 * list with the one in m_rows. It then does nothing, reports single changed rows or resets the
 * model, depending on how far the two differ. Views read m_rows only through the model's methods,
 * so it must change nowhere but there.
 */
#include "app/screens/SidebarModel.h"

#include "app/agent/AgentTerminalSessionStore.h"
#include "app/model/AppModel.h"
#include "app/screens/SidebarView.h"

namespace tsn {

namespace {

// Rows made without an item, such as headers and the gap, cannot be selected; see flags().
SidebarRow line(SidebarRow::Kind kind, const QString &text = {}, std::optional<SidebarItem> item = {})
{
    SidebarRow row;
    row.kind = kind;
    row.text = text;
    row.item = std::move(item);
    return row;
}

SidebarRow header(const QString &title) { return line(SidebarRow::Kind::Header, title); }

SidebarRow footer(const QString &title, Symbol icon, SidebarItem item, const std::optional<SidebarItem> &selection)
{
    SidebarRow row = line(SidebarRow::Kind::Footer, title, item);
    row.isSelected = selection == item;
    row.icon = icon;
    return row;
}

// The rows differ only in what they show, not in what they are.
bool sameLines(const QList<SidebarRow> &a, const QList<SidebarRow> &b)
{
    // Texts are left out on purpose: a renamed project or a header going from "Projekte" to
    // "Weitere Projekte" counts as the same line, while a project that moves to another place does
    // not.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].item != b[i].item)
            return false;
    }
    return true;
}

} // namespace

SidebarModel::SidebarModel(AppModel &model, QObject *parent) : QAbstractListModel(parent), m_model(model)
{
    // No reset is announced here, since no view can be attached during construction.
    m_rows = rowsFor(model);
    // The braced list has one element type, so only signals with the same signature can stand in
    // it.
    for (auto signal : {&AppModel::projectsChanged, &AppModel::showHiddenChanged, &AppModel::isScanningChanged,
                        &AppModel::statusesChanged, &AppModel::sidebarSelectionChanged})
        connect(&model, signal, this, &SidebarModel::rebuild);
    // A project's group follows the status of the platform its screen shows.
    connect(&model, &AppModel::platformChoiceChanged, this, &SidebarModel::rebuild);
    connect(&model.hidden(), &HiddenProjectsStore::hiddenIDsChanged, this, &SidebarModel::rebuild);
    connect(&model.agentSessions(), &AgentTerminalSessionStore::activitiesChanged, this, &SidebarModel::rebuild);
}

QList<SidebarRow> SidebarModel::rowsFor(AppModel &model)
{
    const std::optional<SidebarItem> selection = model.sidebarSelection();
    const QSet<QString> hidden = model.hidden().hiddenIDs();
    const AgentTerminalSessionStore &agents = model.agentSessions();
    QList<SidebarRow> rows;
    const auto appendProjects = [&](const QList<XcodeProject> &projects) {
        for (const XcodeProject &project : projects) {
            SidebarRow row = line(SidebarRow::Kind::Project, project.name, SidebarItem::project(project.id));
            // Both sides are optionals; with nothing selected the comparison is false for each
            // project.
            row.isSelected = selection == row.item;
            row.isHidden = hidden.contains(project.id);
            row.hasFastlane = project.hasFastlane;
            row.activity = agents.activity(project.id);
            rows.append(row);
        }
    };

    const QList<XcodeProject> live = SidebarView::liveProjects(model);
    const QList<XcodeProject> preparing = SidebarView::preparingProjects(model);
    if (!live.isEmpty()) {
        rows.append(header(QStringLiteral("Live")));
        appendProjects(live);
    }
    if (!preparing.isEmpty()) {
        rows.append(header(QStringLiteral("In Vorbereitung")));
        appendProjects(preparing);
    }
    // The last header is always there; its title says "Weitere" only when a group stands above it.
    const bool grouped = !live.isEmpty() || !preparing.isEmpty();
    rows.append(header(grouped ? QStringLiteral("Weitere Projekte") : QStringLiteral("Projekte")));
    // Asks for all visible projects, not just the remaining ones: when each project sits in a
    // group above, the last header simply has no rows and no "nothing found" line.
    if (model.visibleProjects().isEmpty()) {
        rows.append(line(SidebarRow::Kind::EmptyState, model.isScanning() ? QStringLiteral("Suche Projekte…")
                                                                           : QStringLiteral("Keine Projekte gefunden")));
    }
    appendProjects(SidebarView::otherProjects(model));

    rows.append(line(SidebarRow::Kind::Gap));
    rows.append(footer(QStringLiteral("App Store Connect"), "person.badge.key.fill", SidebarItem::connection(),
                       selection));
    rows.append(footer(QStringLiteral("Einstellungen"), "gearshape.fill", SidebarItem::settings(), selection));
    return rows;
}

int SidebarModel::rowOf(const SidebarItem &item) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Rows without an item never match, because an empty optional differs from any item.
        if (m_rows[i].item == item)
            return int(i);
    }
    return -1;
}

// A list has no children, so a valid parent, which would be one of the rows, has none.
int SidebarModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SidebarRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::AccessibleDescriptionRole:
        // Without agent activity the variant is invalid, so there is no description to read out.
        return row.activity ? SidebarView::agentBadgeLabel(*row.activity) : QVariant();
    case KindRole:
        return int(row.kind);
    case SelectedRole:
        return row.isSelected;
    case HiddenRole:
        return row.isHidden;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    // Headers, the empty-state line and the gap carry no item and get no flags, which keeps them
    // out of selection and keyboard movement.
    if (!index.isValid() || index.row() >= m_rows.size() || !m_rows.at(index.row()).item)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void SidebarModel::rebuild()
{
    QList<SidebarRow> rows = rowsFor(m_model);
    // Several signals may arrive for one change; an equal list ends here, so views are not
    // disturbed for nothing.
    if (rows == m_rows)
        return;
    if (!sameLines(rows, m_rows)) {
        // Rows came, went or moved. A reset makes views drop their selection and current row, so
        // it is kept for this case.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // m_rows gets the new rows before any signal goes out, because views call data() while
    // dataChanged() is being delivered. sameLines() has made sure both lists are equally long, so
    // old[i] exists for each i.
    const QList<SidebarRow> old = std::exchange(m_rows, std::move(rows));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != old[i])
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

} // namespace tsn
