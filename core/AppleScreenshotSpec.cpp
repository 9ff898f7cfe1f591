/*
 * Finds the App Store Connect display type for an image's pixel size by exact lookup in one
 * constant table. slot() scans the table in order and returns a copy of the first match;
 * ascDisplayType() builds on it and drops a match that takes no uploads. deviceClass() does not
 * use the table and works from the text of ascType alone.
 */
#include "core/AppleScreenshotSpec.h"

#include <QHashFunctions>
#include <algorithm>

namespace tsn::AppleScreenshotSpec {

QString Slot::deviceClass() const
{
    static const std::pair<QLatin1String, QLatin1String> classes[] = {
        {QLatin1String("IPHONE"), QLatin1String("iPhone")},
        {QLatin1String("IPAD"), QLatin1String("iPad")},
        {QLatin1String("DESKTOP"), QLatin1String("Mac")},
        {QLatin1String("WATCH"), QLatin1String("Apple Watch")},
        {QLatin1String("TV"), QLatin1String("Apple TV")},
    };
    for (const auto &[word, deviceClass] : classes) {
        // A case-sensitive substring test in list order: "APP_IPHONE_DUO_OUTER" contains "IPHONE"
        // and so gives "iPhone".
        if (ascType.contains(word))
            return deviceClass;
    }
    return ascType;
}

// Mixes in the same five fields that the defaulted operator== compares, so equal slots get equal
// hashes, as QSet and QHash require.
size_t qHash(const Slot &slot, size_t seed)
{
    return qHashMulti(seed, slot.ascType, slot.label, slot.sizes, slot.primary, slot.uploadable);
}

const QList<Slot> &slots()
{
    // The inch mark in the labels is a plain double quote.
    static const QList<Slot> table{
        {QStringLiteral("APP_IPHONE_67"), QStringLiteral("iPhone, großes Display (6,9\")"),
         {{1320, 2868}, {1290, 2796}, {1260, 2736}}, false, true},
        {QStringLiteral("APP_IPHONE_65"), QStringLiteral("iPhone 6,5\""),
         {{1284, 2778}, {1242, 2688}}, false, true},
        {QStringLiteral("APP_IPHONE_61"), QStringLiteral("iPhone, mittleres Display (6,1\"/6,3\")"),
         {{1206, 2622}, {1179, 2556}, {1170, 2532}}, true, true},
        {QStringLiteral("APP_IPHONE_55"), QStringLiteral("iPhone 5,5\""), {{1242, 2208}}, false,
         true},
        {QStringLiteral("APP_IPHONE_DUO_OUTER"), QStringLiteral("iPhone Duo (Außendisplay)"),
         {{1398, 2034}}, false, false},
        {QStringLiteral("APP_IPHONE_DUO_INNER"), QStringLiteral("iPhone Duo (Innendisplay)"),
         {{2007, 2853}}, false, false},
        {QStringLiteral("APP_IPAD_PRO_3GEN_129"), QStringLiteral("iPad 13\""),
         {{2064, 2752}, {2048, 2732}}, true, true},
        {QStringLiteral("APP_IPAD_PRO_3GEN_11"), QStringLiteral("iPad 11\""),
         {{1668, 2420}, {1668, 2388}}, false, true},
        {QStringLiteral("APP_WATCH_SERIES_10"), QStringLiteral("Apple Watch (Series 10/11/12)"),
         {{416, 496}}, true, true},
        {QStringLiteral("APP_WATCH_ULTRA"), QStringLiteral("Apple Watch Ultra"),
         {{410, 502}, {422, 514}}, false, true},
        {QStringLiteral("APP_WATCH_SERIES_7"), QStringLiteral("Apple Watch (Series 7/8/9)"),
         {{396, 484}}, false, true},
        {QStringLiteral("APP_WATCH_SERIES_4"), QStringLiteral("Apple Watch (Series 4/5/6, SE)"),
         {{368, 448}}, false, true},
        {QStringLiteral("APP_WATCH_SERIES_3"), QStringLiteral("Apple Watch (Series 1/2/3)"),
         {{312, 390}}, false, true},
        {QStringLiteral("APP_DESKTOP"), QStringLiteral("Mac"),
         {{1800, 2880}, {1600, 2560}, {900, 1440}, {800, 1280}}, false, true},
    };
    return table;
}

std::optional<Slot> slot(int width, int height)
{
    // The table holds the shorter side first, so a landscape image of 2868 × 1320 is looked up as
    // 1320 and 2868 and matches "APP_IPHONE_67".
    const int shorter = std::min(width, height);
    const int longer = std::max(width, height);
    for (const Slot &candidate : slots()) {
        for (const QList<int> &size : candidate.sizes) {
            // Both sides must match to the pixel: 1320 × 2867 finds nothing. The length is tested
            // first so that a list with fewer than two entries is not indexed.
            if (size.size() == 2 && size[0] == shorter && size[1] == longer)
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<QString> ascDisplayType(int width, int height)
{
    const std::optional<Slot> found = slot(width, height);
    // An image of 1398 × 2034 has a slot, "APP_IPHONE_DUO_OUTER", but that one is not uploadable,
    // so the result is empty just as for an unknown size.
    if (found && found->uploadable)
        return found->ascType;
    return std::nullopt;
}

} // namespace tsn::AppleScreenshotSpec
