#pragma once
#include <QImage>
#include <QSize>

class QImageReader;

namespace tsn {

// The one way the screens decode an image file at the size they show it.
namespace ImageDecoding {

// The image `reader` holds, turned upright and fitted into `pixels` (aspect kept, never
// enlarged), in the form the painter draws fastest: premultiplied ARGB with an alpha
// channel, RGB without. Images are scaled while decoding, which averages the pixels each
// one covers and never holds the whole image: most by Qt's reader; a PNG it would decode
// whole first (16 bits per channel, grey, a palette) row by row here, whatever its bit
// depth. Two kinds cannot be read that way and are decoded whole, converted and then
// scaled: an interlaced PNG, whose rows come in seven passes, and a 1-bit or palette image
// of another format, which Qt's scaling would turn into noise. The reader's device must
// stand at the image's first byte. Null when it does not decode. Any thread.
QImage fitted(QImageReader &reader, QSize pixels);

} // namespace ImageDecoding
} // namespace tsn
