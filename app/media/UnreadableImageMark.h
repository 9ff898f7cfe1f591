#pragma once
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace tsn {

// What the media screens draw in place of an image file that does not decode (empty,
// cut short, no image at all): a broken-image symbol over "nicht lesbar", centred in
// the area, so that it is not taken for an image still loading. GUI thread only.
namespace UnreadableImageMark {

inline const QString text = QStringLiteral("nicht lesbar");

// `symbolSize`: the symbol's edge in points; the text (`text` unless another is given, as
// for a file that is gone) is in caption size below it.
void paint(QPainter &painter, const QRectF &area, int symbolSize, const QWidget *widget,
           const QString &caption = text);

} // namespace UnreadableImageMark
} // namespace tsn
