/*
 * Shows a bound number between a minus and a plus button. A click goes through step(), which
 * writes to the binding and leaves the label alone; the binding's observer then calls refresh(),
 * which updates the label and both buttons. Changes made elsewhere take the same way.
 */
#include "app/screens/SettingsStepper.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace tsn {

namespace {
constexpr int spacing = 6;
constexpr int buttonSize = 24;

QToolButton *stepButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setFixedSize(buttonSize, buttonSize);
    button->setFont(Fonts::style(TextStyle::Body, QFont::DemiBold));
    return button;
}
} // namespace

SettingsStepper::SettingsStepper(Binding<int> value, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_value(std::move(value)), m_minimum(minimum), m_maximum(maximum)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_label = Labels::plain(QString(), this);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_down = stepButton(QStringLiteral("−"), QStringLiteral("Weniger"), this);
    m_up = stepButton(QStringLiteral("+"), QStringLiteral("Mehr"), this);
    layout->addWidget(m_label);
    layout->addWidget(m_down);
    layout->addWidget(m_up);
    // Keeps the stepper at its hint, so spare room in a row is not spent on it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    m_value.observe(this, [this] { refresh(); });
    followTheme(this, [this](const SettingsTheme &theme) {
        Labels::setStyle(m_label, Fonts::style(TextStyle::Body, QFont::Medium), theme.textPrimary);
    });
    // Fills in the first value; the label and both buttons must exist by now, as refresh() uses
    // all three.
    refresh();
}

void SettingsStepper::step(int by)
{
    // The clamp also brings in a value stored outside the range: with 1 to 6 and a stored 9, minus
    // writes 6, not 8.
    m_value.setValue(std::clamp(m_value.value() + by, m_minimum, m_maximum));
}

void SettingsStepper::refresh()
{
    const int value = m_value.value();
    m_label->setText(QString::number(value));
    // Above the maximum only minus is enabled, below the minimum only plus, so a click leads back
    // towards the range.
    m_down->setEnabled(value > m_minimum);
    m_up->setEnabled(value < m_maximum);
}

} // namespace tsn
