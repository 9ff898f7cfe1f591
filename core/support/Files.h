#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace tsn {

// Replaces `path` with `bytes` through a temporary file in the same folder (QSaveFile):
// on any failure the old file stays whole. Returns false and fills `error` (the system's
// message) when the write failed. With `permissions` set, the temporary file gets them
// before the first byte is written, so a secret is never readable by others.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readFile(const QString &path);

// Owner read and write only (0600).
constexpr QFileDevice::Permissions ownerOnlyFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder only its owner may list, enter and change (0700).
constexpr QFileDevice::Permissions ownerOnlyFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace tsn
