#pragma once
#include "app/media/MediaTypes.h"
#include "core/ScreenshotSelectionStore.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QFile;
class QImageReader;
class QThreadPool;

namespace tsn {

// The reading side of the media browser that opens image files: pixel sizes, the alpha
// test, the classification of one language's images and the completeness matrix of all
// languages. Every function may run on any thread; those taking a pool spread their files
// over it (the calling thread takes part, so a pool thread may call them) and keep the
// order of their input.
namespace LibraryScan {

// The image file at `path` opened for reading, or nothing when it is no regular file (a
// FIFO or device named like an image would block or never end a reader) or cannot be
// opened. Links are followed. For QImageReader, which would open any path as it is.
std::unique_ptr<QFile> openImageFile(const QString &path);

// The pixel size without decoding: from the PNG or JPEG header, from QImageReader's
// header reading for other formats. Nothing when it cannot be read.
std::optional<QSize> pixelSize(const QString &path);

struct SizeAndAlpha {
    QSize size;
    bool hasAlpha = false;
    bool operator==(const SizeAndAlpha &) const = default;
};
// The pixel size and whether any pixel is transparent. JPEGs and PNGs whose header rules
// out alpha are not decoded; the others go through hasTransparency().
std::optional<SizeAndAlpha> pixelSizeAndAlpha(const QString &path);

// The alpha test on an image opened by `reader`: decoded at most 64 pixels on the long
// side (ImageDecoding::fitted), then true when any pixel's alpha is below 255. Each small
// pixel averages the area it covers, rounded down, so one transparent pixel among
// thousands still leaves a trace while an opaque image stays at 255 throughout. An image
// without an alpha channel, and every failure, count as opaque.
bool hasTransparency(QImageReader &reader);

// Device, size check and alpha test of each image, in the order given.
ClassifiedImage classifyImage(const QString &path);
QList<ClassifiedImage> classifyImages(const QStringList &paths, QThreadPool *pool);

struct Matrix {
    QList<LocaleDeviceRow> rows;
    QList<ScreenshotDevice> devices; // devices with images in some language, in case order
    bool operator==(const Matrix &) const = default;
};
// One row per language of `locales`, in order (languages without a folder get an empty
// row). Superseded originals are counted only with `showOriginals`. No alpha test.
Matrix computeMatrix(const QStringList &locales, const QString &fastlaneFolder, const QString &subfolder,
                     bool showOriginals, const ScreenshotSelection &selection, QThreadPool *pool);

// The language of the user's locale ("de"), or nothing when it has none.
std::optional<QString> currentLanguageCode();

} // namespace LibraryScan
} // namespace tsn
