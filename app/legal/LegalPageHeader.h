#pragma once
#include "app/kit/Symbol.h"

#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// The head of a legal page: a large symbol (the system font of size 48) in the accent over
// the tagline in the title-3 style, semibold, in the primary text colour, centred and
// wrapping; 12 points apart, 24 points of room above and below, centred in the full width.
// GUI thread only.
class LegalPageHeader : public QWidget {
    Q_OBJECT
public:
    LegalPageHeader(Symbol icon, const QString &tagline, QWidget *parent = nullptr);

    SymbolView *iconView() const { return m_icon; }
    QLabel *taglineLabel() const { return m_tagline; }

private:
    SymbolView *m_icon;
    QLabel *m_tagline;
};

} // namespace tsn
