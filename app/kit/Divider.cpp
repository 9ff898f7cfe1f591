/*
 * Paints a line one unit thick by fixing one dimension and letting the other expand.
 */
#include "app/kit/Divider.h"

#include "app/kit/Colors.h"

#include <QPainter>

namespace tsn {

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(1);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setFixedWidth(1);
    }
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read at each paint, so a repaint picks up a changed palette.
    painter.fillRect(rect(), Colors::separator(this));
}

} // namespace tsn
