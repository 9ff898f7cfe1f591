#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// A bullet of the legal pages: the symbol in the accent, centred in a column 20 points
// wide, then 12 points on the text in the body style and the primary text colour,
// wrapping; both aligned to the top. GUI thread only.
class LegalBullet : public QWidget {
    Q_OBJECT
public:
    LegalBullet(Symbol icon, const QString &text, QWidget *parent = nullptr);

    SymbolView *iconView() const { return m_icon; }
    QLabel *textLabel() const { return m_text; }

private:
    SymbolView *m_icon;
    QLabel *m_text;
};

} // namespace tsn
