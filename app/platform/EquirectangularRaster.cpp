/*
 * Draws map views from a world picture by inverse mapping: for each view pixel it works out the
 * longitude and latitude, then where these lie in the source. The constructor builds a chain of
 * halved copies, and render() picks one of them by scale. It then blends four neighbouring pixels
 * with integer weights, using column positions worked out once per view and a row position per
 * line.
 */
#include "app/platform/EquirectangularRaster.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// Copies stop halving at this width: below it they would not serve a view.
constexpr int smallestLevelWidth = 64;

// Where one output column or row reads: two neighbouring source indices and the weight
// of the second (0 … 256).
struct Tap {
    int first = 0;
    int second = 0;
    int weight = 0;
};

// Splits a fractional source position into two indices and a weight: 10.25 gives 10, 11 and 64.
// With wrap the indices run round the picture, otherwise they stop at its edge. Rounding can bring
// the weight to 256, which mix() takes as the second pixel alone.
Tap tapAt(double source, int count, bool wrap)
{
    const double floored = std::floor(source);
    int first = int(floored);
    int second = first + 1;
    const int weight = int(std::lround((source - floored) * 256));
    if (wrap) {
        // C++ remainders keep the sign, so -1 needs the added count to become the last column.
        first = ((first % count) + count) % count;
        second = ((second % count) + count) % count;
    } else {
        first = std::clamp(first, 0, count - 1);
        second = std::clamp(second, 0, count - 1);
    }
    return {first, second, weight};
}

// The two pixels mixed by weight (0 … 256), channel by channel.
inline QRgb mix(QRgb a, QRgb b, int weight)
{
    const int keep = 256 - weight;
    // Red and blue share one multiplication, with the empty byte between them taking the overflow.
    // As the weights add up to 256, the sum is at most 0xff00ff00 and fits 32 bits.
    const quint32 redBlue = (((a & 0xff00ff) * keep + (b & 0xff00ff) * weight) >> 8) & 0xff00ff;
    const quint32 green = (((a & 0x00ff00) * keep + (b & 0x00ff00) * weight) >> 8) & 0x00ff00;
    return 0xff000000 | redBlue | green;
}

} // namespace

EquirectangularRaster::EquirectangularRaster(const QImage &world)
{
    if (world.isNull())
        return;
    // render() reads the scan lines as QRgb, so every copy must have this 32-bit format.
    QImage level = world.convertToFormat(QImage::Format_RGB32);
    m_levels.append(level);
    while (level.width() / 2 >= smallestLevelWidth && level.height() / 2 >= 1) {
        level = level.scaled(level.width() / 2, level.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_levels.append(level);
    }
}

EquirectangularRaster EquirectangularRaster::blueMarble()
{
    return EquirectangularRaster(QImage(QStringLiteral(":/platform/earth.jpg")));
}

QImage EquirectangularRaster::render(QSize size, GeoCoordinate centre, double pixelsPerDegree, QColor outside) const
{
    QImage view(size, QImage::Format_RGB32);
    if (view.isNull())
        return view;
    view.fill(outside);
    // Written as a negation so that a NaN scale is turned away too.
    if (isNull() || !(pixelsPerDegree > 0))
        return view;

    // The copy whose pixels are at most half the size of the view's and no smaller.
    const double sourcePerView = m_levels.first().width() / 360.0 / pixelsPerDegree;
    // For a picture 2048 wide at 1 pixel per degree the ratio is about 5.7, its log2 about 2.5, so
    // copy 2 (512 wide) is read.
    int index = sourcePerView > 1 ? int(std::floor(std::log2(sourcePerView))) : 0;
    index = std::clamp(index, 0, int(m_levels.size()) - 1);
    const QImage &level = m_levels.at(index);
    const int width = level.width();
    const int height = level.height();
    const double columnsPerDegree = width / 360.0;
    const double rowsPerDegree = height / 180.0;

    QVarLengthArray<Tap, 2048> columns(size.width());
    for (int x = 0; x < size.width(); ++x) {
        const double longitude = centre.longitude + (x + 0.5 - size.width() / 2.0) / pixelsPerDegree;
        // Pixel centres lie at half positions, hence the 0.5 on both sides. Longitude -180 gives
        // -0.5, which blends the last and first columns equally and leaves no seam.
        columns[x] = tapAt((longitude + 180) * columnsPerDegree - 0.5, width, true);
    }
    for (int y = 0; y < size.height(); ++y) {
        const double latitude = centre.latitude - (y + 0.5 - size.height() / 2.0) / pixelsPerDegree;
        if (latitude > 90 || latitude < -90)
            continue;
        // Rows do not wrap: at latitude 90 both indices clamp to row 0.
        const Tap row = tapAt((90 - latitude) * rowsPerDegree - 0.5, height, false);
        const auto *upper = reinterpret_cast<const QRgb *>(level.constScanLine(row.first));
        const auto *lower = reinterpret_cast<const QRgb *>(level.constScanLine(row.second));
        auto *out = reinterpret_cast<QRgb *>(view.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Tap &column = columns[x];
            const QRgb top = mix(upper[column.first], upper[column.second], column.weight);
            const QRgb bottom = mix(lower[column.first], lower[column.second], column.weight);
            out[x] = mix(top, bottom, row.weight);
        }
    }
    return view;
}

} // namespace tsn
