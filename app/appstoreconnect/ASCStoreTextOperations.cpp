// Store-text transfer: the localized texts of the editable version and of the app info
// go up as partial updates and come down into the metadata folder, one file per text.
#include "app/appstoreconnect/ASCStoreTextOperations.h"

#include "app/appstoreconnect/ASCLookup.h"
#include "app/appstoreconnect/JsonApiValues.h"
#include "core/MetadataStore.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDir>

namespace tsn {

namespace {

QString appInfosPath(const QString &appID)
{
    return QStringLiteral("/v1/apps/") + ASCTransport::segment(appID) + QStringLiteral("/appInfos");
}

QString appInfoLocalizationsPath(const QString &appInfoID)
{
    return QStringLiteral("/v1/appInfos/") + ASCTransport::segment(appInfoID)
        + QStringLiteral("/appInfoLocalizations");
}

} // namespace

// Local text key to attribute name of a version localization. The keys are also the file names:
// writeTexts adds ".txt", so "whatsNew" comes down as release_notes.txt. Renaming a key therefore
// changes which files are written, and the ending "_url" selects the URL handling in attributes().
// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const ASCStoreTextOperations::TextMapping &ASCStoreTextOperations::versionTextMapping()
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

// The counterpart for app info localizations. Its keys must differ from those of
// versionTextMapping: download writes both groups into the same locale folder, where a shared key
// would make the second pass overwrite the file of the first.
const ASCStoreTextOperations::TextMapping &ASCStoreTextOperations::appInfoTextMapping()
{
    static const TextMapping mapping{
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("subtitle"), QStringLiteral("subtitle")},
        {QStringLiteral("privacy_url"), QStringLiteral("privacyPolicyUrl")},
    };
    return mapping;
}

// Builds the body of a partial update. A key missing from `texts` is left out, so the store keeps
// its value, while an empty text that is no URL is sent and empties the attribute. For example, an
// empty "keywords" and a blank "support_url" give an object with "keywords" alone.
QJsonObject ASCStoreTextOperations::attributes(const QMap<QString, QString> &texts,
                                               const TextMapping &mapping)
{
    QJsonObject result;
    for (const auto &[key, attribute] : mapping) {
        const auto text = texts.constFind(key);
        if (text == texts.cend())
            continue;
        // White space around a URL, such as the line break writeTexts puts at the end of a file,
        // is cut off. A blank URL is not sent and so does not clear the one in the store.
        if (key.endsWith(QLatin1String("_url"))) {
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                result.insert(attribute, trimmed);
        } else {
            result.insert(attribute, *text);
        }
    }
    return result;
}

// Writes the texts of one locale as "<into>/<folder>/<key>.txt". The first failure throws, and the
// files written before it stay.
void ASCStoreTextOperations::writeTexts(const QMap<QString, QString> &texts, const QString &folder,
                                        const QString &into, const QString &anchor)
{
    // `folder` is a locale named by the server: it must not lead out of `into`.
    if (!isSafeFileName(folder))
        throw Error(QStringLiteral("Ungültiger Ordnername von App Store Connect: ") + folder);
    const QString directory = QDir(into).filePath(folder);
    // Made before the loop, so the folder exists even when every text turns out to be empty.
    MetadataStore::createFolder(directory, anchor);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // An empty text writes no file, and it does not delete or empty one from an earlier
        // download.
        if (it.value().isEmpty())
            continue;
        if (!isSafeFileName(it.key()))
            throw Error(QStringLiteral("Ungültiger Dateiname: ") + it.key());
        const QString path = QDir(directory).filePath(it.key() + QLatin1String(".txt"));
        QString error;
        if (writeFileAtomically(path, (it.value() + u'\n').toUtf8(), &error, WriteOptions::inside(anchor)))
            continue;
        // The reason is told apart by its text: a vanished anchor gets its own message, any other
        // failure names the path and the cause.
        if (error == anchorGoneReason())
            throw Error(MetadataStore::anchorGoneMessage(anchor));
        throw Error(QStringLiteral("Datei konnte nicht geschrieben werden: ") + path + QLatin1String(" (") + error
                    + u')');
    }
}

