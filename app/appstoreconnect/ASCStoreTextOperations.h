#pragma once
#include "app/appstoreconnect/ASCTransport.h"
#include "core/AppPlatform.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace tsn {

// The store-text transfers of the App Store Connect client over one transport: the
// localized texts of the editable version and of the app info go up as partial
// updates and come down into the metadata folder, one file per text. A failure ends
// the operation at once; what was sent or written before it stays.
class ASCStoreTextOperations {
public:
    // Locale code → field key of the store-text tree → text.
    using LocaleTexts = QMap<QString, QMap<QString, QString>>;
    using TextMapping = QList<std::pair<QString, QString>>;

    struct UploadResult {
        int versionLocalizations = 0; // version localizations updated
        int appInfos = 0;             // app infos the service listed
        int appInfoLocalizations = 0; // app-info localizations updated
        bool operator==(const UploadResult &) const = default;
    };

    explicit ASCStoreTextOperations(ASCTransport &transport) : m_transport(transport) {}

    // Sends the texts of each locale to the matching localizations of the editable
    // version and of the app info, as partial updates. Throws
    // ASCError::noEditableVersion when no version is in preparation.
    UploadResult upload(const QString &bundleID, const LocaleTexts &locales,
                        std::optional<AppPlatform> platform,
                        const ASCTransport::ProgressCallback &onProgress);
    // Writes the texts of the live or the editable version and of the app info into the
    // metadata folder of the fastlane folder `into`; returns the number of locales
    // written. Texts that are empty on the service leave their files alone.
    int download(const QString &bundleID, bool preferLive, const QString &into,
                 std::optional<AppPlatform> platform,
                 const ASCTransport::ProgressCallback &onProgress);

    // Local field key → attribute of "appStoreVersionLocalizations".
    static const TextMapping &versionTextMapping();
    // Local field key → attribute of "appInfoLocalizations".
    static const TextMapping &appInfoTextMapping();
    // The attributes of a text upload: for each (local key, attribute) pair of `mapping`
    // whose key `texts` holds, the text under the attribute name. Keys ending in "_url"
    // are trimmed and left out when empty; other texts are sent as they are.
    static QJsonObject attributes(const QMap<QString, QString> &texts, const TextMapping &mapping);
    // Writes each non-empty text as "<key>.txt" (text and "\n", atomically) into the
    // folder `folder` inside `into`, creating it, all of it inside `anchor` (the write
    // helper's anchor: nothing is made when it is gone). Throws tsn::Error for a folder or
    // key that is no safe file name, a folder that cannot be made and the first failed write.
    static void writeTexts(const QMap<QString, QString> &texts, const QString &folder, const QString &into,
                           const QString &anchor);

private:
    // PATCHes each localization whose locale `locales` has texts for; the count of
    // updates. The progress line is "Lade <locale>" and `progressSuffix`.
    int patchTexts(const QList<QJsonObject> &localizations, const LocaleTexts &locales,
                   const TextMapping &mapping, const QString &type, const QString &progressSuffix,
                   const ASCTransport::ProgressCallback &onProgress);
    // Writes the texts of each localization into its locale folder below `folder` and
    // adds the locale to `written`; with `announce` one progress line per locale.
    static void writeLocaleTexts(const QList<QJsonObject> &localizations, const TextMapping &mapping,
                                 const QString &folder, const QString &anchor, QSet<QString> &written,
                                 const ASCTransport::ProgressCallback &onProgress, bool announce);

    ASCTransport &m_transport;
};

} // namespace tsn
