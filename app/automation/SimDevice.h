#pragma once
#include "core/SimPlatform.h"

#include <QString>
#include <QStringView>
#include <optional>

class QRegularExpression;

// Picks the simulator to drive an app on from the text that "xcrun simctl list devices
// available" prints: the newest runtime of the platform, in it the device of the
// platform's family with the highest model number, "Pro Max" before "Pro" before any
// other among equal numbers, the earlier line on a full tie. The launch script applies
// the same rule in its own shell form. Pure functions; any thread.
namespace tsn::SimDevice {

// What the listing calls a platform.
struct PlatformNames {
    QString runtime;     // the runtime in a section header: "-- iOS 18.2 --"
    QString family;      // the word a device line must contain: "iPhone"
    QString destination; // the build tool's destination platform: "iOS Simulator"
};
PlatformNames names(SimPlatform platform);

// A simulator identifier (UDID), anywhere in a text. Compiled once.
const QRegularExpression &uuidPattern();

// The identifier of the chosen device; nothing when the last section of the platform in
// `listing` holds no device of its family with an identifier (even when an older one
// does), or when there is no such section.
std::optional<QString> pick(QStringView listing, SimPlatform platform);

// The first run of number characters in `name` as a plain decimal integer ("iPhone 16
// Pro" → 16); 0 when there is none or the run is no such integer.
qint64 modelNumber(QStringView name);

} // namespace tsn::SimDevice
