#pragma once
#include "app/kit/Symbol.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// A highlighted notice in its own tint: a header row (the symbol and the title in the
// headline style, semibold, both in the full tint, 8 points apart) over the text in the
// body style and the primary text colour (wrapping), 12 points apart; 16 points in from
// every edge of a rounded rectangle filled with the tint at 12 % and outlined with it at
// 40 %, across the full width. GUI thread only.
class LegalCallout : public QWidget {
    Q_OBJECT
public:
    LegalCallout(Symbol icon, const QString &title, const QString &text, QColor tint, QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    SymbolView *iconView() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    SymbolView *m_icon;
    QLabel *m_title;
    QLabel *m_text;
};

} // namespace tsn
