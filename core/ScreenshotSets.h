#pragma once
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotDevice.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tsn {

// The screenshot sets of one language as App Store Connect keeps them: one set per display
// type (slot), at most maxPerSet images in each. One rule for the tool and the application:
// the default upload selection, the upload's check, the badge numbers and the tool's
// status all group and cap images here. Any thread.
namespace ScreenshotSets {

// The most screenshots App Store Connect takes into one set.
inline constexpr int maxPerSet = 10;

// The display type (ascType) of the set an image goes into; nothing when its size is
// unknown or fits no slot.
using SetOf = std::function<std::optional<QString>(const QString &name)>;

// The set of an image of that pixel size.
std::optional<QString> setOfSize(const std::optional<QSize> &size);

// SetOf for the images of `folder` (bare names), each read from its header.
SetOf setsInFolder(const QString &folder);

// `names` in their order without the names past the first maxPerSet of each set; names
// without a set all stay.
QStringList withinCap(const QStringList &names, const SetOf &setOf);

// The sets among `names` that hold more than maxPerSet: display type → number of names,
// ascending by type.
QMap<QString, int> overfull(const QStringList &names, const SetOf &setOf);

// "iPhone, großes Display (6,9\") (APP_IPHONE_67): 11 Bilder, App Store Connect nimmt
// höchstens 10 pro Screenshot-Set (Display-Typ)."
QString overfullText(const QString &ascType, int count);

// The label of the first slot of that display type, else the type itself.
QString slotLabel(const QString &ascType);

// "1290 × 2796", or "unbekannt" without a size.
QString sizeText(const std::optional<QSize> &size);

// The group an image is numbered in: its set where its size fits a slot; else its device
// and size together (`sizeText` as above), so that an image that fits no slot is numbered
// on its own and never takes a number of a set.
QString numberingGroup(const std::optional<AppleScreenshotSpec::Slot> &slot, ScreenshotDevice device,
                       const QString &sizeText);

} // namespace ScreenshotSets

} // namespace tsn
