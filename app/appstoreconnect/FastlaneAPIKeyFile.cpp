#include "app/appstoreconnect/FastlaneAPIKeyFile.h"

#include "core/support/Files.h"
#include "core/support/Json.h"
#include "core/support/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tsn::FastlaneAPIKeyFile {

namespace {

QString folderPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tessarin-%1").arg(::getuid()));
}

// True when `path` is a real folder of this user (not a link).
bool isOwnFolder(const QString &path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isDir() && info.ownerId() == ::getuid();
}

// `path` made when missing (0700), when it is a private folder of this user; else
// nothing. In a shared temporary folder another user could have taken the name first;
// such a folder is never used, and our own folder opened up by hand is closed again
// before a key goes in.
std::optional<QString> privateFolder(const QString &path)
{
    if (!ensurePrivateFolder(path))
        return std::nullopt;
    return path;
}

// Whether the process `pid` still runs (one of another user counts).
bool isRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QStringList keyFiles(const QDir &directory)
{
    return directory.entryList({QStringLiteral("tsn-asc-*.json")},
                               QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

std::optional<QString> folder()
{
    return privateFolder(folderPath());
}

std::optional<QString> instanceFolder()
{
    const std::optional<QString> user = folder();
    if (!user)
        return std::nullopt;
    return privateFolder(QDir(*user).filePath(QString::number(QCoreApplication::applicationPid())));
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
    const std::optional<QString> directory = instanceFolder();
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
    // Files beside the instance folders have no owner to ask about.
    for (const QString &name : keyFiles(directory))
        directory.remove(name);
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &name : directory.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // A folder under this instance's id is an earlier one's: nothing is written yet.
        if (!number || (pid != self && isRunning(pid)) || !isOwnFolder(directory.filePath(name)))
            continue;
        QDir instance(directory.filePath(name));
        for (const QString &file : keyFiles(instance))
            instance.remove(file);
        directory.rmdir(name); // stays when something else lies in it
    }
}

} // namespace tsn::FastlaneAPIKeyFile
