#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>

class QToolButton;

namespace tsn {

// The label line of a disclosure group: an arrow that points right while the group is
// closed and down while it is open, then a flat, checkable button with the group's
// symbol and title. A click on either toggles the button; its checked state is whether
// the group is open. GUI thread only.
class DisclosureLine : public QWidget {
    Q_OBJECT
public:
    // `title` is shown as written, an "&" included (Labels::plainActionText).
    DisclosureLine(Symbol symbol, const QString &title, const QFont &font, QWidget *parent = nullptr);

    QToolButton *toggle() const { return m_toggle; }
    QToolButton *arrow() const { return m_arrow; }
    // Draws the symbol in `colour`, sized to the font.
    void setSymbolColour(const QColor &colour);

private:
    Symbol m_symbol;
    QToolButton *m_toggle;
    QToolButton *m_arrow;
};

} // namespace tsn
