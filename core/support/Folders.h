#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace tsn {

// Creates the folder `path` with every missing parent; an existing folder is fine.
// Nothing on success, else the German message naming the folder and the system's
// reason (also when `path` or one of its parents is a plain file, or, with
// `insideFolder`, when a link would put the folder outside that one). Any thread.
std::optional<QString> createFolders(const QString &path, const QString &insideFolder = {});

// Creates the folder of `path` as createFolders() does, then writes `bytes` to `path`
// atomically (writeFileAtomically). With `insideFolder`, neither the folder nor the file
// is made where a link would lead out of that folder. Throws tsn::Error with the German
// message at the first failure; an earlier file at `path` then stays whole. Any thread.
void writeFileCreatingFolder(const QString &path, const QByteArray &bytes, const QString &insideFolder = {});

} // namespace tsn
