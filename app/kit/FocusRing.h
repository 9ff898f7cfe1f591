#pragma once
#include <QRect>

class QPainter;
class QWidget;

namespace tsn {

// The style's focus ring around `rect`, drawn while `widget` has the keyboard focus:
// all the feedback that the kit's plain buttons paint of their own.
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRect &rect);

} // namespace tsn
