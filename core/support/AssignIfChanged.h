#pragma once

namespace tsn {

// Stores `value` in `field` unless they are equal. True when the field changed, so that
// the setter notifies only then.
template <typename T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace tsn
