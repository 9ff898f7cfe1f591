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
#include <QUrl>
#include <chrono>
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
};

} // namespace tsn
