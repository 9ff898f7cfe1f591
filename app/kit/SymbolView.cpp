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
    const QRectF square(QPointF(0, 0), QSizeF(m_size, m_size));
    Symbols::paint(painter, square.translated(QRectF(rect()).center() - square.center()), m_symbol,
                   isEnabled() ? m_colour : QColor(m_colour.red(), m_colour.green(), m_colour.blue(),
                                                   int(m_colour.alpha() * 0.4)));
}

} // namespace tsn
