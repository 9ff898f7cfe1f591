/*
 * Finds the wordmark's SVG file in a legal bundle and rasterises it for a given pixel density. The
 * overloads without a bundle forward to the same code with LegalBundle::shared().
 */
#include "app/legal/ZebwrightBrand.h"

#include "app/legal/LegalBundle.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

namespace tsn {

namespace {
const QString wordmarkName = QStringLiteral("zebwrightWordmark.svg");
} // namespace

QString ZebwrightBrand::wordmarkFile(const LegalBundle &bundle)
{
    return bundle.isFound() ? QDir(bundle.path()).filePath(wordmarkName) : QString();
}

QString ZebwrightBrand::wordmarkFile() { return wordmarkFile(LegalBundle::shared()); }

QImage ZebwrightBrand::wordmark(qreal devicePixelRatio) { return wordmark(LegalBundle::shared(), devicePixelRatio); }

QImage ZebwrightBrand::wordmark(const LegalBundle &bundle, qreal devicePixelRatio)
{
    const QString file = wordmarkFile(bundle);
    if (file.isEmpty())
        return {};
    QSvgRenderer renderer(file);
    const QSize size = renderer.defaultSize();
    // Covers a file that is absent or does not parse, and an SVG without a usable size.
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // The pixel size grows with the ratio while the size in points stays: 100 x 40 at ratio 2
    // becomes 200 x 80 pixels. The ratio is set before the painter is opened, so that the
    // rectangle passed to render() below is in points.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels, which would show through wherever the SVG draws
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace tsn
