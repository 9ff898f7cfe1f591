/*
 * Paints a rounded track and, over it, a filled part that covers the stored fraction of its width.
 * setFraction() limits the value and requests a repaint; paintEvent() only reads it.
 */
#include "app/runs/FractionBar.h"

#include "app/kit/Colors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tsn {

namespace {
constexpr int smallestWidth = 24;
} // namespace

FractionBar::FractionBar(int preferredWidth, QWidget *parent) : QWidget(parent), m_preferredWidth(preferredWidth)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(preferredWidth);
}

void FractionBar::setFraction(double fraction)
{
    // NaN has to go before the comparison below: it equals nothing, itself included, so each call
    // would repaint. Infinity becomes 0 too, not 1.
    const double limited = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (limited == m_fraction)
        return;
    m_fraction = limited;
    update();
}

QSize FractionBar::sizeHint() const { return QSize(m_preferredWidth, barHeight); }
QSize FractionBar::minimumSizeHint() const { return QSize(smallestWidth, barHeight); }

void FractionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    const qreal radius = barHeight / 2.0;
    painter.setBrush(Colors::quaternaryLabel(this));
    painter.drawRoundedRect(track, radius, radius);
    if (m_fraction <= 0)
        return;
    QRectF done = track;
    // At least as wide as it is high, so that both round ends fit: at width 24, a fraction of 0.1
    // gives 2.4 and is drawn as 6.
    done.setWidth(std::max(track.width() * m_fraction, qreal(barHeight)));
    painter.setBrush(Colors::accent(this));
    painter.drawRoundedRect(done, radius, radius);
}

} // namespace tsn
