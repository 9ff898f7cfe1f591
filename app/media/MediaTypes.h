#pragma once
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotDevice.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tsn {

// The format check of one library image.
struct ImageFormatInfo {
    QString dimensions; // "1290 × 2796", or "unbekannt" when the size cannot be read
    std::optional<AppleScreenshotSpec::Slot> slot; // the slot of that size, either orientation
    bool hasAlpha = false;

    bool operator==(const ImageFormatInfo &) const = default;
};

// The images of the shown language that belong to one device, in library order.
struct DeviceGroup {
    ScreenshotDevice device = ScreenshotDevice::Other;
    QStringList urls;

    QString id() const { return rawValue(device); }
    bool operator==(const DeviceGroup &) const = default;
};

// The images of one device that are numbered together: those of one App Store slot, or,
// fitting none, those of one device and pixel size. `id` is the images' size-group key.
struct DeviceSizeGroup {
    QString id;
    std::optional<AppleScreenshotSpec::Slot> slot; // of the first image
    QString dimensions;                            // of the first image; "" without a format
    QStringList urls;                              // in the order of their device group

    bool operator==(const DeviceSizeGroup &) const = default;
};

// How many images of the shown language belong to an App Store slot.
struct SlotCount {
    AppleScreenshotSpec::Slot slot;
    int count = 0;

    bool operator==(const SlotCount &) const = default;
};

// One row of the completeness matrix: images per device in a language folder (hidden
// originals not counted; devices without images have no entry) and how many of the
// language's upload list belong to each device.
struct LocaleDeviceRow {
    QString locale;
    QMap<ScreenshotDevice, int> counts;
    QMap<ScreenshotDevice, int> selected;

    bool operator==(const LocaleDeviceRow &) const = default;
};

// The classification of one image, handed from the background to the GUI thread.
struct ClassifiedImage {
    ScreenshotDevice device = ScreenshotDevice::Other;
    QString url;
    ImageFormatInfo format;

    bool operator==(const ClassifiedImage &) const = default;
};

// A request to show images in the preview sheet; every request has its own id.
struct ImagePreview {
    QUuid id = QUuid::createUuid();
    QStringList urls;
    int start = 0;

    bool operator==(const ImagePreview &) const = default;
};

} // namespace tsn
