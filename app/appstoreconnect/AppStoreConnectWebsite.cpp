#include "app/appstoreconnect/AppStoreConnectWebsite.h"

namespace tsn {

QUrl AppStoreConnectWebsite::url(const QString &path)
{
    // Strict: a path that does not parse as one gives no address at all, rather than a
    // repaired one that leads somewhere else.
    const QUrl address(host + path, QUrl::StrictMode);
    if (!address.isValid() || address.host() != QUrl(host).host())
        return QUrl();
    return address;
}

} // namespace tsn
