#pragma once
#include "app/kit/Symbol.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// A label: a symbol before a text, in one font and colour (the symbol sized to the
// font). The text is shown verbatim. With the bullet style a small dot in the tertiary
// label colour takes the symbol's place, sitting on the first line's baseline, and the
// text wraps. GUI thread only.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        IconAndTitle,
        Bullet, // a 5 × 5 dot, 8 points before the text, in place of the symbol
    };

    SymbolLabel(Symbol symbol, const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    Symbol symbol() const;
    void setSymbol(Symbol symbol);
    // The font of the text; the symbol follows it.
    void setTextFont(const QFont &font);
    QFont textFont() const;
    // Colour of symbol and text; an invalid colour means the palette's text colour.
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    void setLabelStyle(Style style);
    Style labelStyle() const { return m_style; }

    QLabel *textLabel() const { return m_text; }
    SymbolView *symbolView() const { return m_icon; }
    // The bullet's dot (bullet style only), for measuring.
    QWidget *bullet() const { return m_dot; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    void applyFont();

    Style m_style = Style::IconAndTitle;
    QColor m_colour;
    SymbolView *m_icon;
    QWidget *m_dot;
    QLabel *m_text;
};

} // namespace tsn
