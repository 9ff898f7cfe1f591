#include "app/kit/FlowLayout.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace tsn {

namespace {

// One walk over the children, shared by both passes: calls place(index, x, y) for each
// child and returns the widest right edge and the bottom of the last line.
template <typename Place>
QSizeF flow(const QList<QSizeF> &sizes, qreal available, qreal spacing, qreal lineSpacing, Place place)
{
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widest = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes[i];
        // The gap after the previous child is already in x; a child ending exactly at the
        // available width stays on the line, and the first child of a line never breaks.
        if (x > 0 && x + size.width() > available) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        place(i, x, y);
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
    QSizeF size = flow(sizes, available, spacing, lineSpacing, [](qsizetype, qreal, qreal) {});
    if (!std::isinf(available))
        size.setWidth(std::min(available, size.width()));
    return size;
}

QList<QPointF> FlowLayout::positions(const QList<QSizeF> &sizes, const QRectF &rect, qreal spacing, qreal lineSpacing)
{
    QList<QPointF> result(sizes.size());
    flow(sizes, rect.width(), spacing, lineSpacing,
         [&](qsizetype index, qreal x, qreal y) { result[index] = rect.topLeft() + QPointF(x, y); });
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

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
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

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = fittingSize(visibleSizes(), inner, m_spacing, m_lineSpacing);
    return qCeil(size.height()) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = fittingSize(visibleSizes(), std::nullopt, m_spacing, m_lineSpacing);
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
    const QList<QPointF> points = positions(sizes, QRectF(inner), m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(QRect(points[i].toPoint(), sizes[i].toSize()));
}

} // namespace tsn
