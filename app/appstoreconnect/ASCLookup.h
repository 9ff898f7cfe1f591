#pragma once
#include "app/appstoreconnect/ASCTransport.h"
#include "core/AppPlatform.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tsn {

// What the operations of the App Store Connect client share: the app lookup, the
// choice of a version, one-page lists, and the checks of names the service gives.
// Functions taking a transport send requests and throw as it does; the others are pure
// and thread-safe.
namespace ASCLookup {

// The app of a bundle identifier as the apps request lists it.
struct App {
    std::optional<QString> appID; // the first app's "id"; nothing when it has none
    QList<QJsonObject> versions;  // the included "appStoreVersions", in answer order
};

// The query of the apps request: bundle filter, versions included (at most 20) and,
// with a platform, the version platform filter.
ASCTransport::QueryItems appsQuery(const QString &bundleID, std::optional<AppPlatform> platform);
// The API's platform value: "MAC_OS" or "IOS".
QString platformValue(AppPlatform platform);
// The ten App Store states of a version that is not live yet.
const QSet<QString> &pendingVersionStates();
// The "appStoreState" text of a JSON:API resource's attributes, else its "state" text,
// else nothing.
std::optional<QString> state(const QJsonObject &resource);

// GET of the apps request. Throws ASCError::appNotFound unless its "data" is a
// non-empty list of objects.
App app(ASCTransport &transport, const QString &bundleID, std::optional<AppPlatform> platform);
// The "data" objects of one page of a list ("limit" = `limit`).
QList<QJsonObject> dataList(ASCTransport &transport, const QString &path, const QString &limit);
// The localizations of a version (one page of 50).
QList<QJsonObject> versionLocalizations(ASCTransport &transport, const QString &versionID);

// The first version whose "appStoreState" is one of pendingVersionStates(), and the
// first that is "READY_FOR_SALE"; nothing when there is none.
std::optional<QJsonObject> pendingVersion(const QList<QJsonObject> &versions);
std::optional<QJsonObject> liveVersion(const QList<QJsonObject> &versions);
// The id of the pending version; ASCError::noEditableVersion when there is none or it
// has no id.
QString editableVersionID(const QList<QJsonObject> &versions);
// The id of the live version (preferLive) or the pending one, else the other;
// ASCError::appNotFound when neither exists or the chosen one has no id.
QString preferredVersionID(const QList<QJsonObject> &versions, bool preferLive);

// Whether a name the service gives may become a folder or file name: a locale code
// ("de-DE", "zh-Hans") or a display type ("APP_IPHONE_67").
bool isUsableLocaleCode(const QString &code);
bool isUsableDisplayType(const QString &displayType);
// Whether the service's `locale` may name a folder; if not, says so in a progress line.
bool acceptsLocaleFolder(const QString &locale, const ASCTransport::ProgressCallback &onProgress);
// Passes `line` on when there is a callback.
void notify(const ASCTransport::ProgressCallback &onProgress, const QString &line);

} // namespace ASCLookup

} // namespace tsn
