#include "app/kit/FlowLayout.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace tsn {

namespace {

// One walk over the children, shared by both passes: calls place(index, x, y, shown) for
// each child and returns the widest right edge and the bottom of the last line. A child
// marked in `separators` stands between two children of one line: at the start of a line,
// or where the child after it would not fit beside it, it is not shown and takes no place.
template <typename Place>
QSizeF flow(const QList<QSizeF> &sizes, const QList<bool> &separators, qreal available, qreal spacing,
            qreal lineSpacing, Place place)
{
    const auto isSeparator = [&separators](qsizetype index) { return separators.value(index, false); };
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widest = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes[i];
        if (isSeparator(i)) {
            qsizetype next = i + 1;
            while (next < sizes.size() && isSeparator(next))
                ++next;
            if (x <= 0 || next >= sizes.size() || x + size.width() + spacing + sizes[next].width() > available) {
                place(i, x, y, false);
                continue;
            }
        }
        // The gap after the previous child is already in x; a child ending exactly at the
        // available width stays on the line, and the first child of a line never breaks.
        if (x > 0 && x + size.width() > available) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        place(i, x, y, true);
        widest = std::max(widest, x + size.width());
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + spacing;
    }
    return QSizeF(widest, y + lineHeight);
}

} // namespace

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSizeF FlowLayout::fittingSize(const QList<QSizeF> &sizes, std::optional<qreal> proposedWidth, qreal spacing,
                               qreal lineSpacing)
{
    const qreal available = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    QSizeF size = flow(sizes, {}, available, spacing, lineSpacing, [](qsizetype, qreal, qreal, bool) {});
    if (!std::isinf(available))
        size.setWidth(std::min(available, size.width()));
    return size;
}

QList<QPointF> FlowLayout::positions(const QList<QSizeF> &sizes, const QRectF &rect, qreal spacing, qreal lineSpacing)
{
    QList<QPointF> result(sizes.size());
    flow(sizes, {}, rect.width(), spacing, lineSpacing,
         [&](qsizetype index, qreal x, qreal y, bool) { result[index] = rect.topLeft() + QPointF(x, y); });
    return result;
}

void FlowLayout::setLineSpacing(qreal lineSpacing)
{
    m_lineSpacing = lineSpacing;
    invalidate();
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

void FlowLayout::addSeparator(QWidget *separator)
{
    addChildWidget(separator);
    auto *item = new QWidgetItem(separator);
    m_separators.insert(item);
    addItem(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    m_separators.remove(item);
    invalidate();
    return item;
}

QList<QLayoutItem *> FlowLayout::visibleItems() const
{
    QList<QLayoutItem *> items;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

QList<QSizeF> FlowLayout::visibleSizes() const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : visibleItems())
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QList<bool> FlowLayout::visibleSeparators() const
{
    QList<bool> separators;
    for (QLayoutItem *item : visibleItems())
        separators.append(m_separators.contains(item));
    return separators;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = flow(visibleSizes(), visibleSeparators(), inner, m_spacing, m_lineSpacing,
                             [](qsizetype, qreal, qreal, bool) {});
    return qCeil(size.height()) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = flow(visibleSizes(), visibleSeparators(), std::numeric_limits<qreal>::infinity(), m_spacing,
                             m_lineSpacing, [](qsizetype, qreal, qreal, bool) {});
    return QSize(qCeil(size.width()), qCeil(size.height())).grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    // A widget cannot draw its children beyond its own edges, so the layout asks for the
    // width of its widest child: such a child still keeps its full width on a line of
    // its own, and stays visible. The height follows the width (heightForWidth).
    QSizeF largest;
    for (const QSizeF &size : visibleSizes())
        largest = largest.expandedTo(size);
    return QSize(qCeil(largest.width()), qCeil(largest.height())).grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    QList<QSizeF> sizes;
    for (QLayoutItem *item : items)
        sizes.append(QSizeF(item->sizeHint()));
    flow(sizes, visibleSeparators(), inner.width(), m_spacing, m_lineSpacing,
         [&](qsizetype index, qreal x, qreal y, bool shown) {
             const QPoint corner = (QPointF(inner.topLeft()) + QPointF(x, y)).toPoint();
             // A separator left out keeps no room: drawn at no size, it shows nothing.
             items[index]->setGeometry(QRect(corner, shown ? sizes[index].toSize() : QSize(0, 0)));
         });
}

} // namespace tsn
