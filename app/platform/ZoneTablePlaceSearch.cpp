/*
 * Parses the tab-separated zone tables, adds ICU's German names and ranks the places that match a
 * query. search() hands the folder and the query to searchNow() on a pool thread, which reads the
 * zone table, compares the query with up to four names of each zone and sorts the hits by how well
 * they match. The parsing helpers report bad input as an empty optional; a bad line is then
 * skipped, while an unreadable zone table ends the search with an error text. Nothing is cached
 * between searches.
 */
#include "app/platform/ZoneTablePlaceSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <unicode/locid.h>
#include <unicode/tznames.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tsn {

namespace {

// zones() makes one only when the coordinate parses and the city is not empty, so searchNow() uses
// both without checking.
struct ZoneLine {
    QString zoneId; // "Europe/Vienna"
    QString city;
    QString countryCode; // the country of the zone's principal location
    GeoCoordinate coordinate;
};

// Keeps an unreadable file (no value) apart from an empty one (an empty array): searchNow()
// reports an error only for the first.
std::optional<QByteArray> readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it has even when reading breaks off, so without this check a
    // truncated table would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The lines of a tab-separated table, comments and empty lines left out.
QList<QStringList> rows(const QByteArray &table)
{
    QList<QStringList> result;
    for (const QByteArray &line : table.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Empty fields are kept, so the column numbers that zones() and countryNames() use stay
        // right.
        result.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    }
    return result;
}

// One ISO 6709 angle: sign, then degrees (`degreeDigits` of them), minutes and
// optionally seconds.
std::optional<double> angle(QStringView text, int degreeDigits)
{
    // With two degree digits 5 or 7 characters pass, with three 6 or 8. This also keeps front()
    // and the mid() calls below inside the text.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4)
        return std::nullopt;
    if (text.front() != u'+' && text.front() != u'-')
        return std::nullopt;
    for (const QChar c : text.mid(1)) {
        if (!c.isDigit())
            return std::nullopt;
    }
    const double degrees = text.mid(1, degreeDigits).toInt();
    const double minutes = text.mid(1 + degreeDigits, 2).toInt();
    const double seconds = text.size() > 1 + degreeDigits + 2 ? text.mid(1 + degreeDigits + 2, 2).toInt() : 0;
    // "+404251" gives 40 + 42/60 + 51/3600, about 40.714; the operands are doubles, so no fraction
    // is cut off.
    const double value = degrees + minutes / 60 + seconds / 3600;
    // The sign is applied to the finished sum, so "-0030" becomes -0.5 although its degrees are
    // zero.
    return text.front() == u'-' ? -value : value;
}

// "+5230+01322" or "+404251-0740023": latitude, then longitude.
std::optional<GeoCoordinate> coordinate(const QString &text)
{
    // Starts at index 1 to pass over the latitude's own sign: in "+5230+01322" the split is at 5,
    // giving 52.5 and about 13.367.
    const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[+-]")), 1);
    if (split < 0)
        return std::nullopt;
    const std::optional<double> latitude = angle(QStringView(text).left(split), 2);
    const std::optional<double> longitude = angle(QStringView(text).mid(split), 3);
    if (!latitude || !longitude)
        return std::nullopt;
    return GeoCoordinate{*latitude, *longitude};
}

// Column 0 holds the country codes, column 1 the coordinate and column 2 the zone id. A line that
// lacks one of them or has a malformed coordinate is left out without failing the table.
QList<ZoneLine> zones(const QByteArray &table)
{
    QList<ZoneLine> result;
    for (const QStringList &fields : rows(table)) {
        if (fields.size() < 3)
            continue;
        const std::optional<GeoCoordinate> where = coordinate(fields.at(1));
        // "America/Argentina/Buenos_Aires" becomes "Buenos Aires".
        const QString city = fields.at(2).section(QLatin1Char('/'), -1).replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!where || city.isEmpty())
            continue;
        // The country column may list several codes, as in "DE,DK,NO"; the first is taken, and a
        // single code passes unchanged.
        result.append({fields.at(2), city, fields.at(0).section(QLatin1Char(','), 0, 0), *where});
    }
    return result;
}

// Maps country codes to English names. An unreadable table gives an empty map and does not fail
// the search, since ICU may still name the country.
QHash<QString, QString> countryNames(const QString &folder)
{
    QHash<QString, QString> names;
    const std::optional<QByteArray> table = readTable(folder + QStringLiteral("/iso3166.tab"));
    if (!table)
        return names; // the places keep their city names alone
    for (const QStringList &fields : rows(*table)) {
        if (fields.size() >= 2)
            names.insert(fields.at(0), fields.at(1).trimmed());
    }
    return names;
}

