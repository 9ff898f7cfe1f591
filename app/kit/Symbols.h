#pragma once
#include "app/kit/Symbol.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace tsn {

// Draws system symbols with the embedded Material Icons font, tinted and at any size.
// The font is registered with the application on first use. GUI thread only.
class Symbols {
public:
    // An icon that draws the symbol in `colour` at whatever size it is asked for; `size`
    // (pixels) is its natural size. Disabled, it draws the colour faded.
    static QIcon icon(Symbol symbol, const QColor &colour, int size);
    static QPixmap pixmap(Symbol symbol, const QColor &colour, int size, qreal devicePixelRatio = 1);
    // Fills the largest square centred in `rect` with the glyph.
    static void paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &colour);

    // The symbol size that sits well beside text of `font` (a symbol "in the title-2 font").
    static int sizeFor(const QFont &font);

    // The symbol font's family; empty when it could not be loaded.
    static QString fontFamily();
    static QFont font(int pixelSize);
};

} // namespace tsn
