/*
 * Has the widget's own style draw its focus frame, using state and palette copied from the widget,
 * and paints nothing without focus.
 */
#include "app/kit/FocusRing.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace tsn {

void paintFocusRing(QPainter &painter, const QWidget *widget, const QRect &rect)
{
    if (!widget->hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    option.rect = rect;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

} // namespace tsn
