#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tsn {

class Desktop;
class UserDefaults;

// Asks the update-configuration endpoint once per launch whether a newer version of the
// application exists, and offers it until the user hides that version for good. Every
// failure of the check (no network, another status, a malformed or foreign answer, an
// old or hidden version) leaves the offer as it was and shows nothing. GUI thread only.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // One offered update.
    struct Available {
        QString version;              // exactly as the configuration gives it
        QUrl dmgUrl;                  // the download address, https on the configuration's host
        std::optional<QString> notes; // none when missing or empty

        bool operator==(const Available &) const = default;
    };

    struct Config {
        // The update-configuration host ("crest.example.com", https assumed) or its base
        // address ("http://127.0.0.1:8080"); the document is always "/api/config" there.
        // Empty: the check is off.
        QString address;
        // The version compared against; none: this build's version.
        std::optional<QString> runningVersion;
        // How long the request may go without any answer before it is given up.
        std::chrono::milliseconds timeout{15000};
    };

    // The user-defaults key of the version the user hid.
    static constexpr const char *dismissedKey = "update.dismissedVersion";

    // `defaults` and `desktop` must outlive the checker.
    UpdateChecker(Config config, UserDefaults &defaults, Desktop &desktop, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // "<address>/api/config"; invalid when the address is empty or no address at all.
    QUrl configUrl() const { return m_configUrl; }
    const std::optional<Available> &available() const { return m_available; }

    // Starts the check and returns at once; checkFinished() tells when it is over,
    // whatever its outcome. A check already under way is not started twice.
    void check();
    // Remembers the offered version as hidden and clears the offer.
    void dismiss();
    // Opens the offer's download address in the browser; nothing without an offer. The
    // offer stays. When no program could open it, the notice to show where the user
    // clicked; nothing otherwise.
    std::optional<QString> openDownload();

    // True when version text `a` is newer than `b`: dot-separated whole numbers compared
    // from the left, a piece that is no number counting as 0, missing pieces as 0.
    static bool isNewer(const QString &a, const QString &b);
    // The offer made by one answer of the endpoint: its HTTP status and body, the
    // address it came from, the running version and the hidden one. None for every
    // answer that offers nothing.
    static std::optional<Available> offerFrom(int httpStatus, const QByteArray &body, const QUrl &configUrl,
                                              const QString &runningVersion, const std::optional<QString> &dismissed);
    // This build's marketing version; "0" when it has none.
    static QString buildVersion();
    // The configuration address for a setting's text; invalid when the text names none.
    static QUrl configUrlFor(const QString &address);

Q_SIGNALS:
    void availableChanged();
    void checkFinished();

private:
    void finish(QNetworkReply *reply, const QByteArray &body);
    void setAvailable(std::optional<Available> available);

    Config m_config;
    QUrl m_configUrl;
    UserDefaults &m_defaults;
    Desktop &m_desktop;
    QNetworkAccessManager *m_network = nullptr; // made for the first check
    QPointer<QNetworkReply> m_reply;
    std::optional<Available> m_available;
};

} // namespace tsn
