#pragma once
#include <QColor>
#include <QRectF>

class QPainter;

namespace tsn {

// The tinted backgrounds of the legal blocks: a rounded rectangle with continuous corners
// filled with `tint` at `fillOpacity` and, when `strokeOpacity` is above 0, outlined in
// `tint` at that opacity with a 1-point line inside the rectangle.
void paintLegalTint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &tint, qreal fillOpacity,
                    qreal strokeOpacity = 0);

// `colour` with its opacity multiplied by `opacity`.
QColor legalFaded(QColor colour, qreal opacity);

} // namespace tsn
