/*
 * Draws a pannable, zoomable world map whose whole camera is a centre in degrees and one scale in
 * pixels per degree. Mouse, wheel, gesture and animation code works out a new centre and scale and
 * passes them to place(), which schedules a repaint; paintEvent() then draws the picture, the
 * graticule and the marker from them. The scale stays 0 until the first non-empty size arrives,
 * and until then a requested camera is only stored. Listeners hear of the camera through
 * reportNow(), either directly or after the rest timer that reportLater() restarts.
 */
#include "app/platform/MapCanvas.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace tsn {

namespace {

constexpr int glideMilliseconds = 350;
// A burst of wheel steps, or of resizes, counts as one camera change.
constexpr int restMilliseconds = 250;
// One notch of a mouse wheel zooms by this factor.
constexpr double zoomPerNotch = 1.5;
// Graticule lines are at least this far apart.
constexpr double graticuleSpacing = 90;
// Must stay in ascending order: paintGraticule() takes the first step that is wide enough.
constexpr std::array graticuleSteps{0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                    0.1,    0.2,    0.5,    1.0,   2.0,   5.0,   10.0, 15.0, 30.0, 45.0, 90.0};

const QColor beyondThePoles(24, 30, 40);

double normalisedLongitude(double longitude)
{
    // remainder() yields -180 to 180, both ends included. Folding -180 onto 180 gives the date
    // line a single value, so equal places also compare equal: 190 becomes -170, and 540 becomes
    // 180.
    const double wrapped = std::remainder(longitude, 360.0);
    return wrapped == -180 ? 180 : wrapped;
}

// The fraction digits that show every multiple of `step` exactly.
int decimalsFor(double step)
{
    for (int decimals = 0; decimals < 6; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The tolerance absorbs binary rounding of decimal steps. For 0.05 the scaled values are
        // 0.05, 0.5 and 5, so the answer is 2.
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return decimals;
    }
    return 6;
}

} // namespace

MapCanvas::MapCanvas(QWidget *parent)
    : QWidget(parent), m_earth(EquirectangularRaster::blueMarble()), m_animation(new QVariantAnimation(this))
{
    // Qt no longer clears the background, so paintEvent() has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    grabGesture(Qt::PinchGesture);

    m_animation->setDuration(glideMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // The remainder takes the short way round: from 170 to -170 the difference is 20, not
        // -340, so the glide runs up to 190 and place() wraps it.
        const double longitude =
            m_animationFrom.longitude + std::remainder(m_animationTo.longitude - m_animationFrom.longitude, 360.0) * t;
        const double latitude = m_animationFrom.latitude + (m_animationTo.latitude - m_animationFrom.latitude) * t;
        // The scale grows by equal factors, not equal amounts, which makes the zoom look even:
        // halfway from 1 to 100 it is 10.
        const double scale = m_animationFromScale * std::pow(m_animationToScale / m_animationFromScale, t);
        place({latitude, longitude}, scale);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // Lands on the exact target, free of interpolation rounding. An animation stopped before
        // its end does not emit finished(), so an interrupted glide never jumps here.
        place(m_animationTo, m_animationToScale);
        reportNow();
    });

    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(restMilliseconds);
    connect(&m_reportTimer, &QTimer::timeout, this, &MapCanvas::reportNow);
}

MapCanvas::~MapCanvas() = default;

GeoRegion MapCanvas::region() const
{
    if (m_scale <= 0) {
        if (m_pendingCamera)
            return {m_pendingCamera->first, m_pendingCamera->second};
        return {m_centre, {}};
    }
    return {m_centre, {height() / m_scale, width() / m_scale}};
}

void MapCanvas::setCamera(GeoCoordinate centre, GeoSpan span, bool animated)
{
    // Stopping first leaves the camera where the last frame put it, and a new glide starts from
    // there.
    stopAnimation();
    centre.latitude = std::clamp(centre.latitude, -90.0, 90.0);
    centre.longitude = normalisedLongitude(centre.longitude);
    // Without a size no scale can be computed. A later call replaces the stored camera, and the
    // first usable resizeEvent() applies it.
    if (m_scale <= 0) {
        m_pendingCamera = {centre, span};
        return;
    }
    const double scale = span.latitudeDelta > 0 && span.longitudeDelta > 0 ? scaleFor(span) : m_scale;
    if (!animated || !isVisible()) {
        place(centre, scale);
        reportNow();
        return;
    }
    m_animationFrom = m_centre;
    m_animationTo = centre;
    m_animationFromScale = m_scale;
    m_animationToScale = scale;
    m_animation->start();
}

