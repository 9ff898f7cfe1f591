// Store-text transfer: the localized texts of the editable version and of the app info
// go up as partial updates and come down into the metadata folder, one file per text.
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/JsonApiValues.h"

#include <QDir>

namespace tsn {

namespace {

// The app ID goes into the path as it stands, so it has to be one that lookUpApp returned.
QString appInfosPath(const QString &appID)
{
    return QStringLiteral("/v1/apps/") + appID + QStringLiteral("/appInfos");
}

QString appInfoLocalizationsPath(const QString &appInfoID)
{
    return QStringLiteral("/v1/appInfos/") + appInfoID + QStringLiteral("/appInfoLocalizations");
}

} // namespace

// Each pair is the local name of a text and its attribute in the API. One table serves both
// directions: uploads go from the left name to the right, downloads from the right to the left, so
// "release_notes" is sent as "whatsNew" and "whatsNew" comes back as "release_notes". A pair added
// here takes part in both.
const ASCClient::TextMapping &ASCClient::versionTextMapping()
{
    static const TextMapping mapping{
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("keywords"), QStringLiteral("keywords")},
        {QStringLiteral("promotional_text"), QStringLiteral("promotionalText")},
        {QStringLiteral("release_notes"), QStringLiteral("whatsNew")},
        {QStringLiteral("support_url"), QStringLiteral("supportUrl")},
        {QStringLiteral("marketing_url"), QStringLiteral("marketingUrl")},
    };
    return mapping;
}

// Kept apart from the version's table because these attributes belong to another resource type,
// appInfoLocalizations. The names differ here too: "privacy_url" stands for "privacyPolicyUrl".
const ASCClient::TextMapping &ASCClient::appInfoTextMapping()
{
    static const TextMapping mapping{
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("subtitle"), QStringLiteral("subtitle")},
        {QStringLiteral("privacy_url"), QStringLiteral("privacyPolicyUrl")},
    };
    return mapping;
}

// Works in two stages, first the version's localizations, then those of one app info. Patches are
// sent as the loop reaches them and nothing is rolled back, so an exception in the second stage
// leaves the version texts already changed on the server.
ASCClient::UploadResult ASCClient::uploadVersionMetadata(const QString &bundleID,
                                                         const LocaleTexts &locales,
                                                         const Credentials &credentials,
                                                         std::optional<AppPlatform> platform,
                                                         const ProgressCallback &onProgress)
{
    const QString token = makeToken(credentials, QDateTime::currentDateTimeUtc());
    const AppLookup app = lookUpApp(bundleID, platform, token);
    if (!app.appID)
        throw ASCError::appNotFound();
    const QString versionID = editableVersionID(app.versions);

    UploadResult result;
    result.versionLocalizations =
        patchTexts(versionLocalizations(versionID, token), locales, versionTextMapping(),
                   QStringLiteral("appStoreVersionLocalizations"), QStringLiteral(" hoch …"), token,
                   onProgress);

    const QList<QJsonObject> appInfos =
        getDataList(appInfosPath(*app.appID), QStringLiteral("10"), token);
    result.appInfos = int(appInfos.size());
    // No app info is not an error: the version's count is already in the result and is returned
    // with appInfos at 0.
    if (appInfos.isEmpty())
        return result;
    // The app info in preparation takes the texts; without one, the first.
    QJsonObject appInfo = appInfos.first();
    // The first match ends the search. With three app infos of which the second and third are
    // pending, the second takes the texts.
    for (const QJsonObject &candidate : appInfos) {
        const std::optional<QString> infoState = state(candidate);
        if (infoState && pendingVersionStates().contains(*infoState)) {
            appInfo = candidate;
            break;
        }
    }
    // Without an ID no localizations path can be built; the result then still tells how many app
    // infos were found.
    const std::optional<QString> appInfoID = JsonApiValues::text(appInfo, QLatin1String("id"));
    if (!appInfoID)
        return result;
    result.appInfoLocalizations =
        patchTexts(getDataList(appInfoLocalizationsPath(*appInfoID), QStringLiteral("50"), token),
                   locales, appInfoTextMapping(), QStringLiteral("appInfoLocalizations"),
                   QStringLiteral(" (Name/Untertitel) hoch …"), token, onProgress);
    return result;
}

