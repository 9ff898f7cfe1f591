#pragma once
#include "app/appstoreconnect/ASCError.h"
#include "app/appstoreconnect/ASCTokenSource.h"
#include "app/platform/BoundedReply.h"
#include "core/support/CancelToken.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace tsn {

// The HTTP side of the App Store Connect client: the requests every operation is built
// of, with the API token from its token source, the answer to "too many requests" and
// cancellation. Made for one operation on the worker thread that runs it and used only
// there: it owns its network access and sends one request after the other, each
// blocking in a local event loop until its answer is in.
//
// Failures are thrown: ASCError for the cases it names (401 to a call with the token is
// ASCError::keyRefused), tsn::Error (German message) for transport failures, timeouts,
// refused addresses and redirects, answers past their size cap or deadline, unreadable
// JSON and a cancellation. Every answer is bounded by the
// limits of its kind (API call, upload slice, image), on top of the inactivity time-out.
// A read follows redirects (one that carries the token only to the same origin); a write
// follows only 307 and 308 to the same origin, any other redirect of a write fails.
// An answer 429 ("too many requests", the hourly budget spent) is sent again after the
// time the answer names (Retry-After) or after a back-off, a bounded number of times,
// each announced by a progress line; the last answer counts.
class ASCTransport {
public:
    using QueryItems = QList<std::pair<QString, QString>>;
    using HeaderPairs = QList<std::pair<QByteArray, QByteArray>>;
    using ProgressCallback = std::function<void(const QString &)>;
    using FractionCallback = std::function<void(double)>;

    struct Config {
        // Scheme and host of the API; only https is accepted, plain http only for a
        // loopback host.
        QUrl baseUrl = defaultBaseUrl();
        // Longest wait for the next bytes of an answer.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
        // Largest answer and longest whole request of each kind. An API answer is JSON of
        // some hundred kilobytes at most; an image is one screenshot, whose largest
        // size (2880 × 1800) stays below 42 MB even uncompressed at 16 bits a channel.
        BoundedReply::Limits apiCall{8 * 1024 * 1024, std::chrono::minutes(2)};
        BoundedReply::Limits uploadSlice{8 * 1024 * 1024, std::chrono::minutes(10)};
        BoundedReply::Limits image{48 * 1024 * 1024, std::chrono::minutes(5)};
        // How long each signed token is valid.
        std::chrono::seconds tokenLifetime = ASCTokenSource::defaultLifetime;
        // How often one request is sent again after 429.
        int rateLimitRetries = 3;
        // The wait before the first retry when the answer names none; it doubles with
        // each further retry.
        std::chrono::milliseconds rateLimitBackoff = std::chrono::seconds(10);
        // The longest wait before one retry, whatever the answer asks.
        std::chrono::milliseconds longestRetryWait = std::chrono::seconds(60);
        // Once cancelled, the request in flight is aborted, no further one is sent, and
        // the operation ends with an error.
        CancelToken cancel = {};
    };

    enum class CachePolicy { Default, IgnoreLocalCache };

    // "https://api.appstoreconnect.apple.com"
    static QUrl defaultBaseUrl();
    // An identifier the service gave, as one path segment: percent-encoded, so that no
    // character of it can change the path or begin a query.
    static QString segment(const QString &identifier);

    // `onProgress` receives the line of each retry; it may be empty.
    ASCTransport(Config config, ASCTokenSource tokens, ProgressCallback onProgress = {});
    ~ASCTransport();
    ASCTransport(const ASCTransport &) = delete;
    ASCTransport &operator=(const ASCTransport &) = delete;

    const Config &config() const { return m_config; }

    // Request helpers. `path` begins with the version ("/v1/apps") and is appended to
    // the base URL. Every request but the upload slice and fetch() carries
    // "Bearer <token>".
    //
    // GET: success only on status 200 (else ASCError::http); the top-level object of
    // the answer, or an empty object when its top level is not an object.
    QJsonObject getJSON(const QString &path, const QueryItems &query = {},
                        CachePolicy cache = CachePolicy::Default);
    // POST of `body` as JSON: success on 200 to 299 (else ASCError::httpBody); the answer
    // as getJSON() reads it (an empty body is unreadable JSON).
    QJsonObject postJSON(const QString &path, const QJsonObject &body);
    // PATCH of {"data": {"type", "id", "attributes"}}: success on 200 to 299 (else
    // ASCError::httpBody); the answer is not read.
    void patch(const QString &path, const QString &type, const QString &id,
               const QJsonObject &attributes);
    // DELETE: success on 200 to 299, else ASCError::httpBody.
    void deleteResource(const QString &path);
    // PUT of `body` to an absolute upload address with exactly `headers`, set in order
    // (a later pair of the same name replaces the earlier one), without Authorization:
    // success on 200 to 299, else ASCError::httpBody. An address that does not parse
    // sends nothing and is no error.
    void putUploadSlice(const QString &url, const HeaderPairs &headers, const QByteArray &body);
    // GET of an absolute address the service gave (an image), without the token. The
    // status and, when it is 200, the body. Transport failures are thrown.
    struct Fetched {
        int status = 0; // 0: not an HTTP answer
        QByteArray body;
    };
    Fetched fetch(const QUrl &url);

    // Whether an address the service gives (an upload or image address) may be used:
    // https, or plain http while the API itself is reached on loopback.
    bool isAllowedServerUrl(const QUrl &url) const;

    // Throws the cancellation error once the operation is cancelled.
    void throwIfCancelled() const;

private:
    struct Call;
    struct Reply {
        int status = 0; // 0: not an HTTP answer
        QByteArray body;
        QByteArray retryAfter;
        QByteArray location; // where a redirect leads
    };

    QUrl apiUrl(const QString &path, const QueryItems &query = {}) const;
    // The error of an answer that failed `call`: a refused key for 401 to a call with the
    // token; else the status, and for a write what the answer says.
    static ASCError refusal(const Call &call, const Reply &reply);
    // Sends `call`, again after each 429 as far as the retries go.
    Reply send(const Call &call);
    // Sends `call` once, following the redirects a write may follow.
    Reply sendOnce(const Call &call);
    // One request and its answer, without following a write's redirect.
    Reply sendOne(const Call &call);
    BoundedReply::Limits limits(const Call &call) const;
    // The wait before retry number `retry` (from 0).
    std::chrono::milliseconds retryWait(const Reply &reply, int retry) const;
    // Waits `wait`, or less when the operation is cancelled meanwhile.
    void pause(std::chrono::milliseconds wait) const;

    // The access that carries `call`: upload slices have their own (see there).
    QNetworkAccessManager &networkFor(const Call &call);

    Config m_config;
    ASCTokenSource m_tokens;
    ProgressCallback m_onProgress;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<QNetworkAccessManager> m_uploadNetwork; // made with the first slice
};

} // namespace tsn
