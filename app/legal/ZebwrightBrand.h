#pragma once
#include <QImage>
#include <QString>

namespace tsn {
class LegalBundle;

// The publisher's wordmark: the vector image "zebwrightWordmark" (an SVG) in the legal
// pages' own bundle, never the host application's. GUI thread only.
class ZebwrightBrand {
public:
    ZebwrightBrand() = delete;

    // The image file in `bundle`; empty when the bundle was not found.
    static QString wordmarkFile(const LegalBundle &bundle);
    static QString wordmarkFile();
    // The wordmark at its natural size (its own width and height in points), drawn for
    // `devicePixelRatio`; a null image when the file is missing or does not read.
    static QImage wordmark(qreal devicePixelRatio = 1);
    static QImage wordmark(const LegalBundle &bundle, qreal devicePixelRatio = 1);
};

} // namespace tsn
