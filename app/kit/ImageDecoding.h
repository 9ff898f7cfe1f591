#pragma once
#include <QImage>
#include <QSize>

class QImageReader;

namespace tsn {

// The one way the screens decode an image file at the size they show it.
namespace ImageDecoding {

// The image `reader` holds, turned upright and fitted into `pixels` (aspect kept, never
// enlarged), in the form the painter draws fastest: premultiplied ARGB with an alpha
// channel, RGB without. Most images are scaled while decoding, which averages the pixels
// each one covers and never holds the whole image; a 1-bit or palette image would come out
// of that as noise, so it is decoded whole, converted and then scaled. Null when it does
// not decode. Any thread.
QImage fitted(QImageReader &reader, QSize pixels);

} // namespace ImageDecoding
} // namespace tsn
