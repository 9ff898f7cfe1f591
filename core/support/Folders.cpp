/*
 * Turns failures of the file routines into whole German messages that name the path: the folder
 * step returns its message, the writing step throws it.
 */
#include "core/support/Folders.h"

#include "core/support/Error.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tsn {

std::optional<QString> createFolders(const QString &path, const QString &insideFolder)
{
    QString reason;
    if (createFolder(path, &reason, insideFolder))
        return std::nullopt;
    return QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

void writeFileCreatingFolder(const QString &path, const QByteArray &bytes, const QString &insideFolder)
{
    // The folder comes first because the atomic write puts its temporary file beside the target.
    // Both steps get the same `insideFolder` as their anchor.
    if (const std::optional<QString> failure = createFolders(QFileInfo(path).path(), insideFolder))
        throw Error(*failure);
    QString reason;
    if (!writeFileAtomically(path, bytes, &reason, WriteOptions::inside(insideFolder))) {
        throw Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
    }
}

} // namespace tsn
