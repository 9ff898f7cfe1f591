/*
 * Ties a switch to a bound bool, with the model as the authority. A click, on the switch or
 * elsewhere on the row, ends in the switch's clicked handler, which writes the value, reads it
 * back through refresh() and emits edited(). Changes from the model go through refresh() alone and
 * emit nothing here.
 */
#include "app/kit/SettingsToggleRow.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsLine.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

namespace tsn {

namespace {
constexpr int labelSpacing = 12;
constexpr int titleSubtitleSpacing = 2;
} // namespace

SettingsToggleRow::SettingsToggleRow(const QString &title, const std::optional<QString> &subtitle, Symbol icon,
                                     std::optional<QColor> iconColor, std::optional<QColor> tint, Binding<bool> isOn,
                                     QWidget *parent)
    : QWidget(parent), m_iconColor(std::move(iconColor)), m_tint(std::move(tint)), m_isOn(std::move(isOn))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(labelSpacing);

    m_icon = SettingsLine::makeIcon(icon);
    m_leading = SettingsLine::makeLeadingColumn(m_icon, this);
    row->addWidget(m_leading);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(titleSubtitleSpacing);
    m_title = Labels::plain(title, this);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle = Labels::plain(*subtitle, this);
        m_subtitle->setWordWrap(true);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);

    m_switch = new Switch(this);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    connect(m_switch, &Switch::clicked, this, [this](bool on) {
        m_isOn.setValue(on);
        refresh(); // the model may have kept its value
        Q_EMIT edited(on);
    });
    m_isOn.observe(this, [this] { refresh(); });
    refresh();
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

bool SettingsToggleRow::isOn() const { return m_isOn.value(); }

void SettingsToggleRow::setOn(bool on)
{
    m_isOn.setValue(on);
    // Reads the binding back, so the switch shows what the model holds and not simply the value
    // asked for.
    refresh();
}

void SettingsToggleRow::mousePressEvent(QMouseEvent *event)
{
    // QWidget's handler ignores the event, which hands it on to the parent, so it runs only for a
    // press that m_click does not take.
    if (!m_click.press(event))
        QWidget::mousePressEvent(event);
}

void SettingsToggleRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The title and subtitle are the switch's label: a click on them flips it too, but
    // only a click that began here (a stray release would flip a setting nobody clicked).
    if (m_click.release(event, *this) && m_switch->isEnabled())
        m_switch->click();
    QWidget::mouseReleaseEvent(event);
}

void SettingsToggleRow::hideEvent(QHideEvent *event)
{
    // Forgets a press whose release has not come yet, so a row hidden in mid-click does not flip
    // when it is shown again.
    m_click.reset();
    QWidget::hideEvent(event);
}

void SettingsToggleRow::refresh()
{
    const bool on = m_isOn.value();
    // Touches only the switch, never the binding, so an observed change cannot loop back into the
    // model. If a click turned the switch on but the model stayed false, this turns it off again.
    if (m_switch->isChecked() != on)
        m_switch->setChecked(on);
}

void SettingsToggleRow::applyTheme(const SettingsTheme &theme)
{
    m_icon->setColour(m_iconColor.value_or(theme.accent));
    Labels::setStyle(m_title, SettingsFonts::body(theme), theme.textPrimary);
    if (m_subtitle)
        Labels::setStyle(m_subtitle, SettingsFonts::caption(theme), theme.textSecondary);
    m_switch->setTint(m_tint.value_or(theme.accent));
}

} // namespace tsn
