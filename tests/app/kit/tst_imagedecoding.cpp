// Decoding an image at the size it is shown: every kind of PNG, 16 bits per channel
// included, is read small without the whole image in memory (an allocation limit below
// the whole image's size would refuse a whole decode), with its transparency kept; an
// interlaced PNG, which cannot be read that way, is decoded whole and still fitted.
#include "app/kit/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <png.h>

#include <csetjmp>

using namespace tsn;

namespace {

constexpr QSize thumbnail(64, 64);

// `image` as a PNG, in the bit depth and colour type its format gives.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An interlaced 16-bit RGBA PNG of `size`, opaque green with a transparent top-left block;
// Qt writes no interlaced PNG.
QByteArray interlacedPng(QSize size)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(size.width()) * 8);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(writer))->append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const bool hole = x < size.width() / 4 && y < size.height() / 4;
                png_byte *pixel = &row[size_t(x) * 8];
                const quint16 samples[4] = {0, 0xffff, 0, quint16(hole ? 0 : 0xffff)};
                for (int i = 0; i < 4; ++i) {
                    pixel[2 * i] = png_byte(samples[i] >> 8);
                    pixel[2 * i + 1] = png_byte(samples[i] & 0xff);
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

QImage fitted(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return ImageDecoding::fitted(reader, thumbnail);
}

int lowestAlpha(const QImage &image)
{
    int lowest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lowest = std::min(lowest, qAlpha(image.pixel(x, y)));
    return lowest;
}

// A picture of `format` and `size`: opaque green, with a transparent block at the top left,
// or a single pixel in the middle just short of opaque, when asked.
enum class Holes { None, Block, OnePixel };

QImage picture(QImage::Format format, QSize size, Holes holes)
{
    QImage image(size, QImage::Format_RGBA64);
    image.fill(QColor(0, 200, 0));
    if (holes == Holes::Block) {
        for (int y = 0; y < size.height() / 4; ++y)
            for (int x = 0; x < size.width() / 4; ++x)
                image.setPixelColor(x, y, Qt::transparent);
    }
    if (holes == Holes::OnePixel)
        image.setPixelColor(size.width() / 2, size.height() / 2, QColor(0, 200, 0, 254));
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
        return image.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
    return image.convertToFormat(format);
}

} // namespace

Q_DECLARE_METATYPE(Holes)

class ImageDecodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPngIsReadSmall_data();
    void everyPngIsReadSmall();
    void interlacedPngIsDecodedWhole();
    void damagedPngGivesNothing();
};

void ImageDecodingTest::everyPngIsReadSmall_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Holes>("holes");
    QTest::addColumn<bool>("alpha");      // the result has an alpha channel
    QTest::addColumn<bool>("transparent"); // some pixel of the result is below full alpha
    const QSize iphone(1290, 2796);
    QTest::newRow("16-bit RGBA, transparent block") << QImage::Format_RGBA64 << iphone << Holes::Block << true << true;
    QTest::newRow("16-bit RGBA, one pixel just below opaque")
        << QImage::Format_RGBA64 << iphone << Holes::OnePixel << true << true;
    QTest::newRow("16-bit RGBA, opaque") << QImage::Format_RGBA64 << iphone << Holes::None << true << false;
    QTest::newRow("16-bit RGB") << QImage::Format_RGBX64 << iphone << Holes::None << false << false;
    QTest::newRow("16-bit grey") << QImage::Format_Grayscale16 << iphone << Holes::None << false << false;
    QTest::newRow("8-bit grey") << QImage::Format_Grayscale8 << iphone << Holes::None << false << false;
    QTest::newRow("palette with a transparent colour")
        << QImage::Format_Indexed8 << iphone << Holes::Block << true << true;
    QTest::newRow("1 bit") << QImage::Format_Mono << QSize(4000, 3000) << Holes::None << false << false;
    QTest::newRow("8-bit RGBA, read small by Qt") << QImage::Format_ARGB32 << iphone << Holes::Block << true << true;
}

// Each kind of PNG comes out at the thumbnail's size with its transparency, while an
// allocation limit of 1 MB refuses any whole decode of these images (a 16-bit iPhone
// screenshot is 28 MB decoded): the small path was taken, not a whole decode scaled down.
void ImageDecodingTest::everyPngIsReadSmall()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    QFETCH(Holes, holes);
    QFETCH(bool, alpha);
    QFETCH(bool, transparent);
    const QImage source = picture(format, size, holes);
    QCOMPARE(source.format(), format);
    QVERIFY(source.sizeInBytes() > 1024 * 1024);
    const QByteArray bytes = png(source);

    const int limit = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    QImageReader::setAllocationLimit(1);
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exceeds the current allocation limit")));
    QVERIFY(QImageReader(&whole).read().isNull()); // the limit holds for a whole decode

    const QImage image = fitted(bytes);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size.scaled(thumbnail, Qt::KeepAspectRatio));
    QCOMPARE(image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QCOMPARE(lowestAlpha(image) < 255, transparent);
    // The colour survives the averaging: green where the picture is opaque.
    const QColor corner = image.pixelColor(image.width() - 1, image.height() - 1);
    if (format == QImage::Format_Grayscale16 || format == QImage::Format_Grayscale8 || format == QImage::Format_Mono) {
        QCOMPARE(corner.red(), corner.green());
    } else {
        QVERIFY2(corner.green() > 150 && corner.red() < 40 && corner.blue() < 40, qPrintable(corner.name()));
        QCOMPARE(corner.alpha(), 255);
    }
    if (holes == Holes::Block)
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

// Adam7 rows come in seven passes, so such a file is decoded whole: fitted all the same.
void ImageDecodingTest::interlacedPngIsDecodedWhole()
{
    const QSize size(300, 600);
    const QByteArray bytes = interlacedPng(size);
    QVERIFY(!bytes.isEmpty());
    const QImage image = fitted(bytes);
    QCOMPARE(image.size(), size.scaled(thumbnail, Qt::KeepAspectRatio));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0, 255, 0));
}

// A 16-bit file cut short or with a damaged row decodes to nothing, and nothing crashes.
void ImageDecodingTest::damagedPngGivesNothing()
{
    const QByteArray bytes = png(picture(QImage::Format_RGBA64, QSize(800, 1200), Holes::Block));
    QVERIFY(fitted(bytes.left(bytes.size() / 2)).isNull());
    QByteArray damaged = bytes;
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        damaged[i] = char(~damaged.at(i));
    QVERIFY(fitted(damaged).isNull());
    QVERIFY(fitted(bytes.left(40)).isNull());
}

QTEST_MAIN(ImageDecodingTest)
#include "tst_imagedecoding.moc"
