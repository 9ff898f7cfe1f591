#pragma once
#include <QStyledItemDelegate>

namespace tsn {

struct SidebarRow;

// Draws the lines of the project sidebar (SidebarModel): section titles, project rows
// with their icon, name, hidden marker and agent badge, the empty-state text and the
// footer entries, each highlighted in the accent with its content in the sidebar
// emphasis while it is the selection; the keyboard's current row carries a ring while
// the list has the focus. A starting agent's spinner is a widget the view
// places over the badge's place. The badge shows the agent summary as its help.
// GUI thread only.
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Space kept at either side of a row's content: the highlight's inset and its padding.
    static constexpr int highlightInset = 8;
    static constexpr int contentPadding = 8;
    static constexpr int spinnerSize = 14;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the agent badge of `row` sits in a row drawn in `rect`; empty without one.
    static QRect badgeRect(const SidebarRow &row, const QRect &rect);

private:
    static const SidebarRow *rowOf(const QModelIndex &index);
};

} // namespace tsn
