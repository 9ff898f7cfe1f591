#include "app/marketing/MarketingPanoramaSpec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tsn {

namespace {

struct Slot {
    const char *ascType;
    int width;
    int height;
};

// In the order that wins a tie.
constexpr std::array<Slot, 4> panoramaSlots{{
    {"APP_IPHONE_61", 1206, 2622},
    {"APP_IPHONE_67", 1320, 2868},
    {"APP_IPAD_PRO_3GEN_129", 2048, 2732},
    {"APP_IPAD_PRO_3GEN_11", 1668, 2420},
}};

} // namespace

std::optional<PanoramaLayout> panoramaLayout(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const double ratio = double(width) / height;
    std::optional<PanoramaLayout> best;
    double bestError = std::numeric_limits<double>::infinity();
    for (const Slot &slot : panoramaSlots) {
        // std::lround rounds halves away from zero.
        const long count = std::max(2L, std::lround(ratio * slot.height / slot.width));
        const double error = std::abs(ratio - double(slot.width) * double(count) / slot.height);
        if (error < bestError) {
            bestError = error;
            // An image a few pixels high would give more strips than an int holds.
            const long strips = std::min<long>(count, std::numeric_limits<int>::max());
            best = PanoramaLayout{QString::fromLatin1(slot.ascType), slot.width, slot.height, int(strips)};
        }
    }
    return best;
}

} // namespace tsn
