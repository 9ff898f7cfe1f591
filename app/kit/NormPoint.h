#pragma once

namespace tsn {

// A position in the app window as fractions of its width and height, measured from the
// top-left corner (0 and 1 are the edges). Kept as recorded: nothing clamps it, so a tap
// just outside the window stays outside. Numbers compare numerically (0.0 equals -0.0).
struct NormPoint {
    double x = 0;
    double y = 0;

    bool operator==(const NormPoint &) const = default;
};

} // namespace tsn
