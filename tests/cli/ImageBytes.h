#pragma once
// Small image files for the tool's tests and benchmark: just the headers a size probe
// reads, with the checksums a real decoder would check. QtCore only.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace tsn::test {

namespace detail {
inline void appendBigEndian(QByteArray &bytes, quint32 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian(png, quint32(data.size()), 4);
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed), 4);
}
} // namespace detail

// The header of a PNG of the given size (signature, IHDR, IEND): all a size probe reads.
// With `appleChunk` a "CgBI" chunk comes first, as in PNGs optimised for iOS. The colour
// type is 8-bit RGBA unless given; `before` holds whole chunks placed after the header.
inline QByteArray pngBytes(quint32 width, quint32 height, bool appleChunk = false, quint8 colourType = 6,
                           const QByteArray &before = {})
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    if (appleChunk)
        detail::appendChunk(png, "CgBI", QByteArray("\x50\x00\x20\x02", 4));
    QByteArray header;
    detail::appendBigEndian(header, width, 4);
    detail::appendBigEndian(header, height, 4);
    header.append(char(8));
    header.append(char(colourType));
    header.append("\x00\x00\x00", 3); // no interlace
    detail::appendChunk(png, "IHDR", header);
    png.append(before);
    detail::appendChunk(png, "IEND", {});
    return png;
}

// One PNG chunk with its length and checksum.
inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    detail::appendChunk(chunk, type, data);
    return chunk;
}

// A PNG header that a decoding reader (QImageReader) can size too: such readers stop at the
// first image data chunk, and an end chunk before one is an error to them.
inline QByteArray pngBytesWithData(quint32 width, quint32 height)
{
    // An empty zlib stream is data enough; nothing decodes it.
    const QByteArray data("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return pngBytes(width, height, false, 6, pngChunk("IDAT", data));
}

// A JPEG header: SOI, a JFIF segment, a baseline frame header of the size, EOI.
inline QByteArray jpegBytes(quint16 width, quint16 height)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg.append(QByteArray("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18));
    jpeg.append(QByteArray("\xFF\xC0\x00\x11\x08", 5));
    detail::appendBigEndian(jpeg, height, 2);
    detail::appendBigEndian(jpeg, width, 2);
    jpeg.append(QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
    jpeg.append(QByteArray("\xFF\xD9", 2));
    return jpeg;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace tsn::test
