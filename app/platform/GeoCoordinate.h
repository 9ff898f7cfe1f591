#pragma once
#include <QMetaType>

namespace tsn {

// A place on the earth in degrees: latitude north positive, longitude east positive.
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoCoordinate &) const = default;
};

// The extent of a map region in degrees.
struct GeoSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;

    bool operator==(const GeoSpan &) const = default;
};

// What a map shows: its centre and its extent.
struct GeoRegion {
    GeoCoordinate centre;
    GeoSpan span;

    bool operator==(const GeoRegion &) const = default;
};

} // namespace tsn

Q_DECLARE_METATYPE(tsn::GeoCoordinate)
Q_DECLARE_METATYPE(tsn::GeoRegion)
