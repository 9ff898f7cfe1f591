#pragma once
#include <QColor>
#include <optional>

namespace tsn {

// What a button does, where that changes how it looks: destructive buttons are red.
enum class ButtonRole { Destructive, Cancel };

inline bool isDestructive(std::optional<ButtonRole> role) { return role == ButtonRole::Destructive; }

} // namespace tsn
