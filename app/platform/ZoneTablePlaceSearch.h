#pragma once
#include "app/platform/PlaceSearch.h"

#include <QStringList>

namespace tsn {

// Place search without a network: the cities of the time-zone tables that every system
// carries ("zone1970.tab", else "zone.tab", in the zoneinfo folder), each at the
// principal location of its zone, named "City, Country" in German where ICU's locale
// data name the zone's city and country ("Wien, Österreich"), else with the table's own
// names and the country names of "iso3166.tab". A query matches a city or the name of
// the country the city lies in, in German or in English, ignoring case and accents: exact matches first, then those that begin with the
// query, then those that contain it, each group in the table's order. A table that
// exists but cannot be read fails the search. The tables are read on the thread pool
// at each search.
class ZoneTablePlaceSearch : public PlaceSearch {
public:
    // `zoneinfoFolder` empty: $TZDIR, else "/usr/share/zoneinfo".
    explicit ZoneTablePlaceSearch(QString zoneinfoFolder = {});

    QFuture<PlaceSearchResult> search(const QString &query) const override;

    // The search on the calling thread.
    static PlaceSearchResult searchNow(const QString &zoneinfoFolder, const QString &query);
    // Lower case without accents or surrounding space, inner runs of space made one
    // ("  São  Paulo " → "sao paulo").
    static QString matchKey(const QString &text);

private:
    QString m_folder;
};

} // namespace tsn
