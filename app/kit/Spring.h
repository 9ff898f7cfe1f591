#pragma once
#include <QVariantAnimation>

namespace tsn {

// A damped spring that moves a value from 0 to 1, starting at rest: the motion of the
// card and button animations.
struct Spring {
    double mass = 1;
    double stiffness = 100;
    double damping = 20;

    // The spring that settles in about `response` seconds, overshooting less the closer
    // `dampingFraction` is to 1 (1: no overshoot).
    static Spring fromResponse(double response, double dampingFraction);

    // The position at `seconds` after the start: 0 at the start, tending to 1.
    double value(double seconds) const;
    // When the motion has come within a thousandth of its target for good.
    double settlingTime() const;
};

// Animates a number along a spring: animateTo() starts from wherever the value is now.
// The value is a double in QVariantAnimation::currentValue(). GUI thread only.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    SpringAnimation(Spring spring, double initial, QObject *parent = nullptr);

    double value() const { return currentValue().toDouble(); }
    double target() const { return m_target; }
    void animateTo(double target);

protected:
    QVariant interpolated(const QVariant &from, const QVariant &to, qreal progress) const override;

private:
    Spring m_spring;
    double m_target;
};

} // namespace tsn
