/*
 * Resolves home-relative paths: "~/keys" gives the home folder plus "/keys", while "~name/keys"
 * stays unchanged.
 */
#include "app/appstoreconnect/ASCCredentials.h"

#include <QDir>

namespace tsn {

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace tsn
