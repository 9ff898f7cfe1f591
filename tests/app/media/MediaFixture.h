#pragma once
// A fastlane folder in a temporary directory with library images written by QImage at
// the sizes the tests ask for.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace tsn::test {

enum class Pixels { Opaque, OpaqueRgba, TransparentBlock, OnePixelHole, Jpeg };

// Writes an image of `size` at `path` (folders made): a gradient so that it looks like
// something, in the pixel form asked for.
inline bool writeImage(const QString &path, QSize size, Pixels pixels = Pixels::Opaque, QColor colour = QColor(70, 110, 200))
{
    QDir().mkpath(QFileInfo(path).path());
    const bool alpha = pixels == Pixels::OpaqueRgba || pixels == Pixels::TransparentBlock || pixels == Pixels::OnePixelHole;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(colour);
    if (pixels == Pixels::TransparentBlock) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRect(QPoint(0, 0), size / 4), Qt::transparent);
    } else if (pixels == Pixels::OnePixelHole) {
        image.setPixel(size.width() / 2, size.height() / 2, qRgba(0, 0, 0, 0));
    }
    return image.save(path, pixels == Pixels::Jpeg ? "JPEG" : "PNG");
}

// Sets the file's modification time `secondsAgo` seconds into the past.
inline bool age(const QString &path, int secondsAgo)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

inline bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Copies the folder tree at `from` into `to`, replacing files of the same name.
inline bool copyTree(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (!entry.isDir())
            QFile::remove(target);
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// iPhone 6.9" portrait, the iPad 13" and the Apple Watch sizes of the store.
inline const QSize iphone(1290, 2796);
inline const QSize ipad(2064, 2752);
inline const QSize watch(416, 496);

} // namespace tsn::test