// Both libraries hold UTF-16, so the units are copied without conversion. The length is passed
// along because ICU's buffer need not end in a zero.
QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The German names of the zones' cities and countries, which ICU's locale data carry
// ("Europe/Vienna" → "Wien", "AT" → "Österreich"); empty where it has none, so that the
// table's English name stands.
class GermanNames {
public:
    GermanNames()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_zones.reset(icu::TimeZoneNames::createInstance(m_locale, status));
        // Without the zone names city() returns empty strings, while country() does not need them
        // and goes on working.
        if (U_FAILURE(status))
            m_zones.reset();
    }

    QString city(const QString &zoneId) const
    {
        if (!m_zones)
            return {};
        icu::UnicodeString name;
        m_zones->getExemplarLocationName(
            icu::UnicodeString(reinterpret_cast<const char16_t *>(zoneId.utf16()), int32_t(zoneId.size())), name);
        return fromIcu(name);
    }

    QString country(const QString &code) const
    {
        // An empty or malformed code from the table ends here and is not put to ICU.
        if (code.size() != 2)
            return {};
        icu::UnicodeString name;
        icu::Locale("", code.toLatin1().constData()).getDisplayCountry(m_locale, name);
        const QString text = fromIcu(name);
        return text == code ? QString() : text; // ICU repeats a code it cannot name
    }

private:
    icu::Locale m_locale{"de"};
    std::unique_ptr<icu::TimeZoneNames> m_zones;
};

// 0 for an exact match, 1 when `key` begins with the query, 2 when it contains it.
std::optional<int> matchTier(const QString &key, const QString &query)
{
    if (key.isEmpty())
        return std::nullopt;
    // The strictest test comes first, because an exact match also begins with the query and
    // contains it.
    if (key == query)
        return 0;
    if (key.startsWith(query))
        return 1;
    if (key.contains(query))
        return 2;
    return std::nullopt;
}

} // namespace

ZoneTablePlaceSearch::ZoneTablePlaceSearch(QString zoneinfoFolder) : m_folder(std::move(zoneinfoFolder))
{
    // Tests the member, since the parameter has been moved from. A TZDIR that is set but empty
    // counts as unset, and the choice holds for the object's lifetime.
    if (m_folder.isEmpty())
        m_folder = qEnvironmentVariableIsEmpty("TZDIR") ? QStringLiteral("/usr/share/zoneinfo")
                                                        : qEnvironmentVariable("TZDIR");
}

QFuture<PlaceSearchResult> ZoneTablePlaceSearch::search(const QString &query) const
{
    // Captures copies and not `this`, so the object may go away while the search runs.
    return QtConcurrent::run([folder = m_folder, query] { return searchNow(folder, query); });
}

QString ZoneTablePlaceSearch::matchKey(const QString &text)
{
    // Decomposition splits "ã" into "a" and a combining tilde, which the loop then drops. Query
    // and names must both pass through here, or accented names would not compare equal.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            key.append(c);
    }
    return key.toCaseFolded().simplified();
}

PlaceSearchResult ZoneTablePlaceSearch::searchNow(const QString &zoneinfoFolder, const QString &query)
{
    QString path = zoneinfoFolder + QStringLiteral("/zone1970.tab");
    // Only a missing file leads to the fallback. When neither table exists, the error text names
    // "zone.tab".
    if (!QFileInfo::exists(path))
        path = zoneinfoFolder + QStringLiteral("/zone.tab");
    const std::optional<QByteArray> table = readTable(path);
    if (!table)
        return {{}, QStringLiteral("Die Zeitzonentabelle %1 ist nicht lesbar.").arg(QDir::toNativeSeparators(path))};

    const QString wanted = matchKey(query);
    // An empty key would match every name, as each string begins with the empty one. The check
    // follows the reading, so an unreadable table is reported even for an empty query.
    if (wanted.isEmpty())
        return {};
    const QHash<QString, QString> countries = countryNames(zoneinfoFolder);
    const GermanNames german;
    QList<std::pair<int, Place>> found;
    for (const ZoneLine &zone : zones(*table)) {
        const QString country = countries.value(zone.countryCode);
        const QString germanCity = german.city(zone.zoneId);
        const QString germanCountry = german.country(zone.countryCode);
        // The German and the English names both find a place ("Wien" and "Vienna").
        std::optional<int> tier;
        for (const QString &name : {zone.city, germanCity, country, germanCountry}) {
            // The best tier of the names counts. For Vienna and the query "a", "vienna" contains
            // it (2) and "austria" begins with it (1), so the zone gets 1.
            if (const std::optional<int> match = matchTier(matchKey(name), wanted))
                tier = std::min(tier.value_or(*match), *match);
        }
        if (!tier)
            continue;
        // The German name is shown whichever name matched: "vienna" finds "Wien, Österreich".
        const QString city = germanCity.isEmpty() ? zone.city : germanCity;
        const QString countryName = germanCountry.isEmpty() ? country : germanCountry;
        const QString name = countryName.isEmpty() ? city : city + QStringLiteral(", ") + countryName;
        found.append({*tier, Place{name, zone.coordinate}});
    }
    // The comparison sees only the tier, so the sort must be stable to keep the table's order
    // within one.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    PlaceSearchResult result;
    for (const auto &[tier, place] : std::as_const(found))
        result.places.append(place);
    return result;
}

} // namespace tsn
