#pragma once
#include "app/appstoreconnect/ASCCredentials.h"
#include "app/appstoreconnect/ASCError.h"
#include "core/AppPlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkRequest;

namespace tsn {

// The debug lines of the status operation.
Q_DECLARE_LOGGING_CATEGORY(ascStatusLog)

// App status and version creation.
struct ASCAppStatus;
struct ASCCreatedVersion;

// The client of the App Store Connect REST API. Made anew for every operation on the
// worker thread that runs it, and used only there: it owns its network access and
// sends one request after the other, each blocking in a local event loop until its
// answer is in, so an operation reads as its sequence of steps. It keeps nothing
// between operations. Progress callbacks of the operations are called on that worker.
//
// Failures are thrown: ASCError for the cases it names, tsn::Error (German message)
// for transport failures, timeouts, refused addresses and unreadable JSON.
class ASCClient {
public:
    using Credentials = ASCCredentials;
    using QueryItems = QList<std::pair<QString, QString>>;
    using HeaderPairs = QList<std::pair<QByteArray, QByteArray>>;

    struct Config {
        // Scheme and host of the API; only https is accepted, plain http only for a
        // loopback host.
        QUrl baseUrl = defaultBaseUrl();
        // Longest wait for the next bytes of an answer.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    enum class CachePolicy { Default, IgnoreLocalCache };

    // "https://api.appstoreconnect.apple.com"
    static QUrl defaultBaseUrl();

    ASCClient();
    explicit ASCClient(Config config);
    ~ASCClient();
    ASCClient(const ASCClient &) = delete;
    ASCClient &operator=(const ASCClient &) = delete;

    // The signed API token (ES256 JSON Web Token) for `credentials`, valid for 15
    // minutes from `now`. Reads the key file; throws ASCError::missingKeyFile when it
    // cannot be read as UTF-8 text and ASCError::invalidKey when it holds no P-256 key.
    static QString makeToken(const Credentials &credentials, const QDateTime &now);
    // One token segment: `object` as JSON with sorted keys, in Base64url without "=".
    static QString jwtSegment(const QJsonObject &object);

    // ---- App status and version creation (ASCClientStatus.cpp, ASCClientVersion.cpp) ----

    // The live and the latest version of the app `bundleID` with their build numbers,
    // only those of `platform` when one is given. A build number that cannot be read
    // stays empty. Throws ASCError (missingKeyFile, invalidKey, http, appNotFound) and
    // tsn::Error for transport failures and answers that do not decode.
    ASCAppStatus appStatus(const QString &bundleID, const Credentials &credentials,
                           std::optional<AppPlatform> platform);
    // Creates the App Store version `versionString` (sent as given) of the app
    // `bundleID` for `platform`; without one, for the platform of the app's first listed
    // version, else iOS. Throws ASCError (missingKeyFile, invalidKey, http, appNotFound,
    // httpBody when App Store Connect refuses it) and tsn::Error for transport failures,
    // unreadable answers and an answer without the new version's identifier.
    ASCCreatedVersion createVersion(const QString &bundleID, const QString &versionString,
                                    const Credentials &credentials,
                                    std::optional<AppPlatform> platform);
    // The API's platform value: "MAC_OS" or "IOS".
    static QString platformValue(AppPlatform platform);

    // ---- end of app status and version creation ----

    // Request helpers. `path` begins with the version ("/v1/apps") and is appended to
    // the base URL. Every request but the upload slice carries "Bearer <token>".
    //
    // GET: success only on status 200 (else ASCError::http); the top-level object of
    // the answer, or an empty object when its top level is not an object.
    QJsonObject getJSON(const QString &path, const QueryItems &query, const QString &token,
                        CachePolicy cache = CachePolicy::Default);
    // POST of `body` as JSON: success on 200 to 299 (else ASCError::httpBody); the answer
    // as getJSON() reads it (an empty body is unreadable JSON).
    QJsonObject postJSON(const QString &path, const QJsonObject &body, const QString &token);
    // PATCH of {"data": {"type", "id", "attributes"}}: success on 200 to 299 (else
    // ASCError::httpBody); the answer is not read.
    void patch(const QString &path, const QString &type, const QString &id,
               const QJsonObject &attributes, const QString &token);
    // DELETE: success on 200 to 299, else ASCError::httpBody.
    void deleteResource(const QString &path, const QString &token);
    // PUT of `body` to an absolute upload address with exactly `headers`, set in order
    // (a later pair of the same name replaces the earlier one), without Authorization:
    // success on 200 to 299, else ASCError::httpBody. An address that does not parse
    // sends nothing and is no error.
    void putUploadSlice(const QString &url, const HeaderPairs &headers, const QByteArray &body);

