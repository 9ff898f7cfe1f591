/*
 * Builds a glass surface with one vertical column: a headline label, then the caller's content.
 * Adding the content to the card's layout makes the card its parent, which is how ownership
 * passes.
 */
#include "app/kit/GlassCard.h"

#include "app/kit/Fonts.h"
#include "app/kit/SymbolLabel.h"

#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int glassCardPadding = 20;
constexpr int glassCardSpacing = 12;
constexpr qreal cornerRadius = 20;
} // namespace

GlassCard::GlassCard(const QString &title, Symbol systemImage, QWidget *content, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::glass(cornerRadius), parent), m_content(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(glassCardPadding, glassCardPadding, glassCardPadding, glassCardPadding);
    m_column->setSpacing(glassCardSpacing);
    m_title = new SymbolLabel(systemImage, title, this);
    m_title->setTextFont(Fonts::style(TextStyle::Headline));
    m_column->addWidget(m_title, 0, Qt::AlignLeft);
    // With null content the column ends at the title, and content() returns null too.
    if (m_content)
        m_column->addWidget(m_content);
}

} // namespace tsn
