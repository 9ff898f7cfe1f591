/*
 * Draws the button's symbol as an icon in one colour and size, and builds that icon anew when the
 * symbol or the palette changes.
 */
#include "app/runs/PlainSymbolButton.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"

#include <QEvent>

namespace tsn {

PlainSymbolButton::PlainSymbolButton(Symbol symbol, const QString &help, QWidget *parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setHelp(help);
    applyColour();
}

void PlainSymbolButton::setSymbol(Symbol symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    applyColour();
}

void PlainSymbolButton::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

void PlainSymbolButton::changeEvent(QEvent *event)
{
    // The icon is made with the colour in force at that moment, so without this a palette change
    // would leave the old one showing.
    if (event->type() == QEvent::PaletteChange)
        applyColour();
    QToolButton::changeEvent(event);
}

void PlainSymbolButton::applyColour()
{
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    setIcon(Symbols::icon(m_symbol, Colors::secondaryLabel(this), size));
    setIconSize(QSize(size, size));
}

} // namespace tsn
