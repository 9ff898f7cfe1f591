/*
 * Builds a settings line from an optional leading symbol and a trailing, right-aligned value
 * label, and restyles both from the theme in applyTheme().
 */
#include "app/kit/SettingsValueRow.h"

#include "app/kit/ElidedLabel.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SymbolView.h"

namespace tsn {

SettingsValueRow::SettingsValueRow(const QString &title, const QString &value, std::optional<Symbol> icon,
                                   bool monospaced, QWidget *parent)
    : SettingsLine(title, defaultSpacing, parent), m_monospaced(monospaced)
{
    if (icon) {
        m_icon = makeIcon(*icon);
        setLeading(m_icon);
    }
    m_value = new ElidedLabel(value, Qt::ElideMiddle, this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTrailing(m_value);
    // Comes after the children are made, because applyTheme() dereferences m_value, which has no
    // default in the class.
    followTheme();
}

// Gives back the whole value, even while the label shows it elided.
QString SettingsValueRow::value() const { return m_value->fullText(); }

void SettingsValueRow::setValue(const QString &value) { m_value->setFullText(value); }

void SettingsValueRow::applyTheme(const SettingsTheme &theme)
{
    SettingsLine::applyTheme(theme);
    // Null when the row was made without an icon.
    if (m_icon)
        m_icon->setColour(theme.accent);
    QFont font = m_monospaced ? SettingsFonts::bodyMonospaced(theme) : SettingsFonts::body(theme);
    font.setWeight(QFont::Medium);
    Labels::setStyle(m_value, font, theme.textSecondary);
}

} // namespace tsn
