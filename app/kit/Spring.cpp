/*
 * Evaluates the closed-form motion of a damped spring and plays it through QVariantAnimation.
 * animateTo() turns the settling time into a duration, and interpolated() turns progress back into
 * seconds to ask the spring for its position.
 */
#include "app/kit/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tsn {

namespace {
constexpr double settledWithin = 0.001;
} // namespace

Spring Spring::fromResponse(double response, double dampingFraction)
{
    const double omega = 2 * std::numbers::pi / response;
    return Spring{1, omega * omega, 2 * dampingFraction * omega};
}

double Spring::value(double t) const
{
    if (t <= 0)
        return 0;
    const double omega = std::sqrt(stiffness / mass);
    // The damping ratio picks the formula: below 1 the value swings past 1, otherwise it
    // approaches without overshoot. The default spring has omega 10 and zeta 1.
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

// Needs positive damping, or the decay is zero. The default spring gives 2 * ln(1000) / 10, about
// 1.38 seconds.
double Spring::settlingTime() const
{
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    // The slowest decay of the motion's envelope.
    const double decay = zeta <= 1 ? zeta * omega : omega * (zeta - std::sqrt(zeta * zeta - 1));
    // The critically damped envelope carries a factor (1 + ωt): allow for it.
    const double slack = zeta == 1 ? 2 : 1;
    return slack * std::log(1 / settledWithin) / decay;
}

SpringAnimation::SpringAnimation(Spring spring, double initial, QObject *parent)
    : QVariantAnimation(parent), m_spring(spring), m_target(initial)
{
    setStartValue(initial);
    setEndValue(initial);
    setDuration(0);
}

void SpringAnimation::animateTo(double target)
{
    // Read before the start and end values change, since the current value is computed from them.
    const double from = value();
    stop();
    m_target = target;
    setStartValue(from);
    setEndValue(target);
    setDuration(std::max(1, int(std::lround(m_spring.settlingTime() * 1000))));
    start();
}

QVariant SpringAnimation::interpolated(const QVariant &from, const QVariant &to, qreal progress) const
{
    const double a = from.toDouble();
    const double b = to.toDouble();
    // Lands exactly on the target, dropping the small remainder the spring still has at the end.
    if (progress >= 1)
        return b;
    return a + (b - a) * m_spring.value(progress * duration() / 1000.0);
}

} // namespace tsn
