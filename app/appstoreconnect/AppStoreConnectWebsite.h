#pragma once
#include <QString>
#include <QUrl>

namespace tsn {

// Addresses on the App Store Connect website, which the screens open in the browser.
class AppStoreConnectWebsite {
public:
    static inline const QString host = QStringLiteral("https://appstoreconnect.apple.com");
    // The page of the team's API keys.
    static inline const QString apiKeysPath = QStringLiteral("/access/integrations/api");

    // The website's address with `path` (beginning with "/") appended; an invalid
    // address when none can be formed from it (leave the link out then).
    static QUrl url(const QString &path);
    static QUrl apiKeysPage() { return url(apiKeysPath); }
};

} // namespace tsn
