#include "app/kit/ImageDecoding.h"

#include <QImageReader>

namespace tsn::ImageDecoding {

QImage fitted(QImageReader &reader, QSize pixels)
{
    reader.setAutoTransform(true);
    const auto exceeds = [pixels](QSize size) { return size.width() > pixels.width() || size.height() > pixels.height(); };
    const auto fittedSize = [pixels](QSize size) { return size.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)); };
    const QSize full = reader.size();
    const QImage::Format stored = reader.imageFormat();
    const bool paletted = stored == QImage::Format_Mono || stored == QImage::Format_MonoLSB
        || stored == QImage::Format_Indexed8;
    if (!paletted && full.isValid() && exceeds(full))
        reader.setScaledSize(fittedSize(full));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Measured again: the image may have been turned upright.
    if (exceeds(image.size()))
        image = image.scaled(fittedSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace tsn::ImageDecoding
