/*
 * Fills a rounded shape with a faded tint and, on request, outlines it in the same tint.
 */
#include "app/legal/LegalTint.h"

#include "app/kit/Surface.h"

#include <QPainter>
#include <QPen>

namespace tsn {

QColor legalFaded(QColor colour, qreal opacity)
{
    // Multiplying keeps a translucent colour translucent: alpha 0.5 at opacity 0.1 gives 0.05.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

void paintLegalTint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &tint, qreal fillOpacity,
                    qreal strokeOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Surface::shape(rect, radius), legalFaded(tint, fillOpacity));
    if (strokeOpacity > 0) {
        // Half a line in from the edge, so the whole line shows.
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(legalFaded(tint, strokeOpacity), 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks with the inset so that the line runs parallel to the edge: 8 becomes
        // 7.5, and anything below 0.5 becomes 0.
        painter.drawPath(Surface::shape(inner, std::max<qreal>(0, radius - 0.5)));
    }
    painter.restore();
}

} // namespace tsn
