/*
 * Draws a ring of fading spokes and moves the brightest one on by a timer. Each timeout advances
 * m_step and asks for a repaint; paintEvent() passes step and colour to paintSpokes(), which keeps
 * no state and so also serves callers without a widget. Show and hide events start and stop the
 * timer.
 */
#include "app/runs/ActivitySpinner.h"

#include "app/kit/Colors.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace tsn {

namespace {
constexpr int spokes = 8;
constexpr int stepMilliseconds = 1000 / spokes; // one turn a second
} // namespace

ActivitySpinner::ActivitySpinner(int size, QWidget *parent) : QWidget(parent), m_size(size), m_timer(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("läuft"));
    m_timer->setInterval(stepMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

bool ActivitySpinner::isSpinning() const { return m_timer->isActive(); }

void ActivitySpinner::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    // m_step is kept, so the ring goes on from the same spoke when shown again.
    m_timer->stop();
    QWidget::hideEvent(event);
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpokes(painter, QRectF(rect()), m_colour.isValid() ? m_colour : Colors::label(this), m_step);
}

int ActivitySpinner::currentStep()
{
    // Taken from the clock, so callers agree without shared state: at 1300 ms, 1300 / 125 = 10 and
    // 10 % 8 = 2.
    return int(QDateTime::currentMSecsSinceEpoch() / stepMilliseconds % spokes);
}

void ActivitySpinner::paintSpokes(QPainter &painter, const QRectF &rect, QColor colour, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(rect.width(), rect.height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    painter.translate(rect.center());
    QPen pen(colour, std::max<qreal>(1.5, side / 9), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke of the current step is the brightest; the ones behind it fade.
        const int age = (step - i + spokes) % spokes;
        // At step 2, spoke 2 has age 0 and alpha 1.0, while spoke 3 has age 7 and alpha 0.2.
        colour.setAlphaF(float(1.0 - 0.8 * age / (spokes - 1)));
        pen.setColor(colour);
        painter.setPen(pen);
        // The quarter turn taken off puts spoke 0 at the top.
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Ends half a pen width early, so the round cap stays inside the ring's radius.
        painter.drawLine(direction * inner, direction * (outer - pen.widthF() / 2));
    }
    painter.restore();
}

} // namespace tsn
