/*
 * Fills the common line with an icon and a chevron, both created without a colour and coloured in
 * applyTheme(), so followTheme() has to come after both exist.
 */
#include "app/kit/SettingsNavigationRow.h"

#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

namespace tsn {

SettingsNavigationRow::SettingsNavigationRow(const QString &title, Symbol icon, std::optional<QColor> iconColor,
                                             QWidget *parent)
    : SettingsLine(title, defaultSpacing, parent), m_iconColor(std::move(iconColor))
{
    m_icon = makeIcon(icon);
    setLeading(m_icon);
    m_chevron = new SymbolView("chevron.right", QColor(), 12);
    setTrailing(m_chevron);
    setInteractive(true);
    followTheme();
}

void SettingsNavigationRow::applyTheme(const SettingsTheme &theme)
{
    SettingsLine::applyTheme(theme);
    m_icon->setColour(m_iconColor.value_or(theme.accent));
    m_chevron->setColour(theme.textSecondary);
    // Replaces the size of 12 given at construction, so the chevron grows with the caption font.
    m_chevron->setSymbolSize(Symbols::sizeFor(SettingsFonts::caption(theme)));
}

} // namespace tsn
