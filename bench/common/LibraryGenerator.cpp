/*
 * Fills a folder tree with encoded images and records their paths in the caller's struct. Image
 * size and kind follow from an image's index within its locale, so the locales get the same set of
 * files. Encoded bytes are kept for the length of one call, which leaves mostly file writing after
 * the first locale. The first failure ends the run and leaves on disk what was written so far.
 */
#include "bench/common/LibraryGenerator.h"

#include "core/AppStoreLocales.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace tsn::bench {

namespace {

enum class Kind { Rgb, Rgba, Jpeg };

QByteArray encode(QSize size, Kind kind)
{
    // The pixel format decides whether the PNG gets an alpha channel: RGB32 is saved without one,
    // ARGB32 with one, although the colours painted here are opaque.
    QImage image(size, kind == Kind::Rgba ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(60, 120, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 3), QColor(240, 200, 80));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind == Kind::Jpeg ? "JPEG" : "PNG");
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    *error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

} // namespace

bool generateLibrary(const QString &fastlaneDirectory, int perLocale, GeneratedLibrary *library, QString *error)
{
    const QList<QSize> sizes{QSize(1290, 2796), QSize(2064, 2752), QSize(416, 496)};
    const QList<Kind> kinds{Kind::Rgb, Kind::Rgba, Kind::Jpeg};
    // Declared outside the locale loop so that later locales reuse the bytes. Size 2 with kind 1
    // has key 7; keys run from 0 to 8.
    QHash<int, QByteArray> encoded; // size index * 3 + kind index
    library->fastlaneDirectory = fastlaneDirectory;
    library->locales = AppStoreLocales::all();
    library->files.clear();
    const QDateTime older = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString &locale : library->locales) {
        const QString folder = fastlaneDirectory + QStringLiteral("/screenshots/") + locale;
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("cannot create ") + folder;
            return false;
        }
        const auto bytesOf = [&](int sizeIndex, int kindIndex) {
            const int key = sizeIndex * 3 + kindIndex;
            if (!encoded.contains(key))
                encoded.insert(key, encode(sizes[sizeIndex], kinds[kindIndex]));
            return encoded.value(key);
        };
        for (int i = 0; i < perLocale; ++i) {
            // The size changes with each image and the kind after three: i = 5 gives size 2 and
            // kind 1, and the pattern repeats after nine.
            const int sizeIndex = i % int(sizes.size());
            const int kindIndex = (i / int(sizes.size())) % int(kinds.size());
            const QString stem = QStringLiteral("%1/shot-%2").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
            // A pair uses up two of the locale's images, hence the check for room and the extra
            // step of i: shot-08 and its variant stand for 8 and 9, and there is no shot-09.
            if (i % 10 == 8 && i + 1 < perLocale) {
                // An original and its newer store variant.
                const QString original = stem + QStringLiteral(".png");
                if (!write(original, bytesOf(sizeIndex, 0), error))
                    return false;
                // The time is set once the write above has closed the file, since a later write
                // would renew it. ReadWrite keeps the content, where WriteOnly would empty it.
                QFile file(original);
                if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(older, QFileDevice::FileModificationTime)) {
                    *error = QStringLiteral("cannot date ") + original;
                    return false;
                }
                const QString variant = stem + QStringLiteral("-store.png");
                if (!write(variant, bytesOf(sizeIndex, 1), error))
                    return false;
                library->files << original << variant;
                ++i;
                continue;
            }
            const QString path = stem + (kinds[kindIndex] == Kind::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
            if (!write(path, bytesOf(sizeIndex, kindIndex), error))
                return false;
            library->files.append(path);
        }
    }
    return true;
}

} // namespace tsn::bench
