/*
 * Puts an icon and a coloured status label into the common line. Whether the row can be clicked is
 * settled at construction by the presence of an action; setStatus() changes only the text and its
 * colour.
 */
#include "app/kit/SettingsStatusRow.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SymbolView.h"

#include <QLabel>

namespace tsn {

SettingsStatusRow::SettingsStatusRow(const QString &title, Symbol icon, const QString &status,
                                     const QColor &statusColor, std::function<void()> action, QWidget *parent)
    : SettingsLine(title, defaultSpacing, parent), m_statusColor(statusColor), m_action(std::move(action))
{
    m_icon = makeIcon(icon);
    setLeading(m_icon);
    m_status = Labels::plain(status, this);
    setTrailing(m_status);
    setInteractive(bool(m_action));
    // Connected only when there is an action, since calling an empty std::function throws.
    if (m_action)
        connect(this, &QAbstractButton::clicked, this, [this] { m_action(); });
    followTheme();
}

QString SettingsStatusRow::status() const { return m_status->text(); }

void SettingsStatusRow::setStatus(const QString &status, const QColor &statusColor)
{
    m_status->setText(status);
    // Stored as well as applied, because applyTheme() colours the label from m_statusColor and
    // would otherwise bring back the old colour.
    m_statusColor = statusColor;
    Labels::setColour(m_status, statusColor);
}

void SettingsStatusRow::applyTheme(const SettingsTheme &theme)
{
    SettingsLine::applyTheme(theme);
    m_icon->setColour(theme.accent);
    Labels::setStyle(m_status, SettingsFonts::body(theme), m_statusColor);
}

} // namespace tsn
