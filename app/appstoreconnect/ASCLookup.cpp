/*
 * Finds an app by its bundle identifier and picks the App Store version to work on. One apps
 * request brings the versions along; pendingVersion and liveVersion then search that list without
 * further requests, and editableVersionID and preferredVersionID turn the choice into an id or an
 * ASCError. With that id, versionLocalizations fetches the languages. The name checks decide
 * whether a locale or display type from the service may become a folder or file name.
 */
#include "app/appstoreconnect/ASCLookup.h"

#include "app/appstoreconnect/JsonApiValues.h"
#include "core/support/Text.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <functional>

namespace tsn::ASCLookup {

namespace {

// Returns the first match in list order and compares no version numbers or dates. A version
// without an "appStoreState" text is passed over; unlike state(), this does not fall back to
// "state".
std::optional<QJsonObject> firstVersion(const QList<QJsonObject> &versions,
                                        const std::function<bool(const QString &)> &matches)
{
    for (const QJsonObject &version : versions) {
        const std::optional<QString> state =
            JsonApiValues::attribute(version, QLatin1String("appStoreState"));
        if (state && matches(*state))
            return version;
    }
    return std::nullopt;
}

} // namespace

ASCTransport::QueryItems appsQuery(const QString &bundleID, std::optional<AppPlatform> platform)
{
    ASCTransport::QueryItems query{{QStringLiteral("filter[bundleId]"), bundleID},
                                   {QStringLiteral("include"), QStringLiteral("appStoreVersions")},
                                   {QStringLiteral("limit[appStoreVersions]"), QStringLiteral("20")}};
    // Without a platform the query sets no platform filter, and the later choice goes by state and
    // order alone.
    if (platform)
        query.append({QStringLiteral("filter[appStoreVersions.platform]"), platformValue(*platform)});
    return query;
}

QString platformValue(AppPlatform platform)
{
    return platform == AppPlatform::MacOS ? QStringLiteral("MAC_OS") : QStringLiteral("IOS");
}

const QSet<QString> &pendingVersionStates()
{
    // Built once, on first use. "READY_FOR_SALE" must stay out of this set: pendingVersion and
    // liveVersion rely on it to never pick the same version.
    static const QSet<QString> states{
        QStringLiteral("PREPARE_FOR_SUBMISSION"),  QStringLiteral("DEVELOPER_REJECTED"),
        QStringLiteral("REJECTED"),                QStringLiteral("METADATA_REJECTED"),
        QStringLiteral("INVALID_BINARY"),          QStringLiteral("WAITING_FOR_REVIEW"),
        QStringLiteral("IN_REVIEW"),               QStringLiteral("PENDING_DEVELOPER_RELEASE"),
        QStringLiteral("PENDING_APPLE_RELEASE"),   QStringLiteral("PROCESSING_FOR_APP_STORE"),
    };
    return states;
}

std::optional<QString> state(const QJsonObject &resource)
{
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    // The order of the keys is the precedence. An "appStoreState" that is null or no string counts
    // as absent, so "state" is tried next.
    for (const QLatin1String key : {QLatin1String("appStoreState"), QLatin1String("state")}) {
        const QJsonValue value = attributes.value(key);
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

App app(ASCTransport &transport, const QString &bundleID, std::optional<AppPlatform> platform)
{
    const QJsonObject answer =
        transport.getJSON(QStringLiteral("/v1/apps"), appsQuery(bundleID, platform));
    const QJsonArray apps = answer.value(QLatin1String("data")).toArray();
    // A missing "data" converts to an empty array and ends here too. Only the first entry is
    // checked and used, even when the answer lists several apps.
    if (apps.isEmpty() || !apps.first().isObject())
        throw ASCError::appNotFound();
    App found;
    // A missing id is no error here; appID stays empty and the caller has to test it.
    found.appID = JsonApiValues::text(apps.first().toObject(), QLatin1String("id"));
    // "included" may hold resources of several types, so they are filtered by type. Their order is
    // kept, since it decides which version firstVersion returns.
    for (const QJsonObject &resource : JsonApiValues::objects(answer, QLatin1String("included"))) {
        if (JsonApiValues::text(resource, QLatin1String("type"))
            == QLatin1String("appStoreVersions"))
            found.versions.append(resource);
    }
    return found;
}

QList<QJsonObject> dataList(ASCTransport &transport, const QString &path, const QString &limit)
{
    // Sends a single request and follows no link to a next page, so the caller's limit bounds what
    // it gets to see.
    return JsonApiValues::objects(transport.getJSON(path, {{QStringLiteral("limit"), limit}}),
                                  QLatin1String("data"));
}

QList<QJsonObject> versionLocalizations(ASCTransport &transport, const QString &versionID)
{
    return dataList(transport,
                    QStringLiteral("/v1/appStoreVersions/") + ASCTransport::segment(versionID)
                        + QStringLiteral("/appStoreVersionLocalizations"),
                    QStringLiteral("50"));
}

std::optional<QJsonObject> pendingVersion(const QList<QJsonObject> &versions)
{
    return firstVersion(
        versions, [](const QString &state) { return pendingVersionStates().contains(state); });
}

std::optional<QJsonObject> liveVersion(const QList<QJsonObject> &versions)
{
    return firstVersion(
        versions, [](const QString &state) { return state == QLatin1String("READY_FOR_SALE"); });
}

QString editableVersionID(const QList<QJsonObject> &versions)
{
    const std::optional<QJsonObject> version = pendingVersion(versions);
    // The id is read from the first pending version only. If that one has none, a later pending
    // version is not tried and the error is thrown.
    const std::optional<QString> id =
        version ? JsonApiValues::text(*version, QLatin1String("id")) : std::nullopt;
    if (!id)
        throw ASCError::noEditableVersion();
    return *id;
}

QString preferredVersionID(const QList<QJsonObject> &versions, bool preferLive)
{
    const std::optional<QJsonObject> live = liveVersion(versions);
    const std::optional<QJsonObject> pending = pendingVersion(versions);
    // The fallback depends on whether a version exists, not on its id. With preferLive and only a
    // pending version, the pending one is chosen; with a live version that lacks an id, the call
    // throws even if a pending one has an id.
    const std::optional<QJsonObject> chosen =
        preferLive ? (live ? live : pending) : (pending ? pending : live);
    const std::optional<QString> id =
        chosen ? JsonApiValues::text(*chosen, QLatin1String("id")) : std::nullopt;
    if (!id)
        throw ASCError::appNotFound();
    return *id;
}

bool isUsableLocaleCode(const QString &code)
{
    // Anchored, so the whole code must match: "de-DE" and "zh-Hans" pass, while "de_DE", "d" and
    // "de/../x" fail. Unanchored, the last would match through its leading "de".
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*")));
    return isSafeFileName(code) && pattern.match(code).hasMatch();
}

bool isUsableDisplayType(const QString &displayType)
{
    // Takes 1 to 64 capitals, digits or underscores: "APP_IPHONE_67" passes, an empty text or
    // "app_iphone_67" does not. The download lowers the case only after this check, when it builds
    // the file name.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9_]{1,64}")));
    return isSafeFileName(displayType) && pattern.match(displayType).hasMatch();
}

// Refusing does not throw, so the download can skip one language and go on with the next.
bool acceptsLocaleFolder(const QString &locale, const ASCTransport::ProgressCallback &onProgress)
{
    // The locale names a folder: a name that could lead elsewhere is not used.
    if (isUsableLocaleCode(locale))
        return true;
    notify(onProgress,
           QStringLiteral("⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: ")
               + locale);
    return false;
}

// Keeps the test for an empty callback in one place, so callers can hand theirs through unchecked.
void notify(const ASCTransport::ProgressCallback &onProgress, const QString &line)
{
    if (onProgress)
        onProgress(line);
}

} // namespace tsn::ASCLookup
