#pragma once
#include "app/marketing/MarketingConfig.h"
#include "app/marketing/MarketingDesign.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The requests in which panoramas reach the marketing run: one rendered from screenshots,
// and the slot layout a finished wide image is cut by. Plain values, safe to copy between
// threads.
namespace tsn {

// One panorama to render from two or more screenshots of one language and device slot.
struct MarketingPanoramaSpec {
    QString fastlaneDirectory;
    QString locale;
    QStringList screenshots; // paths, left to right
    QString ascType;         // the common slot's display type, such as "APP_IPHONE_67"
    int slotWidth = 0;       // every strip is exactly one slot
    int slotHeight = 0;
    QList<QColor> gradient; // top to bottom
    QStringList claims;     // one per screenshot; empty for none
    MarketingConfig config; // the claims' style
    double tilt = 12;       // degrees of the outermost devices
    bool replaceUploadSelection = false;
    std::optional<QString> id; // an existing panorama rendered again
    MktGradient bg;            // the design, recorded in the manifest
    MktTextStyle text;
    // The screenshots folder the media browser lists ("screenshots", or with the
    // platform's suffix); the strips go into its language folder.
    QString subfolder = QStringLiteral("screenshots");

    bool operator==(const MarketingPanoramaSpec &) const = default;
};

// The store slot a wide image is cut into and how many strips it gives.
struct PanoramaLayout {
    QString ascType;
    int slotWidth = 0;
    int slotHeight = 0;
    int count = 0;

    bool operator==(const PanoramaLayout &) const = default;
};

// The slot whose strips match the proportions of a `width` × `height` image best (the
// 6.1- and 6.7-inch iPhones, the 12.9- and 11-inch iPads, earlier rows winning ties),
// with at least two strips; nothing unless both sides are positive.
std::optional<PanoramaLayout> panoramaLayout(int width, int height);

// The background work of one panorama: rendering `spec`, or (without it) cutting the
// wide image `source` by the slot size. Paths are absolute.
struct PanoramaJob {
    std::optional<MarketingPanoramaSpec> spec;
    QString source;
    int slotWidth = 0;
    int slotHeight = 0;
    QString projectFolder;  // the fastlane folder: nothing is written outside it
    QString stripFolder;
    QStringList stripPaths; // left to right
    QString widePath;       // the seam-marked wide copy

    bool operator==(const PanoramaJob &) const = default;
};

} // namespace tsn
