#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// The platform's empty state of a column with nothing to show: a large symbol, a title and
// a description below it, centred in the space it is given, on no card of its own (a
// sheet over the window hides it whole rather than a card's edge peeking out beside it).
// GUI thread only.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(Symbol icon, const QString &title, const QString &description, QWidget *parent = nullptr);

    SymbolView *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    SymbolView *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};

} // namespace tsn