// Works in two passes, first the version localizations, then those of one app info. Nothing is
// rolled back: when the second pass fails, the version texts already sent stay in the store. If
// there is no app info, or it has no id, the call still succeeds and reports the first pass alone.
ASCStoreTextOperations::UploadResult
ASCStoreTextOperations::upload(const QString &bundleID, const LocaleTexts &locales,
                               std::optional<AppPlatform> platform,
                               const ASCTransport::ProgressCallback &onProgress)
{
    const ASCLookup::App app = ASCLookup::app(m_transport, bundleID, platform);
    if (!app.appID)
        throw ASCError::appNotFound();
    const QString versionID = ASCLookup::editableVersionID(app.versions);

    UploadResult result;
    result.versionLocalizations =
        patchTexts(ASCLookup::versionLocalizations(m_transport, versionID), locales,
                   versionTextMapping(), QStringLiteral("appStoreVersionLocalizations"),
                   QStringLiteral(" hoch …"), onProgress);

    const QList<QJsonObject> appInfos =
        ASCLookup::dataList(m_transport, appInfosPath(*app.appID), QStringLiteral("10"));
    // The number of app infos listed, not of those changed; at most one of them is patched.
    result.appInfos = int(appInfos.size());
    if (appInfos.isEmpty())
        return result;
    // The app info in preparation takes the texts; without one, the first.
    QJsonObject appInfo = appInfos.first();
    // The first candidate in a pending state wins, and one without a readable state is passed
    // over. With a released app info listed first and one in preparation second, the second takes
    // the texts.
    for (const QJsonObject &candidate : appInfos) {
        const std::optional<QString> infoState = ASCLookup::state(candidate);
        if (infoState && ASCLookup::pendingVersionStates().contains(*infoState)) {
            appInfo = candidate;
            break;
        }
    }
    const std::optional<QString> appInfoID = JsonApiValues::text(appInfo, QLatin1String("id"));
    if (!appInfoID)
        return result;
    result.appInfoLocalizations = patchTexts(
        ASCLookup::dataList(m_transport, appInfoLocalizationsPath(*appInfoID), QStringLiteral("50")),
        locales, appInfoTextMapping(), QStringLiteral("appInfoLocalizations"),
        QStringLiteral(" (Name/Untertitel) hoch …"), onProgress);
    return result;
}

// Goes through the localizations the service lists, not through the local ones, and never creates
// any. With en-US and de-DE in the store and de-DE and fr-FR given locally, only de-DE can be
// patched; fr-FR is passed over without a message. Returns the number of patches sent.
int ASCStoreTextOperations::patchTexts(const QList<QJsonObject> &localizations,
                                       const LocaleTexts &locales, const TextMapping &mapping,
                                       const QString &type, const QString &progressSuffix,
                                       const ASCTransport::ProgressCallback &onProgress)
{
    int updated = 0;
    for (const QJsonObject &localization : localizations) {
        const std::optional<QString> id = JsonApiValues::text(localization, QLatin1String("id"));
        const std::optional<QString> locale =
            JsonApiValues::attribute(localization, QLatin1String("locale"));
        // The id is needed for the path and the locale to find the local texts; an entry lacking
        // either is skipped.
        if (!id || !locale || !localization.value(QLatin1String("attributes")).isObject())
            continue;
        const auto texts = locales.constFind(*locale);
        if (texts == locales.cend())
            continue;
        const QJsonObject changes = attributes(*texts, mapping);
        // Nothing to send means no request, no progress line and no count. A locale that only has
        // a "name" is skipped here in the version pass and patched in the app info pass.
        if (changes.isEmpty())
            continue;
        ASCLookup::notify(onProgress, QStringLiteral("Lade ") + *locale + progressSuffix);
        m_transport.patch(QStringLiteral("/v1/") + type + u'/' + ASCTransport::segment(*id), type,
                          *id, changes);
        // Reached only when the patch did not throw; an exception ends the pass with the remaining
        // locales unsent.
        ++updated;
    }
    return updated;
}

