#include "app/platform/ApplicationSupport.h"

#include "core/support/Files.h"

#include <QDir>
#include <QStandardPaths>

namespace tsn::ApplicationSupport {

QString folder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An unknown data folder would otherwise turn into a folder at the root of the disk.
    const QString base = !data.isEmpty() && createFolder(data) ? data : QDir::tempPath();
    return QDir(base).filePath(folderName);
}

QString subfolder(const QString &name)
{
    return QDir(folder()).filePath(name);
}

} // namespace tsn::ApplicationSupport
