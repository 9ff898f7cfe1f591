#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// One panorama of one language in the panorama manifest: its strips (store screenshots of
// the language), its wide image and the design it was made with. `bg` and `text` are kept
// as they stand in the file until the composer reads them.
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
    std::optional<QJsonValue> bg;
    std::optional<QJsonValue> text;

    bool operator==(const PanoramaItem &) const = default;
};

// Language code → its panoramas, in the order they were first added.
using PanoramaManifest = QMap<QString, QList<PanoramaItem>>;

// Nothing when a required key is missing or a key has the wrong type; unknown keys are
// ignored.
std::optional<PanoramaItem> panoramaItemFromJson(const QJsonObject &object);
QJsonObject toJson(const PanoramaItem &item);

// The manifest of a JSON text; nothing unless the whole text decodes.
std::optional<PanoramaManifest> panoramaManifestFromJson(const QByteArray &bytes);

} // namespace tsn
