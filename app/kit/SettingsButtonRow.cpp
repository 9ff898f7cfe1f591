/*
 * Builds a clickable settings row in one of two looks, chosen once in the constructor. The plain
 * look leaves the painting to the base line; the prominent one hides the base's title, adds its
 * own label and paints the fill itself. Colours come from the theme: applyTheme() sets those of
 * the plain icon and title, while the fill is looked up at each paint.
 */
#include "app/kit/SettingsButtonRow.h"

#include "app/kit/Colors.h"
#include "app/kit/FocusRing.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tsn {

namespace {
constexpr int buttonSpacing = 12;
constexpr QMargins prominentPadding(12, 5, 12, 5);
constexpr qreal prominentRadius = 6;
} // namespace

SettingsButtonRow::SettingsButtonRow(const QString &title, Symbol icon, std::optional<QColor> iconColor,
                                     std::optional<ButtonRole> role, bool prominent, std::function<void()> action,
                                     QWidget *parent)
    : SettingsLine(title, buttonSpacing, parent), m_iconColor(std::move(iconColor)), m_role(role),
      m_prominent(prominent), m_action(std::move(action))
{
    if (m_prominent) {
        // The label centred across the full width, on the fill painted below.
        titleLabel()->hide();
        m_prominentLabel = new SymbolLabel(icon, title, this);
        m_prominentLabel->setTextFont(Fonts::style(TextStyle::Body));
        m_prominentLabel->setColour(Qt::white);
        // Both go in ahead of what the base line already holds: the stretch at 0, the label right
        // after it.
        lineLayout()->insertStretch(0, 1);
        lineLayout()->insertWidget(1, m_prominentLabel);
        lineLayout()->setContentsMargins(prominentPadding);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_icon = makeIcon(icon);
        setLeading(m_icon);
    }
    setInteractive(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the test lets a row exist without an action.
        if (m_action)
            m_action();
    });
    // Comes last, once m_icon is set, because applyTheme() skips a null icon.
    followTheme();
}

QColor SettingsButtonRow::iconColour(const SettingsTheme &theme) const
{
    if (isDestructive(m_role))
        return Colors::red();
    return m_iconColor.value_or(theme.accent);
}

QColor SettingsButtonRow::prominentTint(const SettingsTheme &theme) const
{
    return isDestructive(m_role) ? Colors::red() : theme.accent;
}

void SettingsButtonRow::applyTheme(const SettingsTheme &theme)
{
    // The base goes first so that the red set below has the last word on the title's colour.
    SettingsLine::applyTheme(theme);
    if (m_icon) {
        m_icon->setColour(iconColour(theme));
        if (isDestructive(m_role))
            Labels::setColour(titleLabel(), Colors::red());
    }
    update();
}

void SettingsButtonRow::paintEvent(QPaintEvent *event)
{
    if (!m_prominent) {
        SettingsLine::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = prominentTint(Env<SettingsTheme>::of(this));
    // Divides the colour's brightness by 1.2 while pressed, so a value of 240 becomes 200.
    if (isDown())
        fill = fill.darker(120);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), prominentRadius, prominentRadius);
    paintFocusRing(painter, this, rect());
}

} // namespace tsn