// Fills the locale folders in two passes, version texts first, then app info texts, and returns
// the number of locales. `written` is a set shared by both passes, so a locale met twice counts
// once: de-DE and en-US followed by de-DE give 2.
int ASCStoreTextOperations::download(const QString &bundleID, bool preferLive, const QString &into,
                                     std::optional<AppPlatform> platform,
                                     const ASCTransport::ProgressCallback &onProgress)
{
    const QString folder =
        QDir(into).filePath(PlatformDirs::subfolder(QStringLiteral("metadata"), platform, into));
    // Taken before the first request: a project folder that goes away while the texts are
    // on their way gets no new tree.
    const QString anchor = fastlaneWriteAnchor(into);
    const ASCLookup::App app = ASCLookup::app(m_transport, bundleID, platform);
    if (!app.appID)
        throw ASCError::appNotFound();
    const QString versionID = ASCLookup::preferredVersionID(app.versions, preferLive);

    QSet<QString> written;
    writeLocaleTexts(ASCLookup::versionLocalizations(m_transport, versionID), versionTextMapping(),
                     folder, anchor, written, onProgress, true);

    // The texts of the app info go into the same locale folders; its state is not asked.
    const QList<QJsonObject> appInfos =
        ASCLookup::dataList(m_transport, appInfosPath(*app.appID), QStringLiteral("10"));
    // The first app info listed is the source here, whereas upload searches for a pending one.
    const std::optional<QString> appInfoID = appInfos.isEmpty()
        ? std::nullopt
        : JsonApiValues::text(appInfos.first(), QLatin1String("id"));
    // The version texts are on disk by now and count as the result.
    if (!appInfoID)
        return int(written.size());
    writeLocaleTexts(
        ASCLookup::dataList(m_transport, appInfoLocalizationsPath(*appInfoID), QStringLiteral("50")),
        appInfoTextMapping(), folder, anchor, written, onProgress, false);
    return int(written.size());
}

// One pass of the download: collects the mapped texts of each localization and hands them to
// writeTexts. `announce` is set for the first pass alone, so a locale that occurs in both passes
// is not announced twice.
void ASCStoreTextOperations::writeLocaleTexts(const QList<QJsonObject> &localizations,
                                              const TextMapping &mapping, const QString &folder,
                                              const QString &anchor, QSet<QString> &written,
                                              const ASCTransport::ProgressCallback &onProgress,
                                              bool announce)
{
    for (const QJsonObject &localization : localizations) {
        const std::optional<QJsonObject> attributes =
            JsonApiValues::object(localization, QLatin1String("attributes"));
        // Without an attributes object there is no locale either, so the check that follows also
        // guards the later access through `attributes`.
        const std::optional<QString> locale =
            attributes ? JsonApiValues::text(*attributes, QLatin1String("locale")) : std::nullopt;
        // A locale turned down here is skipped and the download goes on, while an unsafe name that
        // reached writeTexts would end it.
        if (!locale || !ASCLookup::acceptsLocaleFolder(*locale, onProgress))
            continue;
        if (announce)
            ASCLookup::notify(onProgress, QStringLiteral("Lade ") + *locale + QStringLiteral(" …"));
        QMap<QString, QString> texts;
        for (const auto &[key, attribute] : mapping) {
            const QJsonValue text = attributes->value(attribute);
            if (text.isString()) // null or missing: the local file stays as it is
                texts.insert(key, text.toString());
        }
        writeTexts(texts, *locale, folder, anchor);
        // Recorded after writeTexts returned, even if all texts were empty and only the folder was
        // made.
        written.insert(*locale);
    }
}

} // namespace tsn
