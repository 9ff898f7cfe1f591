#include "app/kit/ImageDecoding.h"

#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <optional>
#include <vector>

namespace tsn::ImageDecoding {

namespace {

// What the first bytes of a PNG file say: its signature, then the IHDR chunk.
struct PngHeader {
    QSize size;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
};

constexpr int pngHeaderBytes = 33; // signature 8, chunk length 4, "IHDR" 4, fields 13, CRC 4

// The header of the PNG `device` holds from where it stands, read without consuming it;
// nothing for anything else.
std::optional<PngHeader> peekPngHeader(QIODevice *device)
{
    if (!device || !device->isReadable())
        return std::nullopt;
    const QByteArray head = device->peek(pngHeaderBytes);
    if (head.size() < pngHeaderBytes || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const quint32 width = qFromBigEndian<quint32>(bytes + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes + 20);
    // libpng's own limit on either side; its row buffer below is 8 bytes a pixel wide.
    constexpr quint32 largestSide = PNG_USER_WIDTH_MAX;
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return std::nullopt;
    return PngHeader{QSize(int(width), int(height)), bytes[24], bytes[25], bytes[28] != 0};
}

// Whether Qt's PNG reader scales this kind of PNG while it decodes: 8 bits per channel in
// colour or grey with alpha, its rows in order. Any other (16 bits, grey, a palette) it
// decodes whole and scales afterwards, which takes longer than the whole decode alone.
bool qtScalesWhileDecoding(const PngHeader &header)
{
    return header.bitDepth == 8 && !header.interlaced
        && (header.colourType == PNG_COLOR_TYPE_RGB || header.colourType == PNG_COLOR_TYPE_RGB_ALPHA
            || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA);
}

void readFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    qint64 done = 0;
    while (done < qint64(length)) {
        const qint64 got = device->read(reinterpret_cast<char *>(data) + done, qint64(length) - done);
        if (got <= 0)
            png_error(png, "truncated");
        done += got;
    }
}

[[noreturn]] void failRead(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// The PNG `device` holds, of `header`, fitted into `out` while it is read row by row: each
// pixel of the result averages the block of pixels it covers (the alpha-weighted colours
// and the alpha, at 16 bits, rounded down), so the whole image never lies in memory and
// a single transparent pixel still leaves its block below full alpha. Null when the file
// does not decode. Its rows must come in order (not interlaced).
QImage readPngFitted(QIODevice *device, const PngHeader &header, QSize out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRead, ignoreWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    const int width = header.size.width();
    const int height = header.size.height();
    // All that outlives a failed read is made before the jump back to here.
    std::vector<png_byte> row(size_t(width) * 8, 0); // 16-bit red, green, blue, alpha
    std::vector<int> column(size_t(width), 0); // the result's column of each column
    std::vector<quint64> columnWidth(size_t(out.width()), 0);
    std::vector<quint64> sums(size_t(out.width()) * 4, 0); // alpha-weighted red, green, blue; alpha
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    for (int x = 0; x < width; ++x) {
        column[size_t(x)] = int(quint64(x) * quint64(out.width()) / quint64(width));
        ++columnWidth[size_t(column[size_t(x)])];
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, device, readFromDevice);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != quint32(width) || png_get_image_height(png, info) != quint32(height)
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "changed");
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Every kind as 16-bit RGBA: palettes and low bit depths expanded, grey turned to
    // colour, full alpha added where the file has none.
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha)
        png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row.size())
        png_error(png, "layout");

    int outRow = 0;
    quint64 rowsInBlock = 0;
    const auto emitRow = [&] {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(outRow));
        for (int x = 0; x < out.width(); ++x) {
            const quint64 count = columnWidth[size_t(x)] * rowsInBlock;
            const quint64 *sum = &sums[size_t(x) * 4];
            // Rounded down to 8 bits: an alpha below 65535 anywhere in the block stays below 255.
            const auto colour = [&](quint64 weighted) { return int(weighted / (count * 65535 * 257)); };
            line[x] = qRgba(colour(sum[0]), colour(sum[1]), colour(sum[2]), int(sum[3] / count / 257));
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsInBlock = 0;
    };
    for (int y = 0; y < height; ++y) {
        const int target = int(quint64(y) * quint64(out.height()) / quint64(height));
        if (target != outRow) {
            emitRow();
            outRow = target;
        }
        png_read_row(png, row.data(), nullptr);
        const png_byte *pixel = row.data();
        for (int x = 0; x < width; ++x, pixel += 8) {
            const quint64 a = quint64(pixel[6]) << 8 | pixel[7];
            quint64 *sum = &sums[size_t(column[size_t(x)]) * 4];
            sum[0] += (quint64(pixel[0]) << 8 | pixel[1]) * a;
            sum[1] += (quint64(pixel[2]) << 8 | pixel[3]) * a;
            sum[2] += (quint64(pixel[4]) << 8 | pixel[5]) * a;
            sum[3] += a;
        }
        ++rowsInBlock;
    }
    emitRow();
    png_destroy_read_struct(&png, &info, nullptr);
    if (!alpha)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace

QImage fitted(QImageReader &reader, QSize pixels)
{
    reader.setAutoTransform(true);
    const auto exceeds = [pixels](QSize size) { return size.width() > pixels.width() || size.height() > pixels.height(); };
    const auto fittedSize = [pixels](QSize size) { return size.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)); };
    if (const std::optional<PngHeader> png = peekPngHeader(reader.device());
        png && exceeds(png->size) && !qtScalesWhileDecoding(*png) && !png->interlaced)
        return readPngFitted(reader.device(), *png, fittedSize(png->size));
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
