/*
 * Maps a range of doubles onto the whole-number positions of a QSlider. A user's move goes from
 * position to value through valueAt(), into the binding and out as edited(). A change in the model
 * comes back through refresh() and positionOf(), with m_refreshing set so that it is not taken for
 * an edit.
 */
#include "app/kit/SettingsSliderRow.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsLine.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace tsn {

namespace {
constexpr int lineSpacing = 8;
constexpr int titleSpacing = 12;
// Positions of a slider without steps.
constexpr int freePositions = 1000;
} // namespace

SettingsSliderRow::SettingsSliderRow(const QString &title, Symbol icon, Binding<double> value, double minimum,
                                     double maximum, double step, const QString &minLabel, const QString &maxLabel,
                                     std::function<void(bool)> onEditingChanged, QWidget *parent)
    : QWidget(parent), m_value(std::move(value)), m_minimum(minimum), m_maximum(std::max(minimum, maximum)),
      m_step(step), m_onEditingChanged(std::move(onEditingChanged))
{
    Q_ASSERT(minimum <= maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(lineSpacing);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(titleSpacing);
    m_icon = SettingsLine::makeIcon(icon);
    heading->addWidget(SettingsLine::makeLeadingColumn(m_icon, this));
    m_title = Labels::plain(title, this);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setAccessibleName(title);
    const double span = m_maximum - m_minimum;
    // The small addend makes up for rounding in the division: 0.3 / 0.1 comes out just below 3 and
    // would lose the last step. A span that is no multiple of the step ends early: 0 to 10 in
    // steps of 3 gives 3 positions, the highest at 9.
    const int positions = m_step > 0 ? int(std::floor(span / m_step + 1e-9)) : freePositions;
    m_slider->setRange(0, std::max(0, positions));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, positions / 10));
    column->addWidget(m_slider);

    m_captions = new QWidget(this);
    auto *captions = new QHBoxLayout(m_captions);
    captions->setContentsMargins(0, 0, 0, 0);
    captions->addWidget(Labels::plain(minLabel, m_captions));
    captions->addStretch(1);
    captions->addWidget(Labels::plain(maxLabel, m_captions));
    column->addWidget(m_captions);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_refreshing)
            return;
        const double newValue = valueAt(position);
        m_value.setValue(newValue);
        Q_EMIT edited(newValue);
    });
    // Pressed and released concern dragging the handle; arrow keys change the value without
    // either, so onEditingChanged hears nothing of them.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        if (m_onEditingChanged)
            m_onEditingChanged(true);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_onEditingChanged)
            m_onEditingChanged(false);
    });
    m_value.observe(this, [this] { refresh(); });
    refresh();
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

double SettingsSliderRow::value() const { return m_value.value(); }

double SettingsSliderRow::stepSize() const
{
    return m_step > 0 ? m_step : (m_maximum - m_minimum) / freePositions;
}

double SettingsSliderRow::valueAt(int position) const
{
    // Returns the exact upper end, which 1000 rounded steps might miss slightly.
    if (position >= m_slider->maximum() && m_step <= 0)
        return m_maximum;
    // The cap stops rounding from overshooting: 3 * 0.1 is slightly more than 0.3.
    return std::min(m_maximum, m_minimum + position * stepSize());
}

int SettingsSliderRow::positionOf(double value) const
{
    const double size = stepSize();
    // An empty range without steps has step size 0, and the division below needs a nonzero one.
    if (size <= 0)
        return 0;
    // Rounds to the nearest step and clamps to the slider's ends. For 10 to 20 in steps of 2, 13
    // gives 1.5 and so position 2; 25 gives 8, clamped to 5.
    return std::clamp(int(std::lround((value - m_minimum) / size)), 0, m_slider->maximum());
}

void SettingsSliderRow::refresh()
{
    // Showing the model's value is no edit: a value between two steps stays as it is.
    m_refreshing = true;
    m_slider->setValue(positionOf(m_value.value()));
    m_refreshing = false;
}

void SettingsSliderRow::applyTheme(const SettingsTheme &theme)
{
    m_icon->setColour(theme.accent);
    Labels::setStyle(m_title, SettingsFonts::body(theme), theme.textPrimary);
    QPalette palette = m_slider->palette();
    palette.setColor(QPalette::Highlight, theme.accent);
    m_slider->setPalette(palette);
    // Styles each label found inside m_captions, so one added there later gets the caption look
    // too.
    for (QLabel *caption : m_captions->findChildren<QLabel *>())
        Labels::setStyle(caption, SettingsFonts::caption(theme), theme.textSecondary);
}

} // namespace tsn
