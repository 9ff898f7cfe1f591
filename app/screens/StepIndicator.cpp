/*
 * Draws the capsules from a single number, the index the fill has reached. setCurrent stores the
 * new step at once and lets m_fill run there from the value now on screen; each valueChanged asks
 * for a repaint, in which paintEvent derives a colour per capsule. When the animation is not
 * running, m_current is used instead, so a step set while the widget is invisible appears without
 * movement.
 */
#include "app/screens/StepIndicator.h"

#include "app/kit/Colors.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace tsn {

namespace {

constexpr int changeMilliseconds = 250;
constexpr int minimumCapsuleWidth = 12;

QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

} // namespace

// At least one step is kept, so capsuleRect cannot divide by zero and the clamp in setCurrent has
// a valid range.
StepIndicator::StepIndicator(int stepCount, QWidget *parent)
    : QWidget(parent), m_count(std::max(stepCount, 1)), m_fill(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fill->setDuration(changeMilliseconds);
    m_fill->setEasingCurve(QEasingCurve::InOutQuad);
    m_fill->setStartValue(0.0);
    m_fill->setEndValue(0.0);
    connect(m_fill, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void StepIndicator::setCurrent(int index)
{
    index = std::clamp(index, 0, m_count - 1);
    if (index == m_current)
        return;
    // Read before m_current changes and the animation stops: a run from 0 to 3 interrupted at 1.4
    // goes on from 1.4 without a jump.
    const qreal shown = m_fill->state() == QAbstractAnimation::Running ? m_fill->currentValue().toReal() : m_current;
    m_current = index;
    m_fill->stop();
    if (!isVisible()) {
        update();
        return;
    }
    m_fill->setStartValue(shown);
    m_fill->setEndValue(qreal(index));
    m_fill->start();
}

QRectF StepIndicator::capsuleRect(int index) const
{
    // Three capsules in 132 px share 132 - 2 × 6 = 120, so each is 40 wide and they start at 0, 46
    // and 92.
    const qreal width = (qreal(this->width()) - capsuleSpacing * (m_count - 1)) / m_count;
    return QRectF(index * (width + capsuleSpacing), (height() - capsuleHeight) / 2.0, width, capsuleHeight);
}

QSize StepIndicator::sizeHint() const
{
    return QSize(m_count * 40 + (m_count - 1) * capsuleSpacing, capsuleHeight);
}

QSize StepIndicator::minimumSizeHint() const
{
    return QSize(m_count * minimumCapsuleWidth + (m_count - 1) * capsuleSpacing, capsuleHeight);
}

void StepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill reaches up to this index; between two indexes the next capsule is blending in.
    const qreal reached = m_fill->state() == QAbstractAnimation::Running ? m_fill->currentValue().toReal() : m_current;
    const QColor empty = Colors::quaternaryLabel(this);
    const QColor filled = Colors::accent(this);
    for (int index = 0; index < m_count; ++index) {
        // At 1.25 capsules 0 and 1 are full, capsule 2 is a quarter blended and capsule 3 stays
        // empty.
        const qreal amount = std::clamp(reached - index + 1, 0.0, 1.0);
        painter.setBrush(blend(empty, filled, amount));
        const QRectF rect = capsuleRect(index);
        painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    }
}

} // namespace tsn
