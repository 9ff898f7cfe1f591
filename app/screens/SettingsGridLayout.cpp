/*
 * Lays the settings cards out row by row in one or two equal columns. arrange() does the whole
 * walk: heightForWidth() runs it only to measure and setGeometry() runs it to place, so the
 * reported height and the real placement follow the same arithmetic. The column count and the
 * centring come from static helpers that need no instance.
 */
#include "app/screens/SettingsGridLayout.h"

#include <QWidget>
#include <algorithm>

namespace tsn {

namespace {

int itemHeight(const QLayoutItem *item, int width)
{
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(height, item->minimumSize().height());
}

} // namespace

SettingsGridLayout::SettingsGridLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

SettingsGridLayout::~SettingsGridLayout()
{
    // The layout owns its items, not the widgets in them. The loop ends because takeAt() returns
    // null once the list is empty.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int SettingsGridLayout::columnsFor(int availableWidth)
{
    const int inner = std::min(availableWidth, maximumWidth) - 2 * margin;
    // n columns have n - 1 gaps, so one gap is added before dividing: a width of 736 gives (696 +
    // 16) / 356 = 2, while 735 gives 1. The clamp keeps one column even where `inner` is negative.
    const int fitting = (inner + columnSpacing) / (minimumColumnWidth + columnSpacing);
    return std::clamp(fitting, 1, maximumColumns);
}

QRect SettingsGridLayout::gridRect(const QRect &available)
{
    const int width = std::min(available.width(), maximumWidth);
    return QRect(available.x() + (available.width() - width) / 2, available.y(), width, available.height());
}

void SettingsGridLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *SettingsGridLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *SettingsGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int SettingsGridLayout::arrange(const QRect &available, bool apply) const
{
    const int columns = columnsFor(available.width());
    const QRect grid = gridRect(available).adjusted(margin, margin, -margin, -margin);
    // At a width of 1040 with two columns this is (1000 - 16) / 2 = 492; the floor of 0 covers
    // widths smaller than the margins.
    const int columnWidth = std::max(0, (grid.width() - (columns - 1) * columnSpacing) / columns);

    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        // Empty items, such as those of hidden widgets, take no cell, so the cards after them move
        // up.
        if (!item->isEmpty())
            visible.append(item);
    }
    int y = grid.y();
    // `row` is the index of the row's first item, not a row number.
    for (qsizetype row = 0; row < visible.size(); row += columns) {
        if (row > 0)
            y += rowSpacing;
        int rowHeight = 0;
        for (int column = 0; column < columns && row + column < visible.size(); ++column) {
            QLayoutItem *item = visible.at(row + column);
            const int height = itemHeight(item, columnWidth);
            rowHeight = std::max(rowHeight, height);
            if (apply)
                item->setGeometry(QRect(grid.x() + column * (columnWidth + columnSpacing), y, columnWidth, height));
        }
        y += rowHeight;
    }
    // The height counts from the top of `available`: rows of 100 and 80 give 20 + 100 + 16 + 80 +
    // 20 = 236.
    return y + margin - available.y();
}

int SettingsGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize SettingsGridLayout::sizeHint() const
{
    return QSize(maximumWidth, heightForWidth(maximumWidth));
}

QSize SettingsGridLayout::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->minimumSize().width());
    // Room for the widest item in a single column; the height stays 0 because it depends on the
    // width and comes from heightForWidth().
    return QSize(width + 2 * margin, 0);
}

void SettingsGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace tsn
