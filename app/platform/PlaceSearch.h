#pragma once
#include "app/platform/GeoCoordinate.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

// A place a search found: a name to show and where it lies.
struct Place {
    QString name;
    GeoCoordinate coordinate;

    bool operator==(const Place &) const = default;
};

// The answer to one search: the places, best first (empty: nothing found), or the
// reason the search failed.
struct PlaceSearchResult {
    QList<Place> places;
    std::optional<QString> error;
};

// Turns a place name typed by the user into places with coordinates, asynchronously.
// The future may finish on any thread.
class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    virtual QFuture<PlaceSearchResult> search(const QString &query) const = 0;
};

} // namespace tsn
