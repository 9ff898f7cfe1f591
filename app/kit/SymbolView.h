#pragma once
#include "app/kit/Symbol.h"

#include <QColor>
#include <QWidget>

namespace tsn {

// A symbol on its own, drawn centred in the widget at its symbol size (pixels). Give it
// a fixed width to put it in an icon column. GUI thread only.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Symbol symbol, QColor colour, int symbolSize, QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    void setSymbol(Symbol symbol);
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    int symbolSize() const { return m_size; }
    void setSymbolSize(int size);

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    QColor m_colour;
    int m_size;
};

} // namespace tsn
