#pragma once
// A flat screenshot stored as a 1-bit or palette PNG, which a decode that scales while it
// reads turns into black-and-white noise: the image and the check that it shows whole.
#include "tests/support/Gallery.h"

#include <QImage>
#include <QImageReader>
#include <QTest>

namespace tsn::test {

inline const QList<QRgb> paletteColours{qRgb(40, 150, 90), qRgb(230, 120, 30)};

// The rows of a test over the stored forms: columns "format" and "colours".
inline void addPaletteRows()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("colours");
    QTest::newRow("1-bit, one colour") << QImage::Format_Mono << 1;
    QTest::newRow("1-bit, two colours") << QImage::Format_Mono << 2;
    QTest::newRow("8-bit palette") << QImage::Format_Indexed8 << 2;
}

// Writes an image of `size` at `path`, stored in `format` with its palette: the top half
// in the first colour, the bottom half in the second when there are two.
inline bool writePaletteImage(const QString &path, QSize size, QImage::Format format, int colours)
{
    QImage flat(size, format);
    flat.setColorTable(paletteColours.mid(0, std::max(colours, 2)));
    flat.fill(0);
    if (colours == 2) {
        for (int y = flat.height() / 2; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x)
                flat.setPixel(x, y, 1);
        }
    }
    return flat.save(path) && QImageReader(path).imageFormat() == format; // stored with its palette
}

// The first pixel of `shown`, the image scaled down, that is not the colour of its half
// ("x,y"); empty when it shows the halves. The rows at the seam blend and are skipped.
inline QString paletteNoise(const QImage &shown, int colours)
{
    const int half = shown.height() / 2;
    for (int y = 0; y < shown.height(); ++y) {
        if (std::abs(y - half) <= 2)
            continue;
        const QColor expected = QColor::fromRgb(paletteColours.at(colours == 2 && y > half ? 1 : 0));
        for (int x = 0; x < shown.width(); ++x) {
            if (!isNear(pixelAt(shown, QPoint(x, y)), expected, 3))
                return QStringLiteral("%1,%2").arg(x).arg(y);
        }
    }
    return {};
}

} // namespace tsn::test