    // Shared helpers of the operations; pure and thread-safe unless said otherwise.

    // The query of the apps request: bundle filter, versions included (at most 20) and,
    // with a platform, the version platform filter.
    static QueryItems appsQuery(const QString &bundleID, std::optional<AppPlatform> platform);
    // The ten App Store states of a version that is not live yet.
    static const QSet<QString> &pendingVersionStates();
    // The MD5 digest of `bytes` in lowercase hexadecimal (32 characters).
    static QString md5Hex(const QByteArray &bytes);
    // Pixel width and height of the image in `bytes`; nothing when it is no image.
    static std::optional<QSize> imagePixelSize(const QByteArray &bytes);
    // The attributes of a text upload: for each (local key, attribute) pair of `mapping`
    // whose key `texts` holds, the text under the attribute name. Keys ending in "_url"
    // are trimmed and left out when empty; other texts are sent as they are.
    static QJsonObject attributes(const QMap<QString, QString> &texts,
                                  const QList<std::pair<QString, QString>> &mapping);
    // Writes each non-empty text as "<key>.txt" (text and "\n", atomically) into the
    // folder `folder` inside `into`, creating it. Throws tsn::Error for a folder or key
    // that is no safe file name, a folder that cannot be made and the first failed write.
    static void writeTexts(const QMap<QString, QString> &texts, const QString &folder,
                           const QString &into);
    // The "appStoreState" text of a JSON:API resource's attributes, else its "state"
    // text, else nothing.
    static std::optional<QString> state(const QJsonObject &resource);

private:
    struct Reply {
        int status = 0; // 0: not an HTTP answer
        QByteArray body;
    };

    QUrl apiUrl(const QString &path, const QueryItems &query = {}) const;
    QNetworkRequest apiRequest(const QString &path, const QueryItems &query,
                               const QString &token) const;
    Reply send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body = {});

    Config m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;

    // ===== Screenshot and store-text transfer ========================================
    // The operations that move a project's screenshots and store texts between its
    // fastlane folder and App Store Connect, with the app lookup they share. Each makes
    // one token at its start and throws as the request helpers do; a failure ends the
    // operation at once, and what was sent or written before it stays.
public:
    using ProgressCallback = std::function<void(const QString &)>;
    using FractionCallback = std::function<void(double)>;
    // Locale code → field key of the store-text tree → text.
    using LocaleTexts = QMap<QString, QMap<QString, QString>>;
    using TextMapping = QList<std::pair<QString, QString>>;

    struct ScreenshotUploadResult {
        int uploaded = 0;           // screenshots committed in this call
        QStringList skippedLocales; // locales the version has no localization for
        bool operator==(const ScreenshotUploadResult &) const = default;
    };
    struct ScreenshotDownloadResult {
        int total = 0;       // image files written
        QStringList locales; // locales that received files, in the service's order
        bool operator==(const ScreenshotDownloadResult &) const = default;
    };
    struct UploadResult {
        int versionLocalizations = 0; // version localizations updated
        int appInfos = 0;             // app infos the service listed
        int appInfoLocalizations = 0; // app-info localizations updated
        bool operator==(const UploadResult &) const = default;
    };

    // The app of a bundle identifier as the apps request lists it (shared by every
    // operation that starts from the app).
    struct AppLookup {
        std::optional<QString> appID; // the first app's "id"; nothing when it has none
        QList<QJsonObject> versions;  // the included "appStoreVersions", in answer order
    };

    // Replaces, per locale of `screenshots` (locale → image files in upload order), the
    // screenshot sets of exactly the display types its images fill, in the app's
    // editable version. Images that cannot be read, have no size or fit no uploadable
    // slot are left out; an image whose upload instructions are unusable is not
    // committed (one progress line). Throws ASCError::appNotFound and
    // ASCError::noEditableVersion.
    ScreenshotUploadResult uploadScreenshots(const QString &bundleID,
                                             const QMap<QString, QStringList> &screenshots,
                                             const Credentials &credentials,
                                             std::optional<AppPlatform> platform,
                                             const ProgressCallback &onProgress,
                                             const FractionCallback &onFraction);
    // Writes the screenshots of the live or the editable version as
    // "<into>/<locale>/<display type>_<NN>.png". A locale's old images are replaced
    // only once all of its new ones are on disk. Throws ASCError::appNotFound when
    // there is no app or no such version, and tsn::Error when a file cannot be written.
    ScreenshotDownloadResult downloadScreenshots(const QString &bundleID, bool preferLive,
                                                 const QString &into,
                                                 const Credentials &credentials,
                                                 std::optional<AppPlatform> platform,
                                                 const ProgressCallback &onProgress);
    // Sends the texts of each locale to the matching localizations of the editable
    // version and of the app info, as partial updates. Throws
    // ASCError::noEditableVersion when no version is in preparation.
    UploadResult uploadVersionMetadata(const QString &bundleID, const LocaleTexts &locales,
                                       const Credentials &credentials,
                                       std::optional<AppPlatform> platform,
                                       const ProgressCallback &onProgress);
    // Writes the texts of the live or the editable version and of the app info into the
    // metadata folder of the fastlane folder `into`; returns the number of locales
    // written. Texts that are empty on the service leave their files alone.
    int downloadMetadata(const QString &bundleID, bool preferLive, const QString &into,
                         const Credentials &credentials, std::optional<AppPlatform> platform,
                         const ProgressCallback &onProgress);

