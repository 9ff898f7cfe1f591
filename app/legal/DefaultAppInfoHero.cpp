/*
 * Builds the top block of an about page as one column of symbol, name, optional tagline and
 * version badge. Sizes and fonts are fixed during construction, while colours come from the theme:
 * the constructor ends by registering a function that recolours symbol and labels now and after
 * later theme changes.
 */
#include "app/legal/DefaultAppInfoHero.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/VersionBadge.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr qreal cornerRadius = 20;
constexpr int verticalPadding = 24;
constexpr int spacing = 12;
constexpr qreal iconDesignSize = 70;
constexpr qreal nameDesignSize = 28;
constexpr qreal taglineDesignSize = 15;

// Shared by name and tagline, so both wrap and stay centred when the card is narrow.
QLabel *centredLabel(const QString &text, const QFont &font, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // An empty text still keeps the height of a line.
    label->setMinimumHeight(QFontMetrics(font).height());
    return label;
}
} // namespace

DefaultAppInfoHero::DefaultAppInfoHero(const QString &appName, std::optional<QString> tagline, Symbol iconSystemName,
                                       QWidget *parent)
    : SurfaceWidget(SurfaceStyle::card(cornerRadius), parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    stack->setSpacing(spacing);

    // The colour is left invalid because followTheme() below sets the accent before the
    // constructor returns. The symbol's size is derived from a font of the design size, not used
    // as pixels directly.
    m_icon = new SymbolView(iconSystemName, QColor(), Symbols::sizeFor(Fonts::system(iconDesignSize)), this);
    stack->addWidget(m_icon, 0, Qt::AlignHCenter);
    // The platform's rounded design is not among the kit's fonts; the name keeps its weight.
    m_name = centredLabel(appName, Fonts::system(nameDesignSize, QFont::Black), this);
    stack->addWidget(m_name);
    // Without a tagline no label exists, so the column has no extra gap; an empty tagline does
    // create one, which keeps a line's height.
    if (tagline) {
        m_tagline = centredLabel(*tagline, Fonts::system(taglineDesignSize, QFont::DemiBold), this);
        stack->addWidget(m_tagline);
    }
    m_badge = new VersionBadge(this);
    stack->addWidget(m_badge, 0, Qt::AlignHCenter);

    // Has to come after the widgets are created, since the function runs immediately and uses
    // them. The tagline pointer stays null when none was given, hence the check.
    followTheme(this, [this](const SettingsTheme &theme) {
        m_icon->setColour(theme.accent);
        Labels::setColour(m_name, theme.textPrimary);
        if (m_tagline)
            Labels::setColour(m_tagline, theme.textSecondary);
    });
}

} // namespace tsn
