#pragma once
#include "app/kit/Symbol.h"

#include <QToolButton>

namespace tsn {

// A borderless button that shows only a symbol, in the secondary label colour, with a
// help text as its tooltip and accessible name (the close controls of the run bar and
// the update banner). GUI thread only.
class PlainSymbolButton : public QToolButton {
    Q_OBJECT
public:
    PlainSymbolButton(Symbol symbol, const QString &help, QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    void setSymbol(Symbol symbol);
    // The tooltip and accessible name.
    void setHelp(const QString &help);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();

    Symbol m_symbol;
};

} // namespace tsn
