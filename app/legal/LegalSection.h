#pragma once
#include "app/kit/Symbol.h"
#include "app/kit/SurfaceWidget.h"

class QLabel;

namespace tsn {
class SymbolView;

// A section card of the legal pages: a header row (the symbol in the accent, the title in
// the headline style, wrapping) over the caller's content, 16 points apart, 20 points in
// from every edge, on the themed card surface. It takes the full width offered.
// GUI thread only.
class LegalSection : public SurfaceWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`; none leaves the card with its header only.
    LegalSection(Symbol icon, const QString &title, QWidget *content, QWidget *parent = nullptr);

    SymbolView *iconView() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }

private:
    SymbolView *m_icon;
    QLabel *m_title;
    QWidget *m_content;
};

} // namespace tsn
