#pragma once
#include "app/kit/SettingsLine.h"
#include "app/kit/Symbol.h"

#include <QColor>
#include <optional>

namespace tsn {

// A row that leads somewhere: icon (in `iconColor`, else the accent), title and a
// chevron. It has no action of its own: the caller connects clicked(). GUI thread only.
class SettingsNavigationRow : public SettingsLine {
    Q_OBJECT
public:
    SettingsNavigationRow(const QString &title, Symbol icon, std::optional<QColor> iconColor, QWidget *parent = nullptr);

protected:
    void applyTheme(const SettingsTheme &theme) override;

private:
    std::optional<QColor> m_iconColor;
    SymbolView *m_icon;
    SymbolView *m_chevron;
};

} // namespace tsn
