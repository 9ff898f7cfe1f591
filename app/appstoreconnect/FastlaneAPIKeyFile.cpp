#include "app/appstoreconnect/FastlaneAPIKeyFile.h"

#include "core/support/Files.h"
#include "core/support/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>
#include <unistd.h>

namespace tsn::FastlaneAPIKeyFile {

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

constexpr QFileDevice::Permissions groupAndOtherPermissions =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString folderPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tessarin-%1").arg(::getuid()));
}

// True when `path` is a real folder of this user (not a link). In a shared temporary
// folder another user could have taken the name first; such a folder is never used.
bool isOwnFolder(const QString &path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isDir() && info.ownerId() == ::getuid();
}

bool isPrivate(const QString &path)
{
    return (QFileInfo(path).permissions() & groupAndOtherPermissions) == 0;
}

} // namespace

std::optional<QString> folder()
{
    const QString path = folderPath();
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        QDir().mkdir(path, ownerOnlyFolderPermissions);
    if (!isOwnFolder(path))
        return std::nullopt;
    // Our own folder opened up by hand: close it again before a key goes in.
    if (!isPrivate(path))
        QFile::setPermissions(path, ownerOnlyFolderPermissions);
    if (!isPrivate(path))
        return std::nullopt;
    return path;
}

std::optional<QString> write(const ASCCredentials &credentials)
{
    const std::optional<QByteArray> key = readFile(expandTilde(credentials.p8Path));
    if (!key || !key->isValidUtf8())
        return std::nullopt;
    const QJsonObject json{{QStringLiteral("key_id"), credentials.keyID},
                           {QStringLiteral("issuer_id"), credentials.issuerID},
                           {QStringLiteral("key"), QString::fromUtf8(*key)},
                           {QStringLiteral("in_house"), false},
                           {QStringLiteral("is_key_content_base64"), false}};
    const std::optional<QString> directory = folder();
    if (!directory)
        return std::nullopt;
    const QString path = QDir(*directory).filePath(
        QStringLiteral("tsn-asc-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QLatin1String(".json"));
    if (!writeFileAtomically(path, jsonBytes(json, JsonStyle::Compact), nullptr,
                             ownerOnlyFilePermissions))
        return std::nullopt;
    return path;
}

void removeStale()
{
    const QString path = folderPath();
    if (!isOwnFolder(path))
        return;
    QDir directory(path);
    const QStringList stale = directory.entryList({QStringLiteral("tsn-asc-*.json")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        directory.remove(name);
}

} // namespace tsn::FastlaneAPIKeyFile
