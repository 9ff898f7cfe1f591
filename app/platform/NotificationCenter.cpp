/*
 * Turns each post() call into one posted() signal, arguments passed unchanged.
 */
#include "app/platform/NotificationCenter.h"

namespace tsn {

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    Q_EMIT posted(name, userInfo);
}

} // namespace tsn
