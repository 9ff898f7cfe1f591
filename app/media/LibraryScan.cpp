#include "app/media/LibraryScan.h"

#include "core/ImageHeader.h"
#include "core/ScreenshotLibrary.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace tsn::LibraryScan {

namespace {

constexpr int thumbnailSide = 64;

std::optional<QSize> validSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

ScreenshotDevice deviceOf(const QString &path, const std::optional<QSize> &size)
{
    const QString name = QFileInfo(path).fileName();
    if (!size)
        return classifyScreenshotDevice(name, std::nullopt, std::nullopt);
    return classifyScreenshotDevice(name, size->width(), size->height());
}

} // namespace

std::optional<QSize> pixelSize(const QString &path)
{
    if (const std::optional<ImageHeader> header = readImageHeader(path))
        return header->size;
    QImageReader reader(path);
    return validSize(reader.size());
}

namespace {

// The thumbnail of at most `side` pixels on the long side, made by averaging the area of
// the image each of its pixels covers and rounding, as the system's thumbnails are.
// QImageReader's own scaling cuts the average off instead, so one transparent pixel among
// thousands would still leave a trace.
QImage areaThumbnail(const QImage &image, int side)
{
    const QSize full = image.size();
    if (std::max(full.width(), full.height()) <= side)
        return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QSize small = full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage thumbnail(small, QImage::Format_RGBA8888_Premultiplied);
    for (int ty = 0; ty < small.height(); ++ty) {
        const int y0 = int(qint64(ty) * full.height() / small.height());
        const int y1 = std::max(y0 + 1, int(qint64(ty + 1) * full.height() / small.height()));
        uchar *out = thumbnail.scanLine(ty);
        for (int tx = 0; tx < small.width(); ++tx) {
            const int x0 = int(qint64(tx) * full.width() / small.width());
            const int x1 = std::max(x0 + 1, int(qint64(tx + 1) * full.width() / small.width()));
            quint64 sums[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const uchar *line = source.constScanLine(y);
                for (int x = x0; x < x1; ++x) {
                    for (int c = 0; c < 4; ++c)
                        sums[c] += line[4 * x + c];
                }
            }
            const quint64 count = quint64(y1 - y0) * quint64(x1 - x0);
            for (int c = 0; c < 4; ++c)
                out[4 * tx + c] = uchar((sums[c] + count / 2) / count);
        }
    }
    return thumbnail;
}

} // namespace

bool hasTransparency(QImageReader &reader)
{
    const QImage image = reader.read();
    if (image.isNull() || !image.hasAlphaChannel())
        return false;
    const QImage thumbnail = areaThumbnail(image, thumbnailSide);
    for (int y = 0; y < thumbnail.height(); ++y) {
        const uchar *line = thumbnail.constScanLine(y);
        for (int x = 0; x < thumbnail.width(); ++x) {
            if (line[4 * x + 3] != 255)
                return true;
        }
    }
    return false;
}

std::optional<SizeAndAlpha> pixelSizeAndAlpha(const QString &path)
{
    if (const std::optional<ImageHeader> header = readImageHeader(path)) {
        if (!header->mayHaveAlpha)
            return SizeAndAlpha{header->size, false};
        QImageReader reader(path);
        return SizeAndAlpha{header->size, hasTransparency(reader)};
    }
    QImageReader reader(path);
    const std::optional<QSize> size = validSize(reader.size());
    if (!size)
        return std::nullopt;
    return SizeAndAlpha{*size, hasTransparency(reader)};
}

QString dimensionsText(const std::optional<QSize> &size)
{
    if (!size)
        return QStringLiteral("unbekannt");
    return QStringLiteral("%1 × %2").arg(size->width()).arg(size->height());
}

ClassifiedImage classifyImage(const QString &path)
{
    const std::optional<SizeAndAlpha> probe = pixelSizeAndAlpha(path);
    ClassifiedImage record;
    record.url = path;
    if (probe) {
        record.format.dimensions = dimensionsText(probe->size);
        record.format.slot = AppleScreenshotSpec::slot(probe->size.width(), probe->size.height());
        record.format.hasAlpha = probe->hasAlpha;
        record.device = deviceOf(path, probe->size);
    } else {
        record.format.dimensions = dimensionsText(std::nullopt);
        record.device = deviceOf(path, std::nullopt);
    }
    return record;
}

QList<ClassifiedImage> classifyImages(const QStringList &paths, QThreadPool *pool)
{
    return QtConcurrent::blockingMapped<QList<ClassifiedImage>>(pool, paths, classifyImage);
}

Matrix computeMatrix(const QStringList &locales, const QString &fastlaneFolder, const QString &subfolder,
                     bool showOriginals, const ScreenshotSelection &selection, QThreadPool *pool)
{
    // The listings per language, then the header reads of every image of every language as
    // one list, both spread over the pool.
    struct Listing {
        QStringList images;
        QSet<QString> superseded;
        QStringList effective;
    };
    const QList<Listing> listings = QtConcurrent::blockingMapped<QList<Listing>>(
        pool, locales, [&fastlaneFolder, &subfolder, &selection](const QString &locale) {
            Listing listing;
            listing.images = ScreenshotLibrary::imageURLs(fastlaneFolder, locale, subfolder);
            listing.superseded = ScreenshotLibrary::supersededOriginals(listing.images);
            listing.effective =
                ScreenshotSelectionStore::effectiveFilenames(locale, selection, listing.images, listing.superseded);
            return listing;
        });
    QStringList allImages;
    for (const Listing &listing : listings)
        allImages.append(listing.images);
    const QList<ScreenshotDevice> devices = QtConcurrent::blockingMapped<QList<ScreenshotDevice>>(
        pool, allImages, [](const QString &path) { return deviceOf(path, pixelSize(path)); });

    Matrix matrix;
    QSet<ScreenshotDevice> seen;
    qsizetype next = 0;
    for (qsizetype index = 0; index < locales.size(); ++index) {
        const Listing &listing = listings.at(index);
        LocaleDeviceRow row{locales.at(index), {}, {}};
        QHash<QString, ScreenshotDevice> deviceByName;
        for (const QString &path : listing.images) {
            const ScreenshotDevice device = devices.at(next++);
            const QString name = QFileInfo(path).fileName();
            deviceByName.insert(name, device);
            if (!showOriginals && listing.superseded.contains(name))
                continue;
            row.counts[device] += 1;
            seen.insert(device);
        }
        for (const QString &name : listing.effective) {
            const auto found = deviceByName.constFind(name);
            if (found != deviceByName.constEnd())
                row.selected[*found] += 1;
        }
        matrix.rows.append(row);
    }
    for (ScreenshotDevice device : allCases<ScreenshotDevice>()) {
        if (seen.contains(device))
            matrix.devices.append(device);
    }
    return matrix;
}

std::optional<QString> currentLanguageCode()
{
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return std::nullopt;
    const QString code = QLocale::languageToCode(language);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

} // namespace tsn::LibraryScan
