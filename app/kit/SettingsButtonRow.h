#pragma once
#include "app/kit/ButtonRole.h"
#include "app/kit/SettingsLine.h"

#include <QColor>
#include <functional>
#include <optional>

namespace tsn {
class SymbolLabel;

// A row that does something. Plain, it is a line with the icon and title; prominent, a
// filled button across the full width with the icon and title centred on it. The
// destructive role makes it red: icon and title of the plain row (whatever `iconColor`
// says), the fill of the prominent one. Clicking runs `action` and emits clicked().
// GUI thread only.
class SettingsButtonRow : public SettingsLine {
    Q_OBJECT
public:
    SettingsButtonRow(const QString &title, Symbol icon, std::optional<QColor> iconColor, std::optional<ButtonRole> role,
                      bool prominent, std::function<void()> action, QWidget *parent = nullptr);

    bool isProminent() const { return m_prominent; }
    std::optional<ButtonRole> role() const { return m_role; }
    // The icon's colour (plain) or the fill (prominent) under `theme`.
    QColor iconColour(const SettingsTheme &theme) const;
    QColor prominentTint(const SettingsTheme &theme) const;

protected:
    void applyTheme(const SettingsTheme &theme) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_iconColor;
    std::optional<ButtonRole> m_role;
    bool m_prominent;
    std::function<void()> m_action;
    SymbolView *m_icon = nullptr;
    SymbolLabel *m_prominentLabel = nullptr;
};

} // namespace tsn
