#pragma once

namespace tsn::test {

// The quality for QImage::save() that writes a PNG at zlib's level 1, its fastest that
// still compresses (Qt maps quality q to level (100 − q) × 9 / 91). The tests' flat images
// come out about as small as at the default level, at a fraction of its time.
constexpr int fastPngQuality = 80;

} // namespace tsn::test
