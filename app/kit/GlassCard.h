#pragma once
#include "app/kit/Symbol.h"
#include "app/kit/SurfaceWidget.h"

class QVBoxLayout;

namespace tsn {
class SymbolLabel;

// A titled card on the regular glass (radius 20): the title with its symbol in the
// headline font, and the caller's content 12 points below it; 20 points of padding all
// round. It spans the full width it is given. Takes ownership of `content`, which may be
// null (add widgets to contentLayout() then). GUI thread only.
class GlassCard : public SurfaceWidget {
    Q_OBJECT
public:
    GlassCard(const QString &title, Symbol systemImage, QWidget *content, QWidget *parent = nullptr);

    SymbolLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }
    // The column of title and content; more content may be added below.
    QVBoxLayout *contentLayout() const { return m_column; }

private:
    SymbolLabel *m_title;
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace tsn
