#include "app/appstoreconnect/AppStoreConnectWebsite.h"

namespace tsn {

QUrl AppStoreConnectWebsite::url(const QString &path)
{
    // Only a path: anything else would change the host, a port or a user. Strict: a path
    // that does not parse gives no address, rather than a repaired one.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        return QUrl();
    const QUrl address(host + path, QUrl::StrictMode);
    if (!address.isValid() || address.host() != QUrl(host).host() || address.port() != -1)
        return QUrl();
    return address;
}

} // namespace tsn
