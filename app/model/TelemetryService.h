#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace tsn {
class UserDefaults;

// Anonymous usage events, sent to the analytics server's tracking API ("/matomo.php",
// bulk form) fire-and-forget: nothing waits for the answer, nothing is retried, and a
// failed request has no effect. Nothing is sent while the opt-out flag in the user
// defaults is set (read at every event, so a change takes effect at once) or while the
// endpoint is empty, which is the default. Property keys that could name a person,
// project or secret are dropped before sending. GUI thread only; `defaults` must outlive
// the service.
class TelemetryService : public QObject {
    Q_OBJECT
public:
    static inline const QString endpointKey = QStringLiteral("telemetry.endpoint");
    static inline const QString optOutKey = QStringLiteral("telemetry_opt_out");
    static inline const QString visitorIDKey = QStringLiteral("telemetry_visitor_id");

    // `endpoint`: the analytics server, a host (https assumed) or a base address such as
    // "http://127.0.0.1:8080"; the tracking API is "/matomo.php" there. Empty: off.
    TelemetryService(UserDefaults &defaults, const QString &endpoint, QObject *parent = nullptr);

    void setEndpoint(const QString &endpoint);
    // The tracking address; invalid while no endpoint is set or it names no server.
    QUrl trackingUrl() const { return m_trackingUrl; }

    // Sends one event: "Category.Action" (split at the first dot), the properties that
    // pass the deny-list as its name text, and an optional value.
    void track(const QString &name, const QMap<QString, QString> &properties = {},
               std::optional<double> value = std::nullopt);
    // Stores the choice and starts a new visitor: switching on sends
    // "Privacy.Analytics.OptedIn"; switching off sends "Privacy.Analytics.OptedOut" only
    // while the flag was not yet stored as off.
    void setEnabled(bool enabled);

    // "TessarinStudioCrest/<version> (<system>; <processor>)", naming the real system.
    static QString userAgent();
    // Percent-encoding that leaves only letters, marks and digits as they are.
    static QString percentEncoded(const QString &text);

private:
    QString visitorID();
    void send(const QString &category, const QString &action, const std::optional<QString> &eventName,
              std::optional<double> value);

    UserDefaults &m_defaults;
    QUrl m_trackingUrl;
    QNetworkAccessManager *m_network;
};

} // namespace tsn
