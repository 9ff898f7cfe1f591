#pragma once
#include "app/kit/Binding.h"
#include "app/kit/SettingsLine.h"

#include <QColor>
#include <functional>
#include <optional>

namespace tsn {

// One choice of a list: an optional short leading text (a flag, an emoji), the title
// with an optional subtitle, and a checkmark while it is the selected one. The whole row
// is a plain button that runs `action` and emits clicked(). GUI thread only.
class SettingsSelectionRow : public SettingsLine {
    Q_OBJECT
public:
    SettingsSelectionRow(const std::optional<QString> &leading, const QString &title,
                         const std::optional<QString> &subtitle, bool isSelected, std::optional<QColor> selectionColor,
                         std::function<void()> action, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Shows whether `selected` holds and follows its changes; a click writes true to
    // it before the action runs. With Binding::isSelected this ties the row to one value
    // of a model's optional choice.
    void bind(const Binding<bool> &selected);

    QLabel *subtitleLabel() const { return m_subtitle; }
    SymbolView *checkmark() const { return m_checkmark; }

protected:
    void applyTheme(const SettingsTheme &theme) override;

private:
    std::optional<QColor> m_selectionColor;
    std::function<void()> m_action;
    std::optional<Binding<bool>> m_binding;
    QMetaObject::Connection m_observation;
    bool m_selected = false;
    QLabel *m_subtitle = nullptr;
    SymbolView *m_checkmark;
};

} // namespace tsn