    // Local field key → attribute of "appStoreVersionLocalizations".
    static const TextMapping &versionTextMapping();
    // Local field key → attribute of "appInfoLocalizations".
    static const TextMapping &appInfoTextMapping();

    // GET of the apps request. Throws ASCError::appNotFound unless its "data" is a
    // non-empty list of objects.
    AppLookup lookUpApp(const QString &bundleID, std::optional<AppPlatform> platform,
                        const QString &token);
    // The first version whose "appStoreState" is one of pendingVersionStates(), and the
    // first that is "READY_FOR_SALE"; nothing when there is none.
    static std::optional<QJsonObject> pendingVersion(const QList<QJsonObject> &versions);
    static std::optional<QJsonObject> liveVersion(const QList<QJsonObject> &versions);
    // The id of the pending version; ASCError::noEditableVersion when there is none or
    // it has no id.
    static QString editableVersionID(const QList<QJsonObject> &versions);
    // The id of the live version (preferLive) or the pending one, else the other;
    // ASCError::appNotFound when neither exists or the chosen one has no id.
    static QString preferredVersionID(const QList<QJsonObject> &versions, bool preferLive);

    // Whether a name the service gives may become a folder or file name: a locale code
    // ("de-DE", "zh-Hans") or a display type ("APP_IPHONE_67").
    static bool isUsableLocaleCode(const QString &code);
    static bool isUsableDisplayType(const QString &displayType);
    // Whether an address the service gives (an upload or image address) may be used:
    // https, or plain http while the API itself is reached on loopback.
    bool isAllowedServerUrl(const QUrl &url) const;

private:
    // The "data" objects of one page of a list ("limit" = `limit`).
    QList<QJsonObject> getDataList(const QString &path, const QString &limit,
                                   const QString &token);
    // The localizations of a version (one page of 50).
    QList<QJsonObject> versionLocalizations(const QString &versionID, const QString &token);
    // Passes `line` on when there is a callback.
    static void notify(const ProgressCallback &onProgress, const QString &line);
    // Whether the service's `locale` may name a folder; if not, says so in a progress
    // line.
    static bool acceptsLocaleFolder(const QString &locale, const ProgressCallback &onProgress);
    // Empties one screenshot set, one DELETE per screenshot.
    void deleteScreenshots(const QString &setID, const QString &token);
    int uploadLocaleScreenshots(const QString &locale, const QString &localizationID,
                                const QStringList &files, qsizetype total, int count,
                                const QString &token, const ProgressCallback &onProgress,
                                const FractionCallback &onFraction);
    bool uploadImage(const QString &fileName, const QByteArray &bytes, const QString &locale,
                     const QString &setID, const QString &token,
                     const ProgressCallback &onProgress);
    int downloadLocaleScreenshots(const QString &localizationID, const QString &locale,
                                  const QString &into, const QString &token,
                                  const ProgressCallback &onProgress);
    // PATCHes each localization whose locale `locales` has texts for; the count of
    // updates. The progress line is "Lade <locale>" and `progressSuffix`.
    int patchTexts(const QList<QJsonObject> &localizations, const LocaleTexts &locales,
                   const TextMapping &mapping, const QString &type,
                   const QString &progressSuffix, const QString &token,
                   const ProgressCallback &onProgress);
    // Writes the texts of each localization into its locale folder below `folder` and
    // adds the locale to `written`; with `announce` one progress line per locale.
    static void writeLocaleTexts(const QList<QJsonObject> &localizations,
                                 const TextMapping &mapping, const QString &folder,
                                 QSet<QString> &written, const ProgressCallback &onProgress,
                                 bool announce);
    // ===== end of screenshot and store-text transfer ==================================
};

} // namespace tsn
