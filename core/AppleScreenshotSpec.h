#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

// The screenshot sizes App Store Connect accepts, grouped into display types ("slots").
// Constant data: usable from any thread.
namespace AppleScreenshotSpec {

struct Slot {
    QString ascType;         // display type as App Store Connect names it: "APP_IPHONE_67"
    QString label;           // German name for the user
    QList<QList<int>> sizes; // accepted pixel sizes, each {shorter side, longer side}
    bool primary = false;    // the slot App Store Connect requires for its device class
    bool uploadable = true;  // the App Store Connect API takes uploads for it

    // "iPhone", "iPad", "Mac", "Apple Watch", "Apple TV" by the words in ascType, else
    // ascType itself. The iPhone Duo slots count as "iPhone".
    QString deviceClass() const;

    bool operator==(const Slot &) const = default;
};

size_t qHash(const Slot &slot, size_t seed = 0);

// The 14 slots in their fixed order, the order of every lookup.
const QList<Slot> &slots();

// The first slot with a size equal to the image's in either orientation, or nothing.
std::optional<Slot> slot(int width, int height);

// The ascType of the image's slot when that slot is uploadable, else nothing.
std::optional<QString> ascDisplayType(int width, int height);

} // namespace AppleScreenshotSpec

} // namespace tsn
