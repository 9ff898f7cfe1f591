#pragma once
#include "app/platform/GeoCoordinate.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

namespace tsn {

// A picture of the whole earth in the equirectangular projection (longitude -180° to
// 180° left to right, latitude 90° to -90° top to bottom) and the views of it that a map
// shows: any centre and scale, sampled bilinearly from the one of its halved copies
// whose pixels are nearest the view's, so a view neither blocks up when zoomed in nor
// flickers when zoomed out. Longitudes wrap around; what lies beyond a pole is left in
// a plain colour. A value; any thread.
class EquirectangularRaster {
public:
    EquirectangularRaster() = default;
    explicit EquirectangularRaster(const QImage &world);

    // NASA's Blue Marble image, embedded at build time (2048 × 1024, about 20 km a
    // pixel). Null when the resource cannot be read.
    static EquirectangularRaster blueMarble();

    bool isNull() const { return m_levels.isEmpty(); }
    QSize size() const { return isNull() ? QSize() : m_levels.first().size(); }

    // A view of `size` pixels centred on `centre` at `pixelsPerDegree` (on both axes),
    // with `outside` beyond the poles.
    QImage render(QSize size, GeoCoordinate centre, double pixelsPerDegree, QColor outside) const;

private:
    QList<QImage> m_levels; // the picture, then each copy half the one before
};

} // namespace tsn
