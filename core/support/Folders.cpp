#include "core/support/Folders.h"

#include "core/support/Error.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace tsn {

std::optional<QString> createFolders(const QString &path)
{
    std::error_code error;
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
    std::filesystem::create_directories(native, error);
    // An existing plain file of that name is no folder, though nothing needed creating.
    if (!error && !std::filesystem::is_directory(native, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (!error)
        return std::nullopt;
    return QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.message()));
}

void writeFileCreatingFolder(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<QString> failure = createFolders(QFileInfo(path).path()))
        throw Error(*failure);
    QString reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        throw Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
    }
}

} // namespace tsn
