#pragma once
#include "app/platform/EquirectangularRaster.h"
#include "app/platform/GeoCoordinate.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace tsn {

// The one marker a map shows: a balloon in `tint` with `glyph` on it, pointing at the
// coordinate, and the title below the point.
struct MapMarker {
    GeoCoordinate coordinate;
    QString title;
    QIcon glyph; // drawn as given, so light on the tint
    QColor tint;
};

// A map of the earth that works offline: the Blue Marble picture in the equirectangular
// projection (one scale for both axes), a graticule with its degrees, and a marker.
// Dragging pans, the wheel and pinching zoom about the pointer; a click without a drag
// reports the coordinate under it. Longitudes wrap around; the camera has no bounds
// but the poles for its centre and a zoom between the whole earth and a ten-thousandth
// of a degree. The picture is coarse (about 20 km a pixel): close up it is a blur.
// GUI thread only.
class MapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(QWidget *parent = nullptr);
    ~MapCanvas() override;

    // The smallest extent the map zooms to, in degrees.
    static constexpr double minimumSpan = 0.0001;

    // What the map shows now: its centre, and the degrees its height and width cover.
    GeoRegion region() const;
    // Shows `centre` with at least `span` in view (the map fits the span into its shape,
    // so one extent usually comes out larger), gliding there when `animated`. A
    // non-positive span keeps the zoom. Before the map has a size, the camera waits for
    // its first one. Reports cameraChangeEnded() once there.
    void setCamera(GeoCoordinate centre, GeoSpan span, bool animated);
    bool isAnimating() const;

    // The coordinate under a point of the widget; nothing beyond the poles.
    std::optional<GeoCoordinate> coordinateAt(QPointF point) const;
    // Where a coordinate lies in the widget (longitudes taken the short way round).
    QPointF pointFor(GeoCoordinate coordinate) const;

    void setMarker(std::optional<MapMarker> marker);
    const std::optional<MapMarker> &marker() const { return m_marker; }

    QSize sizeHint() const override { return QSize(580, 340); }
    QSize minimumSizeHint() const override { return QSize(160, 120); }

Q_SIGNALS:
    // A click without a drag on the earth (not beyond a pole).
    void tapped(tsn::GeoCoordinate coordinate);
    // The camera came to rest: after a drag, a burst of wheel steps, a pinch, a glide,
    // a camera set without one, or a new size.
    void cameraChangeEnded(tsn::GeoRegion region);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    double scaleFor(GeoSpan span) const;
    double clampedScale(double scale) const;
    void place(GeoCoordinate centre, double scale);
    // Zooms by `factor` keeping the coordinate under `anchor` where it is.
    void zoomAbout(QPointF anchor, double factor);
    void stopAnimation();
    void reportLater();
    void reportNow();
    void paintGraticule(QPainter &painter) const;
    void paintMarker(QPainter &painter, const MapMarker &marker) const;

    EquirectangularRaster m_earth;
    GeoCoordinate m_centre;
    double m_scale = 0; // pixels per degree; 0 until the map has a size
    std::optional<std::pair<GeoCoordinate, GeoSpan>> m_pendingCamera;
    std::optional<MapMarker> m_marker;

    // The picture of the last paint and what it showed.
    QImage m_view;
    GeoCoordinate m_viewCentre;
    double m_viewScale = 0;

    QVariantAnimation *m_animation;
    GeoCoordinate m_animationFrom;
    GeoCoordinate m_animationTo;
    double m_animationFromScale = 0;
    double m_animationToScale = 0;

    QTimer m_reportTimer; // ends a burst of wheel steps or resizes
    std::optional<QPointF> m_pressPoint;
    GeoCoordinate m_pressCentre;
    bool m_dragging = false;
};

} // namespace tsn
