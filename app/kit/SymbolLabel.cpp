/*
 * Lays out a symbol, a bullet dot and a text in one row, where the style shows either the symbol
 * or the dot. The text label holds the font, from which applyFont() derives the symbol's size and
 * the dot's height; applyColour() resolves the colour and hands it to symbol and text. The font,
 * colour and style setters store their value first, then call these.
 */
#include "app/kit/SymbolLabel.h"

#include "app/kit/Colors.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tsn {

namespace {
constexpr int iconSpacing = 6;
constexpr int bulletSpacing = 8;
constexpr int bulletSize = 5;

// The bullet's dot, its bottom on the first text line's baseline.
class BulletDot : public QWidget {
public:
    explicit BulletDot(QWidget *parent) : QWidget(parent) { setFixedWidth(bulletSize); }

    // The widget is as tall as the baseline is deep, so a dot drawn at its bottom rests on the
    // baseline: at 12 it fills y 7 to 12.
    void setBaseline(int baseline)
    {
        setFixedHeight(baseline);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::tertiaryLabel(this));
        painter.drawEllipse(QRectF(0, height() - bulletSize, bulletSize, bulletSize));
    }
};
} // namespace

SymbolLabel::SymbolLabel(Symbol symbol, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(iconSpacing);
    // The invalid colour and the size 16 last only until applyFont() and applyColour() below,
    // which between them need all three children.
    m_icon = new SymbolView(symbol, QColor(), 16, this);
    m_dot = new BulletDot(this);
    m_dot->hide();
    m_text = Labels::plain(text, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_dot, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    applyFont();
    applyColour();
}

QString SymbolLabel::text() const { return m_text->text(); }
void SymbolLabel::setText(const QString &text) { m_text->setText(text); }
Symbol SymbolLabel::symbol() const { return m_icon->symbol(); }
void SymbolLabel::setSymbol(Symbol symbol) { m_icon->setSymbol(symbol); }
QFont SymbolLabel::textFont() const { return m_text->font(); }

void SymbolLabel::setTextFont(const QFont &font)
{
    m_text->setFont(font);
    applyFont();
}

void SymbolLabel::setColour(const QColor &colour)
{
    m_colour = colour;
    applyColour();
}

void SymbolLabel::setLabelStyle(Style style)
{
    m_style = style;
    const bool bullet = style == Style::Bullet;
    m_icon->setVisible(!bullet);
    m_dot->setVisible(bullet);
    m_text->setWordWrap(bullet);
    layout()->setSpacing(bullet ? bulletSpacing : iconSpacing);
    applyFont();
}

void SymbolLabel::changeEvent(QEvent *event)
{
    // With no colour of its own the label has copied the palette's colour into its children, so a
    // palette change must be copied again.
    if (event->type() == QEvent::PaletteChange && !m_colour.isValid())
        applyColour();
    QWidget::changeEvent(event);
}

void SymbolLabel::applyFont()
{
    m_icon->setSymbolSize(Symbols::sizeFor(m_text->font()));
    // The text label's margin pushes its first line down, so it counts toward the baseline.
    static_cast<BulletDot *>(m_dot)->setBaseline(QFontMetrics(m_text->font()).ascent() + m_text->margin());
}

void SymbolLabel::applyColour()
{
    const QColor colour = m_colour.isValid() ? m_colour : palette().color(QPalette::WindowText);
    m_icon->setColour(colour);
    Labels::setColour(m_text, colour);
}

} // namespace tsn
