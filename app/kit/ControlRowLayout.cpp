/*
 * Lays out two items, the leading one at index 0 and the control at index 1. Measuring and placing
 * share arrange(), so the height reported for a width matches the one used when the row is placed.
 * With either item absent the sizes are empty and nothing is placed.
 */
#include "app/kit/ControlRowLayout.h"

#include <QWidget>

namespace tsn {

ControlRowLayout::ControlRowLayout(QWidget *leading, QWidget *control, QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(leading);
    addWidget(control);
}

ControlRowLayout::~ControlRowLayout()
{
    // A layout owns its items, not the widgets in them, which their parent widget deletes.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ControlRowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

// An index out of range gives null, as QLayout expects when it walks the items.
QLayoutItem *ControlRowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *ControlRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The item leaves the list and belongs to the caller from here on.
    return m_items.takeAt(index);
}

bool ControlRowLayout::isSideBySide(int width) const
{
    if (!leading() || !control())
        return true;
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // With no margins, a leading minimum of 120 and a control of 80 need 120 + 8 + 80 = 208; at
    // 207 the control goes below.
    return inner >= leading()->minimumSize().width() + gap + control()->sizeHint().width();
}

int ControlRowLayout::leadingHeight(int width) const
{
    const QLayoutItem *item = leading();
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int ControlRowLayout::arrange(const QRect &rect, bool apply) const
{
    if (!leading() || !control())
        return 0;
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    // Caps the control's width at the inner width but leaves its height free, because
    // heightForWidth() measures with a rectangle of height 0.
    const QSize controlSize = control()->sizeHint().boundedTo(inner.size().expandedTo(QSize(0, QWIDGETSIZE_MAX)));
    int height = 0;
    if (isSideBySide(rect.width())) {
        const int leadingWidth = inner.width() - gap - controlSize.width();
        const int leadingTall = leadingHeight(leadingWidth);
        height = std::max(leadingTall, controlSize.height());
        if (apply) {
            // Each part is centred within the taller one's height, not within the rectangle, so
            // surplus height stays below the row.
            leading()->setGeometry(QRect(inner.x(), inner.y() + (height - leadingTall) / 2, leadingWidth, leadingTall));
            // QRect::right() is x + width - 1, hence the + 1. For an inner width of 300 and a
            // control of 80, the control starts at 299 + 1 - 80 = 220 and the leading part ends 8
            // before it.
            control()->setGeometry(QRect(inner.right() + 1 - controlSize.width(),
                                         inner.y() + (height - controlSize.height()) / 2, controlSize.width(),
                                         controlSize.height()));
        }
    } else {
        const int leadingTall = leadingHeight(inner.width());
        height = leadingTall + stackedSpacing + controlSize.height();
        if (apply) {
            leading()->setGeometry(QRect(inner.x(), inner.y(), inner.width(), leadingTall));
            control()->setGeometry(QRect(inner.right() + 1 - controlSize.width(), inner.y() + leadingTall + stackedSpacing,
                                         controlSize.width(), controlSize.height()));
        }
    }
    return height + margins.top() + margins.bottom();
}

int ControlRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize ControlRowLayout::sizeHint() const
{
    if (!leading() || !control())
        return {};
    const QMargins margins = contentsMargins();
    const int width = leading()->sizeHint().width() + gap + control()->sizeHint().width() + margins.left()
        + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize ControlRowLayout::minimumSize() const
{
    if (!leading() || !control())
        return {};
    const QMargins margins = contentsMargins();
    // The wider part alone sets the minimum, since the two can stack.
    const int width = std::max(leading()->minimumSize().width(), control()->sizeHint().width());
    // The height that matters comes from the width the row is given.
    return QSize(width + margins.left() + margins.right(), heightForWidth(sizeHint().width()));
}

void ControlRowLayout::setGeometry(const QRect &rect)
{
    // The base class records the rectangle that geometry() returns; arrange() then places the
    // items.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace tsn
