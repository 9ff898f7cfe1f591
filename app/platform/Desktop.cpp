#include "app/platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace tsn {

bool Desktop::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

} // namespace tsn
