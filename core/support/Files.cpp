#include "core/support/Files.h"

#include <QFile>
#include <QSaveFile>

namespace tsn {

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                         std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (permissions && !file.setPermissions(*permissions))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        return fail(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One buffer of the file's size: readAll() would grow it beyond that, and large
    // buffers are then mapped afresh (and page-faulted in) on every read.
    QByteArray bytes;
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > 0) {
        bytes = QByteArray(size, Qt::Uninitialized);
        const qint64 read = file.read(bytes.data(), size);
        if (read < 0)
            return std::nullopt;
        bytes.truncate(read);
    }
    // Whatever is left: a file that grew meanwhile, or one that reports no size.
    bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace tsn
