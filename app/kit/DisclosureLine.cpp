/*
 * Keeps the open state in one place, the checkable title button. The arrow only forwards its
 * clicks to that button and turns when the button reports a change, so code that sets the checked
 * state turns the arrow too.
 */
#include "app/kit/DisclosureLine.h"

#include "app/kit/Colors.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tsn {

DisclosureLine::DisclosureLine(Symbol symbol, const QString &title, const QFont &font, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_toggle(new QToolButton(this)), m_arrow(new QToolButton(this))
{
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setText(Labels::plainActionText(title));
    m_toggle->setFont(font);
    // The open state shows in the arrow, not as a pressed button.
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_arrow->setAutoRaise(true);
    // Only the title button takes the keyboard focus, so the line is a single tab stop.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setStyleSheet(m_toggle->styleSheet());
    m_arrow->setArrowType(Qt::RightArrow);
    connect(m_arrow, &QToolButton::clicked, m_toggle, &QToolButton::toggle);
    connect(m_toggle, &QToolButton::toggled, m_arrow,
            [this](bool open) { m_arrow->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    line->addWidget(m_arrow);
    line->addWidget(m_toggle);
    line->addStretch(1);
    // Must follow setFont() above, because the symbol's size is taken from the button's font.
    setSymbolColour(Colors::label(this));
}

void DisclosureLine::setSymbolColour(const QColor &colour)
{
    // Colour and size are fixed into the icon here, so call this again after the font or the
    // palette changes.
    const int size = Symbols::sizeFor(m_toggle->font());
    m_toggle->setIcon(Symbols::icon(m_symbol, colour, size));
    m_toggle->setIconSize(QSize(size, size));
}

} // namespace tsn
