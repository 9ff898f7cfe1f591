#include "core/ImageHeader.h"

#include "core/support/Files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace tsn {

namespace {

quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 bigEndian16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// Reads a file through one window of a few kilobytes, so that probing a header costs
// a read or two however the header is laid out. Validation probes every image of a
// library, so this matters. The first read can be shorter when the caller knows the
// header it wants lies near the start.
// Only a regular file is opened: a FIFO named like an image would block the probe for
// ever, a link to a device would feed it endless bytes.
class HeaderReader {
public:
    explicit HeaderReader(std::optional<ReadableFile> file, int firstRead = windowSize)
        : m_file(std::move(file)), m_firstRead(std::min(firstRead, windowSize))
    {
    }
    HeaderReader(const HeaderReader &) = delete;
    HeaderReader &operator=(const HeaderReader &) = delete;

    bool isOpen() const { return m_file.has_value(); }

    // Copies `count` bytes at `offset`; false when the file ends before them.
    bool read(qint64 offset, int count, uchar *out)
    {
        Q_ASSERT(count <= windowSize);
        if (offset < m_start || offset + count > m_start + m_filled) {
            const int wanted = m_start == 0 && m_filled == 0 ? m_firstRead : windowSize;
            const ssize_t got = ::pread(m_file->handle(), m_window, size_t(wanted), off_t(offset));
            m_start = offset;
            m_filled = got > 0 ? int(got) : 0;
            if (count > m_filled)
                return false;
        }
        std::memcpy(out, m_window + (offset - m_start), size_t(count));
        return true;
    }

    static constexpr int windowSize = 4096;

private:
    std::optional<ReadableFile> m_file;
    int m_firstRead;
    qint64 m_start = 0;
    int m_filled = 0;
    uchar m_window[windowSize];
};

std::optional<QSize> sizeOf(quint32 width, quint32 height)
{
    constexpr auto max = quint32(std::numeric_limits<int>::max());
    if (width > max || height > max)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// PNG: the size and the colour type are in the IHDR chunk. Images optimised for iOS carry
// a "CgBI" chunk before it, so a few leading chunks are skipped. A "tRNS" chunk, which
// makes a colour transparent, may follow anywhere before the image data.
std::optional<ImageHeader> pngHeader(HeaderReader &file, HeaderDepth depth)
{
    qint64 offset = 8;
    std::optional<ImageHeader> header;
    // Ancillary chunks (text, colour profiles) before the data are few in practice; past
    // this many the image is taken as possibly transparent rather than read further.
    constexpr int chunkLimit = 64;
    for (int chunk = 0; chunk < chunkLimit; ++chunk) {
        uchar bytes[17];
        if (!file.read(offset, 8, bytes))
            return header; // cut short after the header: what it said stands
        const quint32 length = bigEndian32(bytes);
        const char *type = reinterpret_cast<const char *>(bytes + 4);
        if (!header) {
            if (std::memcmp(type, "IHDR", 4) == 0) {
                if (length < 13 || !file.read(offset + 8, 13, bytes + 4))
                    return std::nullopt;
                const std::optional<QSize> size = sizeOf(bigEndian32(bytes + 4), bigEndian32(bytes + 8));
                if (!size)
                    return std::nullopt;
                const uchar colourType = bytes[13];
                // 4: grey with alpha, 6: colour with alpha.
                header = ImageHeader{ImageHeader::Format::Png, *size, colourType == 4 || colourType == 6};
                if (header->mayHaveAlpha)
                    return header;
                if (depth == HeaderDepth::Size) {
                    header->mayHaveAlpha = true; // not looked into
                    return header;
                }
            } else if (chunk >= 4) {
                return std::nullopt;
            }
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            header->mayHaveAlpha = true;
            return header;
        } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            return header;
        }
        offset += 12 + qint64(length); // length, type, data, CRC
    }
    if (header)
        header->mayHaveAlpha = true;
    return header;
}

bool isStartOfFrame(uchar marker)
{
    // SOF0–SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: walk the marker segments up to the first start-of-frame, which holds the size.
std::optional<QSize> jpegSize(HeaderReader &file)
{
    qint64 offset = 2;
    for (;;) {
        uchar byte = 0;
        if (!file.read(offset, 1, &byte) || byte != 0xFF)
            return std::nullopt;
        // Any number of fill bytes may precede a marker.
        do {
            if (!file.read(++offset, 1, &byte))
                return std::nullopt;
        } while (byte == 0xFF);
        const uchar marker = byte;
        ++offset;
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // end of image or scan data before any frame header
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        uchar segment[7];
        if (!file.read(offset, 2, segment))
            return std::nullopt;
        const quint16 length = bigEndian16(segment);
        if (length < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (length < 7 || !file.read(offset, 7, segment))
                return std::nullopt;
            const quint16 height = bigEndian16(segment + 3);
            const quint16 width = bigEndian16(segment + 5);
            if (width == 0 || height == 0)
                return std::nullopt; // height given later by a DNL segment: not supported
            return QSize(width, height);
        }
        offset += length;
    }
}

// The header of the file `file` holds open, by its leading bytes.
std::optional<ImageHeader> readHeader(HeaderReader &file, HeaderDepth depth)
{
    if (!file.isOpen())
        return std::nullopt;
    uchar magic[8];
    if (file.read(0, 8, magic) && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngHeader(file, depth);
    if (file.read(0, 3, magic) && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        const std::optional<QSize> size = jpegSize(file);
        if (!size)
            return std::nullopt;
        return ImageHeader{ImageHeader::Format::Jpeg, *size, false};
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageHeader> readImageHeader(const QString &path)
{
    HeaderReader file(ReadableFile::open(path, FileKind::Image));
    return readHeader(file, HeaderDepth::SizeAndAlpha);
}

std::optional<ImageHeader> readImageHeaderAt(int folderHandle, const char *name, bool listedAsFile,
                                             HeaderDepth depth)
{
    // A PNG's size is in its first few dozen bytes, a JPEG's frame header mostly within
    // the first few hundred: copying less of the file makes a scan over every image of
    // a library measurably cheaper.
    constexpr int sizeRead = 512;
    HeaderReader file(ReadableFile::openAt(folderHandle, name, FileKind::Image, nullptr, nullptr, listedAsFile),
                      depth == HeaderDepth::Size ? sizeRead : HeaderReader::windowSize);
    return readHeader(file, depth);
}

std::optional<QSize> pixelSize(const QString &path)
{
    const std::optional<ImageHeader> header = readImageHeader(path);
    if (!header)
        return std::nullopt;
    return header->size;
}

} // namespace tsn