bool MapCanvas::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

std::optional<GeoCoordinate> MapCanvas::coordinateAt(QPointF point) const
{
    if (m_scale <= 0)
        return std::nullopt;
    // Widget y grows downwards and latitude upwards, hence the minus. In a 340 pixel high map
    // centred on the equator at scale 2, y = 0 gives 0 + 170 / 2 = 85 degrees.
    const double latitude = m_centre.latitude - (point.y() - height() / 2.0) / m_scale;
    if (latitude > 90 || latitude < -90)
        return std::nullopt;
    return GeoCoordinate{latitude, normalisedLongitude(m_centre.longitude + (point.x() - width() / 2.0) / m_scale)};
}

QPointF MapCanvas::pointFor(GeoCoordinate coordinate) const
{
    // Before the first size a scale of 1 stands in, so that coordinates do not all collapse onto
    // the middle. The result may lie outside the widget.
    const double scale = m_scale > 0 ? m_scale : 1;
    return {width() / 2.0 + std::remainder(coordinate.longitude - m_centre.longitude, 360.0) * scale,
            height() / 2.0 - (coordinate.latitude - m_centre.latitude) * scale};
}

void MapCanvas::setMarker(std::optional<MapMarker> marker)
{
    m_marker = std::move(marker);
    update();
}

double MapCanvas::scaleFor(GeoSpan span) const
{
    // The smaller ratio lets both extents fit. A 10 by 10 degree span in 580 by 340 pixels gives
    // min(58, 34) = 34, so the width covers about 17 degrees. Both deltas must be positive, which
    // the callers check.
    return clampedScale(std::min(width() / span.longitudeDelta, height() / span.latitudeDelta));
}

double MapCanvas::clampedScale(double scale) const
{
    const double whole = std::min(width() / 360.0, height() / 180.0);
    const double closest = std::max(width(), height()) / minimumSpan;
    // The lower limit fits the whole earth in view, about 1.61 for 580 by 340 pixels; the upper
    // one makes the longer side cover minimumSpan. The inner min() keeps the limits in order, as
    // std::clamp requires.
    return std::clamp(scale, std::min(whole, closest), closest);
}

void MapCanvas::place(GeoCoordinate centre, double scale)
{
    centre.latitude = std::clamp(centre.latitude, -90.0, 90.0);
    centre.longitude = normalisedLongitude(centre.longitude);
    // Comparing after clamping and wrapping avoids a repaint when nothing changes. The scale is
    // taken as it is, so callers must pass one that is already within the limits.
    if (centre == m_centre && scale == m_scale)
        return;
    m_centre = centre;
    m_scale = scale;
    update();
}

void MapCanvas::zoomAbout(QPointF anchor, double factor)
{
    // Written as a negation so that a NaN factor is refused too.
    if (m_scale <= 0 || !(factor > 0))
        return;
    stopAnimation();
    // Both offsets below need the clamped scale: at a zoom limit they then cancel out and the map
    // does not drift. At scale 2, doubling about a point 100 pixels right of a centre at longitude
    // 0 moves the centre to 50 - 25 = 25, and the point still shows 50.
    const double scale = clampedScale(m_scale * factor);
    const QPointF offset = anchor - QPointF(width() / 2.0, height() / 2.0);
    // The coordinate under the anchor before and after stays the same.
    const double longitude = m_centre.longitude + offset.x() / m_scale - offset.x() / scale;
    const double latitude = m_centre.latitude - offset.y() / m_scale + offset.y() / scale;
    place({latitude, longitude}, scale);
}

void MapCanvas::stopAnimation()
{
    if (!isAnimating())
        return;
    m_animation->stop();
    place(m_centre, m_scale);
}

// Starting a running timer restarts it, so a burst gives one report, 250 ms after its last event.
void MapCanvas::reportLater() { m_reportTimer.start(); }

void MapCanvas::reportNow()
{
    // Drops a report still waiting from an earlier burst, which would otherwise follow this one
    // with the same camera.
    m_reportTimer.stop();
    if (m_scale > 0)
        Q_EMIT cameraChangeEnded(region());
}

void MapCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() <= 0 || height() <= 0)
        return;
    if (m_scale <= 0) {
        // With no stored camera the map opens on the whole earth, centred on 0, 0.
        const auto [centre, span] = m_pendingCamera.value_or(std::pair{GeoCoordinate{}, GeoSpan{180, 360}});
        m_pendingCamera.reset();
        m_centre = centre;
        // A span without positive extents has no earlier zoom to keep here; clampedScale(0) rises
        // to the lower limit, the whole earth.
        m_scale = span.latitudeDelta > 0 && span.longitudeDelta > 0 ? scaleFor(span) : clampedScale(0);
    } else {
        // The limits depend on the size, so the scale is checked again. Otherwise it stays, and a
        // larger widget shows more degrees instead of a magnified map.
        m_scale = clampedScale(m_scale);
    }
    reportLater();
}

void MapCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    stopAnimation();
    m_pressPoint = event->position();
    m_pressCentre = m_centre;
    m_dragging = false;
}

void MapCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton) || m_scale <= 0)
        return;
    // Measured from the press and applied to the centre at the press, not step by step, so a drag
    // that runs against a pole and comes back puts the map under the pointer again.
    const QPointF moved = event->position() - *m_pressPoint;
    // Below the platform's drag distance the press still counts as a click, so a slightly unsteady
    // hand does not pan.
    if (!m_dragging && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    // The map follows the pointer, so the centre moves the other way: at scale 2, dragging 40
    // pixels to the right takes it 20 degrees west.
    place({m_pressCentre.latitude + moved.y() / m_scale, m_pressCentre.longitude - moved.x() / m_scale}, m_scale);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPoint) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressPoint.reset();
    if (m_dragging) {
        m_dragging = false;
        unsetCursor();
        reportNow();
        return;
    }
    if (const std::optional<GeoCoordinate> coordinate = coordinateAt(event->position()))
        Q_EMIT tapped(*coordinate);
}

void MapCanvas::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // A mouse wheel zooms; a touchpad's two-finger scroll pans, unless Ctrl is held.
    const bool touchpadScroll = event->phase() != Qt::NoScrollPhase && !event->pixelDelta().isNull();
    if (touchpadScroll && !(event->modifiers() & Qt::ControlModifier)) {
        if (m_scale <= 0)
            return;
        stopAnimation();
        const QPointF delta = event->pixelDelta();
        place({m_centre.latitude + delta.y() / m_scale, m_centre.longitude - delta.x() / m_scale}, m_scale);
    } else {
        // Qt counts 120 units a notch, and finer wheels send fractions. As an exponent, half a
        // notch zooms by about 1.22, and a notch back undoes a notch forward.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches == 0)
            return;
        zoomAbout(event->position(), std::pow(zoomPerNotch, notches));
    }
    reportLater();
}

bool MapCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a change relative to the current size: 0.1 enlarges by a
            // tenth.
            zoomAbout(gesture->position(), 1 + gesture->value());
            reportLater();
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            reportNow();
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomAbout(mapFromGlobal(pinch->centerPoint()), pinch->scaleFactor());
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
                reportNow();
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void MapCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_scale <= 0) {
        painter.fillRect(rect(), beyondThePoles);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    // The picture is rendered again only when the pixel size, centre or scale differs; a repaint
    // for a new marker reuses it.
    if (m_view.size() != pixels || m_viewCentre != m_centre || m_viewScale != m_scale) {
        // Rendered in device pixels, so the scale is multiplied by the ratio as well. At ratio 2 a
        // 580 by 340 widget gets an 1160 by 680 image, which setDevicePixelRatio() then draws at
        // widget size.
        m_view = m_earth.render(pixels, m_centre, m_scale * ratio, beyondThePoles);
        m_view.setDevicePixelRatio(ratio);
        m_viewCentre = m_centre;
        m_viewScale = m_scale;
    }
    painter.drawImage(QPointF(0, 0), m_view);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGraticule(painter);
    if (m_marker)
        paintMarker(painter, *m_marker);
}

