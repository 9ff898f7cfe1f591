#pragma once
#include <QString>
#include <QUuid>
#include <optional>

namespace tsn {

// A UUID as the system's files write it: hexadecimal groups 8-4-4-4-12, upper case,
// no braces.
QString uuidText(const QUuid &id);

// The UUID of a text in the 8-4-4-4-12 form, in either letter case; nothing for any
// other text (braces, missing groups, other characters).
std::optional<QUuid> uuidFromText(const QString &text);

} // namespace tsn
