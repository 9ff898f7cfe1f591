/*
 * Works out pixel size, transparency and device of image files, and from that the matrix of images
 * per language and device. Sizes come from readImageHeader() where it can give them and from
 * QImageReader otherwise; pictures are decoded only to look for transparency. classifyImages() and
 * computeMatrix() spread the work over the given pool and block the caller until the results are
 * there. Each task fills a result of its own, so the tasks share only what they read.
 */
#include "app/media/LibraryScan.h"

#include "app/kit/ImageDecoding.h"
#include "core/ImageHeader.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSets.h"
#include "core/support/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <unistd.h>

namespace tsn::LibraryScan {

namespace {

constexpr int thumbnailSide = 64;

// QImageReader reports an unknown size as an invalid QSize of -1 by -1, which ends here as no
// value, like a zero side.
std::optional<QSize> validSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

ScreenshotDevice deviceOf(const QString &name, const std::optional<QSize> &size)
{
    if (!size)
        return classifyScreenshotDevice(name, std::nullopt, std::nullopt);
    return classifyScreenshotDevice(name, size->width(), size->height());
}

// The size QImageReader reads from the header of a format other than PNG and JPEG.
std::optional<QSize> readerSize(const QString &path)
{
    const std::unique_ptr<QFile> file = openImageFile(path);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    return validSize(reader.size());
}

} // namespace

std::unique_ptr<QFile> openImageFile(const QString &path)
{
    std::optional<ReadableFile> readable = ReadableFile::open(path, FileKind::Image);
    if (!readable)
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // From here the descriptor belongs to this function: QFile closes it once open() has
    // succeeded, and on failure it is closed by hand. Opening by descriptor reads the very file
    // that ReadableFile opened.
    const int handle = readable->release();
    if (!file->open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return nullptr;
    }
    return file;
}

std::optional<QSize> pixelSize(const QString &path)
{
    if (const std::optional<ImageHeader> header = readImageHeader(path))
        return header->size;
    return readerSize(path);
}

bool hasTransparency(QImageReader &reader)
{
    const QImage thumbnail = ImageDecoding::fitted(reader, QSize(thumbnailSide, thumbnailSide));
    // A picture that cannot be decoded counts as opaque.
    if (thumbnail.isNull() || !thumbnail.hasAlphaChannel())
        return false;
    // An alpha channel alone is not enough: a PNG with alpha whose sampled pixels are all 255
    // counts as opaque, and the first pixel below 255 settles it. The QRgb cast relies on fitted()
    // returning 32-bit pixels.
    for (int y = 0; y < thumbnail.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(thumbnail.constScanLine(y));
        for (int x = 0; x < thumbnail.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

std::optional<SizeAndAlpha> pixelSizeAndAlpha(const QString &path)
{
    if (const std::optional<ImageHeader> header = readImageHeader(path)) {
        // No decoding when the header rules out alpha.
        if (!header->mayHaveAlpha)
            return SizeAndAlpha{header->size, false};
        const std::unique_ptr<QFile> file = openImageFile(path);
        // The header already gave the size, so a file that fails to open now keeps it and counts
        // as opaque.
        if (!file)
            return SizeAndAlpha{header->size, false};
        QImageReader reader(file.get());
        return SizeAndAlpha{header->size, hasTransparency(reader)};
    }
    const std::unique_ptr<QFile> file = openImageFile(path);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    // Asked before the transparency test, which decodes through the same reader and is skipped
    // when the size is unknown.
    const std::optional<QSize> size = validSize(reader.size());
    if (!size)
        return std::nullopt;
    return SizeAndAlpha{*size, hasTransparency(reader)};
}

ClassifiedImage classifyImage(const QString &path)
{
    const std::optional<SizeAndAlpha> probe = pixelSizeAndAlpha(path);
    ClassifiedImage record;
    record.url = path;
    if (probe) {
        record.format.dimensions = ScreenshotSets::sizeText(probe->size);
        record.format.slot = AppleScreenshotSpec::slot(probe->size.width(), probe->size.height());
        record.format.hasAlpha = probe->hasAlpha;
        record.device = deviceOf(QFileInfo(path).fileName(), probe->size);
    } else {
        // An unreadable file still gets a record, with the device judged by its name alone, so the
        // caller finds one entry per path.
        record.format.dimensions = ScreenshotSets::sizeText(std::nullopt);
        record.device = deviceOf(QFileInfo(path).fileName(), std::nullopt);
    }
    return record;
}

QList<ClassifiedImage> classifyImages(const QStringList &paths, QThreadPool *pool)
{
    // Results keep the order of `paths`.
    return QtConcurrent::blockingMapped<QList<ClassifiedImage>>(pool, paths, classifyImage);
}

namespace {

// One language's row of the matrix: its folder listed once, each image's header read
// through the open folder. The upload list's order does not matter here, so nothing is
// sorted.
LocaleDeviceRow matrixRow(const QString &locale, const QString &fastlaneFolder, const QString &subfolder,
                          bool showOriginals, const ScreenshotSelection &selection)
{
    QSet<QString> superseded;
    const QList<ScreenshotLibrary::ScannedImage> images = ScreenshotLibrary::scanImages(
        fastlaneFolder, locale, subfolder, &superseded,
        showOriginals ? ScreenshotLibrary::Headers::All : ScreenshotLibrary::Headers::ExceptSuperseded);
    LocaleDeviceRow row{locale, {}, {}};
    QHash<QString, ScreenshotDevice> deviceByName;
    deviceByName.reserve(images.size());
    QHash<QString, QString> setByName;
    QStringList names;
    names.reserve(images.size());
    for (const ScreenshotLibrary::ScannedImage &image : images) {
        // Listed before the skip, because effectiveFilenames() takes the hidden originals too,
        // together with `superseded`.
        names.append(image.name);
        // A hidden original is neither counted nor selected: a selection naming it takes
        // its store variant instead.
        if (!showOriginals && superseded.contains(image.name))
            continue;
        const std::optional<QSize> size =
            image.header ? std::optional<QSize>(image.header->size)
                         : readerSize(fastlaneFolder + u'/' + subfolder + u'/' + locale + u'/' + image.name);
        const ScreenshotDevice device = deviceOf(image.name, size);
        deviceByName.insert(image.name, device);
        if (const std::optional<QString> set = ScreenshotSets::setOfSize(size))
            setByName.insert(image.name, *set);
        row.counts[device] += 1;
    }
    for (const QString &name : ScreenshotSelectionStore::effectiveFilenames(
             locale, selection, names, superseded, [&setByName](const QString &name) {
                 const auto set = setByName.constFind(name);
                 return set != setByName.cend() ? std::optional(*set) : std::nullopt;
             })) {
        // Names left out above have no device and are not counted. With 5 iPhone images of which 3
        // are effective, counts holds 5 and selected 3.
        const auto found = deviceByName.constFind(name);
        if (found != deviceByName.constEnd())
            row.selected[*found] += 1;
    }
    return row;
}

} // namespace

Matrix computeMatrix(const QStringList &locales, const QString &fastlaneFolder, const QString &subfolder,
                     bool showOriginals, const ScreenshotSelection &selection, QThreadPool *pool)
{
    Matrix matrix;
    // The lambda captures by reference, which holds because blockingMapped() returns only after
    // the last row is done.
    matrix.rows = QtConcurrent::blockingMapped<QList<LocaleDeviceRow>>(
        pool, locales, [&](const QString &locale) {
            return matrixRow(locale, fastlaneFolder, subfolder, showOriginals, selection);
        });
    QSet<ScreenshotDevice> seen;
    for (const LocaleDeviceRow &row : std::as_const(matrix.rows)) {
        for (auto it = row.counts.cbegin(); it != row.counts.cend(); ++it)
            seen.insert(it.key());
    }
    // Columns follow the order of allCases(), not that in which the rows list their devices; a
    // device enters `seen` only through a count of at least 1.
    for (ScreenshotDevice device : allCases<ScreenshotDevice>()) {
        if (seen.contains(device))
            matrix.devices.append(device);
    }
    return matrix;
}

std::optional<QString> currentLanguageCode()
{
    // The C locale and the wildcard have no language to name; German gives "de".
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return std::nullopt;
    const QString code = QLocale::languageToCode(language);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

} // namespace tsn::LibraryScan
