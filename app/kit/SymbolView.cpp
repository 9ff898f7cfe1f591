/*
 * Keeps a symbol, colour and size and builds the icon from them at each paint; the setters skip
 * equal values and otherwise request a repaint, plus a new layout when the size changes.
 */
#include "app/kit/SymbolView.h"

#include "app/kit/Symbols.h"

#include <QPainter>

namespace tsn {

SymbolView::SymbolView(Symbol symbol, QColor colour, int symbolSize, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_colour(colour), m_size(symbolSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(Symbol symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColour(const QColor &colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void SymbolView::setSymbolSize(int size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centred in whole pixels: a 16 pixel square in a 24 pixel wide widget has centres 7 and 11,
    // so it starts at x = 4.
    const QRect square(QPoint(0, 0), QSize(m_size, m_size));
    Symbols::icon(m_symbol, m_colour, m_size)
        .paint(&painter, square.translated(rect().center() - square.center()), Qt::AlignCenter,
               isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

} // namespace tsn
