/*
 * Draws a symbol with one line of caption below it, the pair centred in the given area, and leaves
 * the painter's pen and font as they were.
 */
#include "app/media/UnreadableImageMark.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tsn {

void UnreadableImageMark::paint(QPainter &painter, const QRectF &area, int symbolSize, const QWidget *widget,
                                const QString &caption)
{
    const QColor colour = Colors::secondaryLabel(widget);
    const QFont font = Fonts::style(TextStyle::Caption);
    const QFontMetricsF metrics(font);
    const qreal gap = 4;
    const qreal height = symbolSize + gap + metrics.height();
    QRectF symbol(0, 0, symbolSize, symbolSize);
    // The symbol and caption are centred as one block: with a 40 point symbol and a 16 point line
    // the block is 60 high, so the symbol's centre sits 10 above the area's.
    symbol.moveCenter(QPointF(area.center().x(), area.center().y() - height / 2 + symbolSize / 2.0));
    painter.save();
    Symbols::paint(painter, symbol, "photo.badge.exclamationmark", colour);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF line(area.left(), symbol.bottom() + gap, area.width(), metrics.height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(caption, Qt::ElideRight, area.width()));
    painter.restore();
}

} // namespace tsn
