/*
 * Creates an App Store version with two requests over the shared transport. A GET on the apps
 * turns the bundle ID into App Store Connect's own app id, and a POST then links the new version
 * to that id. The first answer also supplies the platform when the caller names none, so it is
 * kept until the second body is built. The helpers test the JSON type of what they read, so an odd
 * answer ends in a fallback value or an exception.
 */
#include "app/appstoreconnect/ASCVersionOperations.h"

#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "app/appstoreconnect/ASCLookup.h"

#include <QJsonArray>

namespace tsn {

namespace {

// The objects of a JSON list; nothing when it is no list or holds anything else.
std::optional<QList<QJsonObject>> objectList(const QJsonValue &value)
{
    // A missing member arrives as an undefined value and ends here too, so callers can tell "no
    // list" from an empty one.
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &item : value.toArray()) {
        // One wrong element rejects the whole list: [{…}, 3] gives nothing, not one object.
        if (!item.isObject())
            return std::nullopt;
        objects.append(item.toObject());
    }
    return objects;
}

// The platform of the first listed version that names one, else "IOS".
QString platformOfFirstVersion(const QJsonObject &apps)
{
    // A missing or malformed "included" counts as empty, so the loop is skipped and "IOS" results.
    const auto included = objectList(apps.value(QLatin1String("included")));
    for (const QJsonObject &resource : included.value_or(QList<QJsonObject>())) {
        // In JSON:API "included" may mix resource types, hence the filter.
        if (resource.value(QLatin1String("type")).toString() != QLatin1String("appStoreVersions"))
            continue;
        const QJsonValue platform = resource.value(QLatin1String("attributes"))
                                        .toObject()
                                        .value(QLatin1String("platform"));
        if (platform.isString())
            return platform.toString();
    }
    return QStringLiteral("IOS");
}

// An empty string in the answer is still text and is returned; the fallback covers a missing or
// non-string member.
QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

} // namespace

ASCCreatedVersion ASCVersionOperations::createVersion(const QString &bundleID,
                                                     const QString &versionString,
                                                     std::optional<AppPlatform> platform)
{
    const QJsonObject apps = m_transport.getJSON(QStringLiteral("/v1/apps"),
                                                 ASCLookup::appsQuery(bundleID, platform));
    const auto found = objectList(apps.value(QLatin1String("data")));
    // The order matters: the list must exist and have an element before first() may be called.
    if (!found || found->isEmpty() || !found->first().value(QLatin1String("id")).isString())
        throw ASCError::appNotFound();
    const QString appID = found->first().value(QLatin1String("id")).toString();

    const QJsonObject app{{QStringLiteral("type"), QStringLiteral("apps")},
                          {QStringLiteral("id"), appID}};
    const QJsonObject attributes{
        {QStringLiteral("platform"),
         platform ? ASCLookup::platformValue(*platform) : platformOfFirstVersion(apps)},
        {QStringLiteral("versionString"), versionString}};
    const QJsonObject data{
        {QStringLiteral("type"), QStringLiteral("appStoreVersions")},
        {QStringLiteral("attributes"), attributes},
        {QStringLiteral("relationships"),
         QJsonObject{{QStringLiteral("app"), QJsonObject{{QStringLiteral("data"), app}}}}}};
    const QJsonObject answer = m_transport.postJSON(QStringLiteral("/v1/appStoreVersions"),
                                                    QJsonObject{{QStringLiteral("data"), data}});

    // A missing "data" becomes an empty object, so the id check below catches that case as well.
    const QJsonObject created = answer.value(QLatin1String("data")).toObject();
    if (!created.value(QLatin1String("id")).isString())
        // The request went through, so App Store Connect may hold the version already.
        throw Error(QStringLiteral("Antwort von App Store Connect ohne Versions-ID; die "
                                   "Version wurde eventuell angelegt."));
    const QJsonObject createdAttributes = created.value(QLatin1String("attributes")).toObject();
    // What the server reports wins over what was sent.
    return {created.value(QLatin1String("id")).toString(), appID,
            textOr(createdAttributes, "versionString", versionString),
            textOr(createdAttributes, "appStoreState", QStringLiteral("PREPARE_FOR_SUBMISSION"))};
}

} // namespace tsn
