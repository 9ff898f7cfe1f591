#pragma once
#include <QString>

namespace tsn {

// `path` as a folder only this user can enter: made with mode 0700 when missing, or an
// existing real folder of this user (not a link) brought to 0700. False when that cannot
// be had — a file or a link in its place, or a folder of another user, as another user
// can plant in a shared temporary folder. The parent must exist.
bool ensurePrivateFolder(const QString &path);

} // namespace tsn
