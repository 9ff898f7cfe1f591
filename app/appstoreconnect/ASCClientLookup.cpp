// The app lookup, the choice of a version and the checks of names and addresses the
// service gives: shared by every operation that starts from an app.
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/JsonApiValues.h"
#include "core/support/Text.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>

namespace tsn {

namespace {

// The list order decides between several matches. A version without a readable state is skipped
// and never reaches `matches`.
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

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
}

} // namespace

// Starts an operation with one request: the first app of the answer is taken, with its versions in
// the order of the "included" array. The functions below that choose a version rely on that order.
ASCClient::AppLookup ASCClient::lookUpApp(const QString &bundleID,
                                          std::optional<AppPlatform> platform, const QString &token)
{
    const QJsonObject answer =
        getJSON(QStringLiteral("/v1/apps"), appsQuery(bundleID, platform), token);
    // A missing "data" member or one of another type becomes an empty array, so it ends in
    // appNotFound() as well.
    const QJsonArray apps = answer.value(QLatin1String("data")).toArray();
    if (apps.isEmpty() || !apps.first().isObject())
        throw ASCError::appNotFound();
    AppLookup app;
    app.appID = JsonApiValues::text(apps.first().toObject(), QLatin1String("id"));
    // "included" may mix resource types, so only those of the version type are kept.
    for (const QJsonObject &resource : JsonApiValues::objects(answer, QLatin1String("included"))) {
        if (JsonApiValues::text(resource, QLatin1String("type"))
            == QLatin1String("appStoreVersions"))
            app.versions.append(resource);
    }
    return app;
}

std::optional<QJsonObject> ASCClient::pendingVersion(const QList<QJsonObject> &versions)
{
    return firstVersion(
        versions, [](const QString &state) { return pendingVersionStates().contains(state); });
}

std::optional<QJsonObject> ASCClient::liveVersion(const QList<QJsonObject> &versions)
{
    return firstVersion(
        versions, [](const QString &state) { return state == QLatin1String("READY_FOR_SALE"); });
}

// Any state of pendingVersionStates() counts as editable here, IN_REVIEW included. If the first
// pending version has no id, the call throws; later ones are not tried.
QString ASCClient::editableVersionID(const QList<QJsonObject> &versions)
{
    const std::optional<QJsonObject> version = pendingVersion(versions);
    const std::optional<QString> id =
        version ? JsonApiValues::text(*version, QLatin1String("id")) : std::nullopt;
    if (!id)
        throw ASCError::noEditableVersion();
    return *id;
}

// `preferLive` is a preference, not a filter: the other kind is taken when the wanted one is
// absent. With A in PREPARE_FOR_SUBMISSION and B in READY_FOR_SALE, true gives B and false gives
// A; with A alone, both give A.
QString ASCClient::preferredVersionID(const QList<QJsonObject> &versions, bool preferLive)
{
    const std::optional<QJsonObject> live = liveVersion(versions);
    const std::optional<QJsonObject> pending = pendingVersion(versions);
    const std::optional<QJsonObject> chosen =
        preferLive ? (live ? live : pending) : (pending ? pending : live);
    const std::optional<QString> id =
        chosen ? JsonApiValues::text(*chosen, QLatin1String("id")) : std::nullopt;
    // This also covers an app that exists but has neither a live nor a pending version.
    if (!id)
        throw ASCError::appNotFound();
    return *id;
}

// The limit goes out as text in the query. No further page is asked for here, so callers choose a
// limit that covers what they expect.
QList<QJsonObject> ASCClient::getDataList(const QString &path, const QString &limit,
                                          const QString &token)
{
    return JsonApiValues::objects(getJSON(path, {{QStringLiteral("limit"), limit}}, token),
                                  QLatin1String("data"));
}

QList<QJsonObject> ASCClient::versionLocalizations(const QString &versionID, const QString &token)
{
    return getDataList(QStringLiteral("/v1/appStoreVersions/") + versionID
                           + QStringLiteral("/appStoreVersionLocalizations"),
                       QStringLiteral("50"), token);
}

void ASCClient::notify(const ProgressCallback &onProgress, const QString &line)
{
    // Callers may pass an empty callback; calling one without this check would throw.
    if (onProgress)
        onProgress(line);
}

bool ASCClient::acceptsLocaleFolder(const QString &locale, const ProgressCallback &onProgress)
{
    // The locale names a folder: a name that could lead elsewhere is not used.
    if (isUsableLocaleCode(locale))
        return true;
    notify(onProgress,
           QStringLiteral("⚠️ Ungültiger Sprachcode von App Store Connect übersprungen: ")
               + locale);
    return false;
}

// The pattern must match the whole code: "de", "en-US" and "zh-Hans" pass, while "e", "en_US" and
// an empty code do not.
bool ASCClient::isUsableLocaleCode(const QString &code)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*")));
    return isSafeFileName(code) && pattern.match(code).hasMatch();
}

// The display type becomes part of a file name, so only capitals, digits and underscores pass, 1
// to 64 of them: "APP_IPHONE_67" does, "app-iphone" does not.
bool ASCClient::isUsableDisplayType(const QString &displayType)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9_]{1,64}")));
    return isSafeFileName(displayType) && pattern.match(displayType).hasMatch();
}

bool ASCClient::isAllowedServerUrl(const QUrl &url) const
{
    // Callers parse addresses in strict mode, so a malformed one arrives invalid. A relative
    // address can be valid but has no host, and is refused too.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Plain http depends on the configured base address: with an https base it is refused. Schemes
    // other than these two are refused in every case.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Fakes on this machine speak plain http; nothing else may.
    return scheme == QLatin1String("http")
        && m_config.baseUrl.scheme().toLower() == QLatin1String("http")
        && isLoopback(m_config.baseUrl.host());
}

} // namespace tsn