void MapCanvas::paintGraticule(QPainter &painter) const
{
    double step = graticuleSteps.back();
    for (const double candidate : graticuleSteps) {
        // At 2 pixels per degree, 30 degrees span 60 pixels and 45 span 90, so 45 is chosen. If no
        // step is wide enough, 90 degrees remains.
        if (candidate * m_scale >= graticuleSpacing) {
            step = candidate;
            break;
        }
    }
    const int decimals = decimalsFor(step);
    const QLocale numbers = locale();
    const auto label = [&](double degrees) -> QString {
        // Adding up fractional steps can leave a tiny remainder at zero, which could otherwise be
        // printed as a negative zero.
        if (std::abs(degrees) < step / 2)
            degrees = 0;
        return numbers.toString(degrees, 'f', decimals) + QChar(0x00B0);
    };

    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    QList<QRectF> labels;
    const auto drawLabel = [&](const QString &text, QPointF topLeft) {
        const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text) + 8, metrics.height() + 2));
        // The first label placed wins: one that would touch an earlier label, or stick out of the
        // widget, is left out.
        for (const QRectF &other : std::as_const(labels)) {
            if (other.adjusted(-4, -2, 4, 2).intersects(box))
                return;
        }
        if (!rect().contains(box.toAlignedRect()))
            return;
        labels.append(box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 120));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(box, Qt::AlignCenter, text);
    };

    const GeoCoordinate topLeft{m_centre.latitude + height() / 2.0 / m_scale,
                                m_centre.longitude - width() / 2.0 / m_scale};
    const double south = std::max(-90.0, m_centre.latitude - height() / 2.0 / m_scale);
    const double north = std::min(90.0, topLeft.latitude);
    const double east = m_centre.longitude + width() / 2.0 / m_scale;
    const double poleTop = std::max(0.0, pointFor({90, 0}).y());
    const double poleBottom = std::min(double(height()), pointFor({-90, 0}).y());

    QPen line(QColor(255, 255, 255, 70), 1);
    line.setCosmetic(true);
    QList<std::pair<double, double>> parallels;
    // Starts at the first multiple of the step inside the view: from -85 with step 45 that is -45,
    // then 0 and 45.
    for (double latitude = std::ceil(south / step) * step; latitude <= north; latitude += step)
        parallels.append({latitude, pointFor({latitude, m_centre.longitude}).y()});
    QList<std::pair<double, double>> meridians;
    // These longitudes stay unwrapped and get their x directly, since pointFor() would fold them
    // the short way round. A view across the date line runs on to 190, which only its label turns
    // into -170, and a view wider than 360 degrees repeats meridians.
    for (double longitude = std::ceil(topLeft.longitude / step) * step; longitude <= east; longitude += step)
        meridians.append({longitude, width() / 2.0 + (longitude - m_centre.longitude) * m_scale});

    painter.setPen(line);
    for (const auto &[latitude, y] : std::as_const(parallels))
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    for (const auto &[longitude, x] : std::as_const(meridians))
        painter.drawLine(QPointF(x, poleTop), QPointF(x, poleBottom));

    // Labels come after all the lines, so no line crosses one. Parallels go first and thus win
    // over meridians where they collide.
    for (const auto &[latitude, y] : std::as_const(parallels))
        drawLabel(label(latitude), QPointF(6, y - metrics.height() - 4));
    for (const auto &[longitude, x] : std::as_const(meridians))
        drawLabel(label(normalisedLongitude(longitude)), QPointF(x + 4, std::min(poleBottom, double(height())) - metrics.height() - 8));
}

void MapCanvas::paintMarker(QPainter &painter, const MapMarker &marker) const
{
    const QPointF tip = pointFor(marker.coordinate);
    constexpr double diameter = 30;
    constexpr double stem = 9;
    const QPointF centre(tip.x(), tip.y() - stem - diameter / 2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawEllipse(tip, 7, 2.5);

    QPainterPath balloon;
    balloon.addEllipse(centre, diameter / 2, diameter / 2);
    QPainterPath point;
    // The pointer's upper corners lie 9 pixels aside and 10.5 below the balloon's centre, about
    // 13.8 away and so inside its radius of 15. The union therefore has no gap, and its outline no
    // seam.
    point.moveTo(centre.x() - diameter * 0.3, centre.y() + diameter * 0.35);
    point.lineTo(tip);
    point.lineTo(centre.x() + diameter * 0.3, centre.y() + diameter * 0.35);
    point.closeSubpath();
    balloon = balloon.united(point);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    painter.setBrush(marker.tint);
    painter.drawPath(balloon);

    const double glyph = diameter * 0.6;
    marker.glyph.paint(&painter, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph).toAlignedRect());

    if (marker.title.isEmpty())
        return;
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    QPainterPath text;
    // The title becomes a path so that it can be outlined. The dark stroke is drawn first and the
    // white fill covers its inner half, which keeps the letters readable on light and dark ground.
    text.addText(QPointF(tip.x() - metrics.horizontalAdvance(marker.title) / 2, tip.y() + 6 + metrics.ascent()), font,
                 marker.title);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(text);
}

} // namespace tsn
