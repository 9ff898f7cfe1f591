/*
 * Stacks a large symbol over a wrapping tagline and recolours both with the theme. The tagline may
 * start empty and be set later through its label, as the privacy page does for each language.
 */
#include "app/legal/LegalPageHeader.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
// A font size, not the edge of the symbol; Symbols::sizeFor derives the edge from the font.
constexpr qreal iconDesignSize = 48;
constexpr int headerVerticalPadding = 24;
constexpr int headerSpacing = 12;
} // namespace

LegalPageHeader::LegalPageHeader(Symbol icon, const QString &tagline, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, headerVerticalPadding, 0, headerVerticalPadding);
    stack->setSpacing(headerSpacing);
    m_icon = new SymbolView(icon, QColor(), Symbols::sizeFor(Fonts::system(iconDesignSize)), this);
    stack->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_tagline = Labels::plain(tagline, this);
    m_tagline->setFont(Fonts::style(TextStyle::Title3, QFont::DemiBold));
    m_tagline->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_tagline->setWordWrap(true);
    // Added without an alignment, unlike the symbol, so the label gets the full width to wrap in
    // and centres its text itself.
    stack->addWidget(m_tagline);

    followTheme(this, [this](const SettingsTheme &theme) {
        m_icon->setColour(theme.accent);
        Labels::setColour(m_tagline, theme.textPrimary);
    });
}

} // namespace tsn