// Walks the localizations the server has, not the local ones, so it updates but never creates. If
// the server has de-DE and en-US and `locales` has de-DE and it, at most one patch goes out and
// "it" is passed over. The return value counts patches sent.
int ASCClient::patchTexts(const QList<QJsonObject> &localizations, const LocaleTexts &locales,
                          const TextMapping &mapping, const QString &type,
                          const QString &progressSuffix, const QString &token,
                          const ProgressCallback &onProgress)
{
    int updated = 0;
    for (const QJsonObject &localization : localizations) {
        const std::optional<QString> id = JsonApiValues::text(localization, QLatin1String("id"));
        const std::optional<QString> locale =
            JsonApiValues::attribute(localization, QLatin1String("locale"));
        // An entry lacking one of these cannot be matched or addressed; it is skipped and not
        // counted.
        if (!id || !locale || !localization.value(QLatin1String("attributes")).isObject())
            continue;
        // The locale has to match exactly: local texts under "de" do not reach a "de-DE"
        // localization.
        const auto texts = locales.constFind(*locale);
        if (texts == locales.cend())
            continue;
        // No changes for this locale means no progress message, no request and no count.
        const QJsonObject changes = attributes(*texts, mapping);
        if (changes.isEmpty())
            continue;
        notify(onProgress, QStringLiteral("Lade ") + *locale + progressSuffix);
        // `type` is used twice, as the path segment and as the resource type handed to patch, so
        // the two cannot drift apart.
        patch(QStringLiteral("/v1/") + type + u'/' + *id, type, *id, changes, token);
        ++updated;
    }
    return updated;
}

// Returns the number of distinct locales written, not of files or localizations. The version's
// texts are on disk before the app info is requested, so they stay there when a later request
// fails.
int ASCClient::downloadMetadata(const QString &bundleID, bool preferLive, const QString &into,
                                const Credentials &credentials, std::optional<AppPlatform> platform,
                                const ProgressCallback &onProgress)
{
    const QString token = makeToken(credentials, QDateTime::currentDateTimeUtc());
    const QString folder =
        QDir(into).filePath(PlatformDirs::subfolder(QStringLiteral("metadata"), platform, into));
    const AppLookup app = lookUpApp(bundleID, platform, token);
    if (!app.appID)
        throw ASCError::appNotFound();
    const QString versionID = preferredVersionID(app.versions, preferLive);

    // Shared by both passes, so a locale found in both counts once: de-DE and en-US from the
    // version plus de-DE and fr-FR from the app info give 3.
    QSet<QString> written;
    writeLocaleTexts(versionLocalizations(versionID, token), versionTextMapping(), folder, written,
                     onProgress, true);

    // The texts of the app info go into the same locale folders; its state is not asked.
    const QList<QJsonObject> appInfos =
        getDataList(appInfosPath(*app.appID), QStringLiteral("10"), token);
    const std::optional<QString> appInfoID = appInfos.isEmpty()
        ? std::nullopt
        : JsonApiValues::text(appInfos.first(), QLatin1String("id"));
    if (!appInfoID)
        return int(written.size());
    // Not announced, since most texts of a locale were announced in the first pass; a locale that
    // only the app info has is therefore written without a progress line.
    writeLocaleTexts(getDataList(appInfoLocalizationsPath(*appInfoID), QStringLiteral("50"), token),
                     appInfoTextMapping(), folder, written, onProgress, false);
    return int(written.size());
}

void ASCClient::writeLocaleTexts(const QList<QJsonObject> &localizations,
                                 const TextMapping &mapping, const QString &folder,
                                 QSet<QString> &written, const ProgressCallback &onProgress,
                                 bool announce)
{
    for (const QJsonObject &localization : localizations) {
        const std::optional<QJsonObject> attributes =
            JsonApiValues::object(localization, QLatin1String("attributes"));
        const std::optional<QString> locale =
            attributes ? JsonApiValues::text(*attributes, QLatin1String("locale")) : std::nullopt;
        // The locale comes from the answer and names a folder, so it has to pass this check before
        // anything is announced or written for it.
        if (!locale || !acceptsLocaleFolder(*locale, onProgress))
            continue;
        if (announce)
            notify(onProgress, QStringLiteral("Lade ") + *locale + QStringLiteral(" …"));
        QMap<QString, QString> texts;
        for (const auto &[key, attribute] : mapping) {
            // An empty string is still a string and goes into the map, unlike null.
            const QJsonValue text = attributes->value(attribute);
            if (text.isString()) // null or missing: the local file stays as it is
                texts.insert(key, text.toString());
        }
        writeTexts(texts, *locale, folder);
        // Added after writeTexts has returned, and also when `texts` was empty, so the count
        // covers accepted locales even if they had no text.
        written.insert(*locale);
    }
}

} // namespace tsn
