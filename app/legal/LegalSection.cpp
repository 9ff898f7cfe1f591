/*
 * Lays out a card with a symbol and a title above content supplied by the caller. The header takes
 * the most care: symbol and title come from different text styles, so their baselines are matched
 * by a top margin on one of them. These margins are worked out once from the fonts at
 * construction, and a theme change only recolours.
 */
#include "app/legal/LegalSection.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace tsn {

namespace {
constexpr int sectionPadding = 20;
constexpr int sectionSpacing = 16;
constexpr int sectionHeaderSpacing = 8;
} // namespace

LegalSection::LegalSection(Symbol icon, const QString &title, QWidget *content, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::themedCard(), parent), m_content(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(sectionPadding, sectionPadding, sectionPadding, sectionPadding);
    stack->setSpacing(sectionSpacing);

    const QFont titleFont = Fonts::style(TextStyle::Headline, QFont::DemiBold);
    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Title3));
    auto *header = new QHBoxLayout;
    header->setSpacing(sectionHeaderSpacing);
    m_icon = new SymbolView(icon, QColor(), symbolSize, this);
    m_title = Labels::plain(title, this);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    // The symbol glyphs stand on a baseline 2/24 of their size above the bottom of their
    // square; move the higher of the two down so that the title's first line stands on it.
    const int symbolBaseline = qRound(symbolSize * 22.0 / 24);
    // At most one of the two margins is above 0. With a symbol of 24 its baseline is at 22, so an
    // ascent of 16 moves the title down by 6; with a symbol of 12 the baseline is at 11 and the
    // symbol moves down by 5.
    const int ascent = QFontMetrics(titleFont).ascent();
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, std::max(0, ascent - symbolBaseline), 0, 0);
    iconColumn->addWidget(m_icon);
    // Keeps the symbol beside the first line when the title wraps onto more lines.
    iconColumn->addStretch(1);
    m_title->setContentsMargins(0, std::max(0, symbolBaseline - ascent), 0, 0);
    header->addLayout(iconColumn);
    header->addWidget(m_title, 1, Qt::AlignTop);
    stack->addLayout(header);
    // Adding the content to the layout makes it a child of the card, which is how ownership
    // passes.
    if (m_content)
        stack->addWidget(m_content);

    followTheme(this, [this](const SettingsTheme &theme) {
        m_icon->setColour(theme.accent);
        Labels::setColour(m_title, theme.textPrimary);
    });
}

} // namespace tsn
