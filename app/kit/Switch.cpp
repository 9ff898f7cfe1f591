/*
 * Draws a capsule track with a round knob on top of Qt's checkable button, which owns the on/off
 * state. The painted position comes from knobPosition(): the animation's value while it runs,
 * otherwise 0 or 1 from isChecked(). Qt's setChecked() reaches slideKnob() through
 * checkStateSet(), and a change of the animation's value requests a repaint. The size hint, the
 * track and the knob's inset all follow the chosen control size.
 */
#include "app/kit/Switch.h"

#include "app/kit/Colors.h"
#include "app/kit/FocusRing.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tsn {

namespace {
constexpr QSize regularTrack(38, 22);
constexpr QSize miniTrack(26, 15);

constexpr int slideMilliseconds = 150;
} // namespace

Switch::Switch(QWidget *parent) : QAbstractButton(parent), m_knob(new QVariantAnimation(this))
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    m_knob->setDuration(slideMilliseconds);
    // OutCubic stays between 0 and 1. paintEvent() multiplies the tint's alpha by this value, so a
    // curve that overshoots would leave the valid alpha range.
    m_knob->setEasingCurve(QEasingCurve::OutCubic);
    m_knob->setStartValue(0.0);
    m_knob->setEndValue(0.0);
    connect(m_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Switch::setTint(const QColor &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    update();
}

qreal Switch::knobPosition() const
{
    return m_knob->state() == QAbstractAnimation::Running ? m_knob->currentValue().toReal() : (isChecked() ? 1.0 : 0.0);
}

void Switch::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    // The size policy is fixed, so a layout learns of the new track size only through this call.
    updateGeometry();
    update();
}

QSize Switch::trackSize() const { return m_size == ControlSize::Mini ? miniTrack : regularTrack; }

QSize Switch::sizeHint() const { return trackSize(); }

void Switch::checkStateSet() { slideKnob(); }

void Switch::slideKnob()
{
    const qreal target = isChecked() ? 1.0 : 0.0;
    // Nothing needs to move while hidden: with the animation stopped, knobPosition() falls back to
    // the checked state.
    if (!isVisible()) {
        m_knob->stop();
        return;
    }
    const qreal from = knobPosition();
    m_knob->stop();
    m_knob->setStartValue(from);
    m_knob->setEndValue(target);
    m_knob->start();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QSize size = trackSize();
    const QRectF track =
        QRectF(QPointF(0, 0), QSizeF(size)).translated((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    const qreal radius = track.height() / 2;
    const qreal position = knobPosition();

    // The off track, with the tint fading in as the knob moves over.
    QColor off = Colors::label(this);
    off.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(off);
    painter.drawRoundedRect(track, radius, radius);
    QColor on = m_tint.isValid() ? m_tint : Colors::accent(this);
    on.setAlphaF(float(on.alphaF() * position));
    painter.setBrush(on);
    painter.drawRoundedRect(track, radius, radius);

    // The mini knob sits closer to the rim.
    const qreal knobInset = m_size == ControlSize::Mini ? 1.5 : 2;
    const qreal knob = track.height() - 2 * knobInset;
    // The travel is what the knob and both insets leave of the track. Regular: 38 - 18 - 4 = 16,
    // so the left edge goes from 2 to 18; mini: 26 - 12 - 3 = 11, from 1.5 to 12.5.
    const QRectF knobRect(track.left() + knobInset + position * (track.width() - knob - 2 * knobInset),
                          track.top() + knobInset, knob, knob);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    paintFocusRing(painter, this, track.toAlignedRect());
}

} // namespace tsn
