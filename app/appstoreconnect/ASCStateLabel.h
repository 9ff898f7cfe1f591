#pragma once
#include <QString>
#include <optional>

namespace tsn {

// The German label of an App Store version state ("READY_FOR_SALE" → "Im Store"). An
// unknown state is put into words ("REPLACED_WITH_NEW_VERSION" → "Replaced With New
// Version"); no state is "unbekannt", an empty one the empty label.
QString ascStateLabel(const std::optional<QString> &state);

} // namespace tsn
