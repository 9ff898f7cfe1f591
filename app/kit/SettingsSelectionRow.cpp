/*
 * Adds a checkmark to the common line and keeps it in step with either setSelected() or a bound
 * value. A click writes to the binding, if there is one, and then runs the action. Without a
 * binding the click leaves the checkmark alone, so the caller moves it with setSelected().
 */
#include "app/kit/SettingsSelectionRow.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QLabel>

namespace tsn {

namespace {
constexpr int selectionSpacing = 12;
} // namespace

SettingsSelectionRow::SettingsSelectionRow(const std::optional<QString> &leading, const QString &title,
                                           const std::optional<QString> &subtitle, bool isSelected,
                                           std::optional<QColor> selectionColor, std::function<void()> action,
                                           QWidget *parent)
    : SettingsLine(title, selectionSpacing, parent), m_selectionColor(std::move(selectionColor)),
      m_action(std::move(action))
{
    if (leading)
        setLeading(Labels::plain(*leading));
    if (subtitle) {
        m_subtitle = Labels::plain(*subtitle, this);
        addUnderTitle(m_subtitle);
    }
    m_checkmark = new SymbolView("checkmark", QColor(), 16, this);
    // Keeps the row's height whether or not it is the selected one.
    QSizePolicy policy = m_checkmark->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_checkmark->setSizePolicy(policy);
    setTrailing(m_checkmark);
    setSelected(isSelected);
    setInteractive(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Writes true even if the row is already selected; a click never clears the choice.
        if (m_binding)
            m_binding->setValue(true);
        if (m_action)
            m_action();
    });
    followTheme();
}

void SettingsSelectionRow::setSelected(bool selected)
{
    m_selected = selected;
    m_checkmark->setVisible(selected);
}

void SettingsSelectionRow::bind(const Binding<bool> &selected)
{
    // Drops the observation of an earlier binding, so that after a second bind() the old value no
    // longer moves the checkmark. m_binding is set before observing because the callback
    // dereferences it.
    disconnect(m_observation);
    m_binding = selected;
    m_observation = selected.observe(this, [this] { setSelected(m_binding->value()); });
    // Shows the current value at once, without waiting for a change.
    setSelected(selected.value());
}

void SettingsSelectionRow::applyTheme(const SettingsTheme &theme)
{
    SettingsLine::applyTheme(theme);
    if (m_subtitle)
        Labels::setStyle(m_subtitle, SettingsFonts::caption(theme), theme.textSecondary);
    m_checkmark->setColour(m_selectionColor.value_or(theme.accent));
    m_checkmark->setSymbolSize(Symbols::sizeFor(SettingsFonts::bodySemibold(theme)));
}

} // namespace tsn
