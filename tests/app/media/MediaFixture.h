#pragma once
// A fastlane folder in a temporary directory with library images written by QImage at
// the sizes the tests ask for.
#include "app/model/DemoEnvironment.h"
#include "core/XcodeProject.h"
#include "tests/support/FastPng.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace tsn::test {

// Palette: stored with a colour table; PaletteTransparentBlock: the same, one of its
// colours transparent and covering the top-left block.
enum class Pixels { Opaque, OpaqueRgba, TransparentBlock, OnePixelHole, Jpeg, Palette, PaletteTransparentBlock };

// Writes an image of `size` at `path` (folders made): a gradient so that it looks like
// something, in the pixel form asked for.
inline bool writeImage(const QString &path, QSize size, Pixels pixels = Pixels::Opaque, QColor colour = QColor(70, 110, 200))
{
    QDir().mkpath(QFileInfo(path).path());
    const bool alpha = pixels == Pixels::OpaqueRgba || pixels == Pixels::TransparentBlock || pixels == Pixels::OnePixelHole
        || pixels == Pixels::PaletteTransparentBlock;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(colour);
    if (pixels == Pixels::TransparentBlock || pixels == Pixels::PaletteTransparentBlock) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRect(QPoint(0, 0), size / 4), Qt::transparent);
    } else if (pixels == Pixels::OnePixelHole) {
        image.setPixel(size.width() / 2, size.height() / 2, qRgba(0, 0, 0, 0));
    }
    // Writing the flat images at the default level took most of the media tests' time.
    if (pixels == Pixels::Jpeg)
        return image.save(path, "JPEG");
    if (pixels == Pixels::Palette || pixels == Pixels::PaletteTransparentBlock)
        image = image.convertToFormat(QImage::Format_Indexed8);
    return image.save(path, "PNG", fastPngQuality);
}

// Sets the file's modification time `secondsAgo` seconds into the past.
inline bool age(const QString &path, int secondsAgo)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// Presses the button of the open question that reads `text`.
inline bool press(QMessageBox *box, const QString &text)
{
    if (!box)
        return false;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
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

// A project whose fastlane folder is <folder>/fastlane; its id is the folder unless given.
inline XcodeProject projectIn(const QString &folder, const QString &id = {})
{
    XcodeProject project;
    project.id = id.isEmpty() ? folder : id;
    project.name = QStringLiteral("Glint Dash");
    project.url = folder;
    project.fastlaneDirectory = folder + QStringLiteral("/fastlane");
    return project;
}

// iPhone 6.9" portrait, the iPad 13" and the Apple Watch sizes of the store.
inline const QSize iphone(1290, 2796);
inline const QSize ipad(2064, 2752);
inline const QSize watch(416, 496);

// The demo's first app written into `root`, its de-DE library replaced by `images` (file
// name → pixel size); the other languages keep the demo's shots.
inline XcodeProject demoProjectWith(const QString &root, const QList<std::pair<QString, QSize>> &images)
{
    const DemoEnvironment::Spec &spec = DemoEnvironment::specs().first();
    DemoEnvironment::writeWorkspace(spec, root);
    XcodeProject project;
    project.id = root + QLatin1Char('/') + spec.name;
    project.name = spec.name;
    project.url = project.id;
    project.bundleIdentifier = spec.bundle;
    project.hasFastlane = true;
    project.fastlaneDirectory = project.url + QStringLiteral("/fastlane");
    const QString german = *project.fastlaneDirectory + QStringLiteral("/screenshots/de-DE/");
    QDir(german).removeRecursively();
    for (const auto &[name, size] : images) {
        if (!writeImage(german + name, size))
            qFatal("cannot write %s", qPrintable(name));
    }
    return project;
}

// "01.png" … with two digits, `count` of them from `first`, each of `size`.
inline QList<std::pair<QString, QSize>> numberedImages(int count, QSize size, const QString &prefix = {}, int first = 1)
{
    QList<std::pair<QString, QSize>> images;
    for (int i = first; i < first + count; ++i)
        images.append({prefix + QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')), size});
    return images;
}

} // namespace tsn::test
