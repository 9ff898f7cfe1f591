/*
 * Lays a child widget over a button and fades a rounded fill in on pressed and out on released.
 * Both signals go through fadeTo(), which retargets one shared opacity animation; the values it
 * emits schedule repaints, and paintEvent() reads the opacity back. An event filter on the button
 * keeps the overlay at the button's size and on top.
 */
#include "app/kit/HeaderPressStyle.h"

#include "app/kit/SettingsTheme.h"
#include "app/kit/Surface.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace tsn {

namespace {
// The platform's ease-out curve.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
} // namespace

HeaderPressStyle::HeaderPressStyle(QAbstractButton *button, qreal glow, qreal fade, qreal cornerRadius)
    : QWidget(button), m_button(button), m_glow(glow), m_fade(fade), m_cornerRadius(cornerRadius),
      m_opacity(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_opacity->setEasingCurve(easeOut());
    // Both ends at 0 give the animation a valid current value, so currentOpacity() is 0 before the
    // first press.
    m_opacity->setStartValue(0.0);
    m_opacity->setEndValue(0.0);
    connect(m_opacity, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(button, &QAbstractButton::pressed, this, [this] { fadeTo(m_glow); });
    connect(button, &QAbstractButton::released, this, [this] { fadeTo(0); });
    button->installEventFilter(this);
    setGeometry(button->rect());
    raise();
}

void HeaderPressStyle::setGlow(qreal glow)
{
    m_glow = glow;
    if (m_button->isDown())
        fadeTo(glow);
}

void HeaderPressStyle::setFade(qreal seconds) { m_fade = seconds; }

qreal HeaderPressStyle::currentOpacity() const { return m_opacity->currentValue().toReal(); }

qreal HeaderPressStyle::targetOpacity() const { return m_button->isDown() ? m_glow : 0; }

void HeaderPressStyle::fadeTo(qreal opacity)
{
    // Read before the end values change, because the current value is worked out from them. A
    // release halfway into a fade thus starts from the opacity on screen, without a jump.
    const qreal from = currentOpacity();
    m_opacity->stop();
    m_opacity->setStartValue(from);
    m_opacity->setEndValue(opacity);
    // 0.15 s becomes 150 ms; a negative fade counts as 0.
    m_opacity->setDuration(std::max(0, int(std::lround(m_fade * 1000))));
    m_opacity->start();
}

bool HeaderPressStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_button->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays over content added later
    }
    return QWidget::eventFilter(watched, event);
}

void HeaderPressStyle::paintEvent(QPaintEvent *)
{
    const qreal opacity = currentOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QRectF area(rect());
    // Capped at half the shorter side: radius 20 on a 300 by 30 button becomes 15.
    const qreal radius = std::min(m_cornerRadius, std::min(area.width(), area.height()) / 2);
    painter.fillPath(Surface::shape(area, radius), Env<SettingsTheme>::of(this).pressGlowColor);
}

} // namespace tsn
