/*
 * Answers small questions about a project record, hashes it and converts it to and from JSON. In
 * memory the locations are plain paths; in JSON they are file URLs with a trailing slash, and
 * directoryUrlString and pathFromDirectoryUrlString translate at that border. Reading is strict:
 * xcodeProjectFromJson returns a complete project or nothing, so a key that toJson writes
 * unconditionally and the reader requires must stay in step in both.
 */
#include "core/XcodeProject.h"

#include <QHash>
#include <QJsonArray>
#include <QUrl>

namespace tsn {

std::optional<QString> XcodeProject::marketingVersionFor(std::optional<AppPlatform> platform) const
{
    if (platform) {
        // The map is keyed by the platform's raw string, not by the enum. A platform without an
        // entry falls through to the project-wide version, which may itself be absent.
        const auto it = marketingVersionByPlatform.constFind(rawValue(*platform));
        if (it != marketingVersionByPlatform.constEnd())
            return *it;
    }
    return marketingVersion;
}

QString XcodeProject::fastlaneFolder() const
{
    // Despite its name, url holds a path here: "/work/App" gives "/work/App/fastlane" when no
    // folder was recorded.
    return fastlaneDirectory.value_or(url + QStringLiteral("/fastlane"));
}

int XcodeProject::totalScreenshots() const
{
    int total = 0;
    for (int count : screenshotCounts)
        total += count;
    return total;
}

namespace {

size_t hashOptional(const std::optional<QString> &value, size_t seed)
{
    // Presence is hashed first, so an absent value and an empty string take different paths.
    seed = ::qHash(value.has_value(), seed);
    return value ? ::qHash(*value, seed) : seed;
}

} // namespace

// Every field hashed here must also count in the equality of XcodeProject, or equal projects could
// get different hashes.
size_t qHash(const XcodeProject &p, size_t seed)
{
    seed = ::qHash(p.id, seed);
    seed = ::qHash(p.name, seed);
    seed = ::qHash(p.url, seed);
    seed = hashOptional(p.bundleIdentifier, seed);
    seed = hashOptional(p.marketingVersion, seed);
    seed = ::qHash(p.hasFastlane, seed);
    // The length goes in ahead of the entries, so that the end of the list is part of the hash and
    // an entry does not blend into the field that follows.
    seed = ::qHash(p.lanes.size(), seed);
    for (const QString &lane : p.lanes)
        seed = ::qHash(lane, seed);
    seed = hashOptional(p.fastlaneDirectory, seed);
    seed = hashOptional(p.xcodeprojPath, seed);
    // QMap iterates in key order, so the hash does not depend on insertion order.
    for (auto it = p.screenshotCounts.cbegin(); it != p.screenshotCounts.cend(); ++it)
        seed = ::qHash(it.value(), ::qHash(it.key(), seed));
    seed = ::qHash(p.platforms.size(), seed);
    // Platforms are hashed in list order, so the same platforms in another order generally hash
    // differently.
    for (AppPlatform platform : p.platforms)
        seed = ::qHash(int(platform), seed);
    for (auto it = p.marketingVersionByPlatform.cbegin(); it != p.marketingVersionByPlatform.cend(); ++it)
        seed = ::qHash(it.value(), ::qHash(it.key(), seed));
    return seed;
}

QString directoryUrlString(const QString &path)
{
    QString withSlash = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    return QUrl::fromLocalFile(withSlash).toString(QUrl::FullyEncoded);
}

std::optional<QString> pathFromDirectoryUrlString(const QString &url)
{
    // Strict mode refuses malformed URLs instead of repairing them; the next check also refuses
    // other schemes such as https.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return std::nullopt;
    QString path = parsed.toLocalFile();
    // Undoes the slash added by directoryUrlString, so a path survives the round trip without it.
    // The size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QJsonObject toJson(const XcodeProject &p)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), p.id);
    o.insert(QStringLiteral("name"), p.name);
    o.insert(QStringLiteral("url"), directoryUrlString(p.url));
    // Unset optional fields are left out rather than written as null; the reader accepts both.
    if (p.bundleIdentifier)
        o.insert(QStringLiteral("bundleIdentifier"), *p.bundleIdentifier);
    if (p.marketingVersion)
        o.insert(QStringLiteral("marketingVersion"), *p.marketingVersion);
    o.insert(QStringLiteral("hasFastlane"), p.hasFastlane);
    o.insert(QStringLiteral("lanes"), QJsonArray::fromStringList(p.lanes));
    if (p.fastlaneDirectory)
        o.insert(QStringLiteral("fastlaneDirectory"), directoryUrlString(*p.fastlaneDirectory));
    if (p.xcodeprojPath)
        o.insert(QStringLiteral("xcodeprojPath"), directoryUrlString(*p.xcodeprojPath));
    // Written even when empty, because xcodeProjectFromJson requires the key. The same holds for
    // platforms and the versions by platform.
    QJsonObject counts;
    for (auto it = p.screenshotCounts.cbegin(); it != p.screenshotCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    o.insert(QStringLiteral("screenshotCounts"), counts);
    QJsonArray platforms;
    // Stored by raw name, so the saved data does not depend on the enum's numeric values.
    for (AppPlatform platform : p.platforms)
        platforms.append(rawValue(platform));
    o.insert(QStringLiteral("platforms"), platforms);
    QJsonObject versions;
    for (auto it = p.marketingVersionByPlatform.cbegin(); it != p.marketingVersionByPlatform.cend(); ++it)
        versions.insert(it.key(), it.value());
    o.insert(QStringLiteral("marketingVersionByPlatform"), versions);
    return o;
}

namespace {

// A present key must have the right type; an absent optional key is fine.
bool optionalString(const QJsonObject &o, const char *key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Null counts as absent. In both cases out keeps what it held, which for a fresh project is no
    // value.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool optionalUrl(const QJsonObject &o, const char *key, std::optional<QString> &out)
{
    // Read into a local first, so that out never holds the raw URL text, only a converted path.
    std::optional<QString> text;
    if (!optionalString(o, key, text))
        return false;
    if (text) {
        out = pathFromDirectoryUrlString(*text);
        // A string that is present but is no local file URL is an error, unlike an absent one.
        if (!out)
            return false;
    }
    return true;
}

} // namespace

std::optional<XcodeProject> xcodeProjectFromJson(const QJsonObject &o)
{
    // These keys must be present even if their content is empty; the optional fields are handled
    // by optionalString and optionalUrl instead.
    static const char *required[] = {"id", "name", "url", "hasFastlane", "lanes",
                                     "screenshotCounts", "platforms", "marketingVersionByPlatform"};
    for (const char *key : required) {
        if (!o.contains(QLatin1String(key)))
            return std::nullopt;
    }
    XcodeProject p;
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue hasFastlane = o.value(QLatin1String("hasFastlane"));
    const QJsonValue lanes = o.value(QLatin1String("lanes"));
    const QJsonValue counts = o.value(QLatin1String("screenshotCounts"));
    const QJsonValue platforms = o.value(QLatin1String("platforms"));
    const QJsonValue versions = o.value(QLatin1String("marketingVersionByPlatform"));
    // The presence test lets a null through, so the types are checked here before anything is
    // converted. The elements inside the containers are checked later, in their loops.
    if (!id.isString() || !name.isString() || !hasFastlane.isBool() || !lanes.isArray()
        || !counts.isObject() || !platforms.isArray() || !versions.isObject())
        return std::nullopt;
    p.id = id.toString();
    p.name = name.toString();
    const QJsonValue url = o.value(QLatin1String("url"));
    // A value that is not a string and a string that is no local file URL end the same way,
    // without a path and so without a project.
    const auto urlPath = url.isString() ? pathFromDirectoryUrlString(url.toString()) : std::nullopt;
    if (!urlPath)
        return std::nullopt;
    p.url = *urlPath;
    if (!optionalString(o, "bundleIdentifier", p.bundleIdentifier)
        || !optionalString(o, "marketingVersion", p.marketingVersion)
        || !optionalUrl(o, "fastlaneDirectory", p.fastlaneDirectory)
        || !optionalUrl(o, "xcodeprojPath", p.xcodeprojPath))
        return std::nullopt;
    p.hasFastlane = hasFastlane.toBool();
    for (const QJsonValue &lane : lanes.toArray()) {
        // One bad entry rejects the whole project instead of being skipped, and the partly filled
        // p is discarded. The loops below do the same.
        if (!lane.isString())
            return std::nullopt;
        p.lanes.append(lane.toString());
    }
    const QJsonObject countObject = counts.toObject();
    for (auto it = countObject.begin(); it != countObject.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        p.screenshotCounts.insert(it.key(), it.value().toInt());
    }
    for (const QJsonValue &platform : platforms.toArray()) {
        const auto value = fromRawValue<AppPlatform>(platform.toString());
        // toString() gives an empty string for other JSON types, so the type is tested as well as
        // the lookup. A platform name that the enum table does not know also rejects the project.
        if (!platform.isString() || !value)
            return std::nullopt;
        p.platforms.append(*value);
    }
    const QJsonObject versionObject = versions.toObject();
    for (auto it = versionObject.begin(); it != versionObject.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        // The key is taken as it stands, without a check against the known platforms;
        // marketingVersionFor later looks it up by raw name.
        p.marketingVersionByPlatform.insert(it.key(), it.value().toString());
    }
    return p;
}

} // namespace tsn
