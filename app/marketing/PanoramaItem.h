#pragma once
#include "app/marketing/MarketingDesign.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// One panorama of one language in the panorama manifest: its strips (store screenshots of
// the language), its wide image and the design it was made with. An imported panorama has
// only `id`, `slices` and `wide`.
struct PanoramaItem {
    QString id;
    QStringList slices; // strip file names in the language folder, left to right
    QString wide;       // file name in "tessarinstudio/panoramas"
    std::optional<QStringList> sources;
    std::optional<QStringList> claims;
    std::optional<QString> ascType;
    std::optional<int> slotWidth;
    std::optional<int> slotHeight;
    std::optional<double> tilt;
    std::optional<MktGradient> bg;
    std::optional<MktTextStyle> text;

    bool operator==(const PanoramaItem &) const = default;
};

// The entry with only the strip and wide-image names that are one plain file name each:
// a hand-edited "../x.png" is skipped (the wide image becomes empty), so that no path
// built from the manifest leaves its folder. Readers that touch files use this.
PanoramaItem withSafeFileNames(PanoramaItem item);

// Language code → its panoramas, in the order they were first added.
using PanoramaManifest = QMap<QString, QList<PanoramaItem>>;

// Nothing when a required key is missing or a key has the wrong type; unknown keys are
// ignored. Absent optional fields write no key (never null).
std::optional<PanoramaItem> panoramaItemFromJson(const QJsonObject &object);
QJsonObject toJson(const PanoramaItem &item);
QJsonObject toJson(const PanoramaManifest &manifest);

// The manifest of a JSON text or object; nothing unless the whole of it decodes.
std::optional<PanoramaManifest> panoramaManifestFromJson(const QByteArray &bytes);
std::optional<PanoramaManifest> panoramaManifestFromJson(const QJsonObject &root);

} // namespace tsn
