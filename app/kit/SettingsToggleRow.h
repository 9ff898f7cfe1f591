#pragma once
#include "app/kit/Binding.h"
#include "app/kit/Symbol.h"
#include "app/kit/WidgetClick.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;

namespace tsn {
struct SettingsTheme;
class Switch;
class SymbolView;

// A setting that is on or off: icon, title and an optional subtitle that wraps onto as
// many lines as it needs, and a switch at the trailing edge (tinted `tint`, else the
// accent). The switch shows `isOn` and follows its changes; the user's clicks (on the
// switch, or a press and release both on the row's text) write the new value through it
// and emit edited(). No padding of its own. GUI thread only.
class SettingsToggleRow : public QWidget {
    Q_OBJECT
public:
    SettingsToggleRow(const QString &title, const std::optional<QString> &subtitle, Symbol icon,
                      std::optional<QColor> iconColor, std::optional<QColor> tint, Binding<bool> isOn,
                      QWidget *parent = nullptr);

    bool isOn() const;
    // Writes through the binding, as a click would, but emits no edited().
    void setOn(bool on);

    Switch *toggle() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *leadingColumn() const { return m_leading; }

Q_SIGNALS:
    // The user turned the setting on or off; the binding holds the new value already.
    void edited(bool on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTheme(const SettingsTheme &theme);
    void refresh();

    std::optional<QColor> m_iconColor;
    std::optional<QColor> m_tint;
    Binding<bool> m_isOn;
    QWidget *m_leading;
    SymbolView *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    Switch *m_switch;
    WidgetClick m_click;
};

} // namespace tsn
