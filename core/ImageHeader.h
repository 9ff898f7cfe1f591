#pragma once
#include <QSize>
#include <QString>
#include <optional>

namespace tsn {

// What the header of a PNG or JPEG file says about its first image, read without
// decoding it. The file's extension does not matter, only its content.
struct ImageHeader {
    enum class Format { Png, Jpeg };
    Format format = Format::Png;
    QSize size;
    // A PNG whose colour type carries alpha or that has a transparency ("tRNS") chunk.
    // Only then can a pixel be transparent; JPEGs never are.
    bool mayHaveAlpha = false;

    bool operator==(const ImageHeader &) const = default;
};

// The header of `path`; nothing for an unreadable file, another format, a damaged
// header, and for anything but a regular file. Any thread.
std::optional<ImageHeader> readImageHeader(const QString &path);

// How much of a header is read. Whether a PNG may hold alpha can take walking its chunks
// up to the image data; its size is at the very start. Read for its size alone, a PNG
// whose colour type has no alpha counts as possibly transparent (mayHaveAlpha true).
enum class HeaderDepth { Size, SizeAndAlpha };

// The same for the entry `name` (native bytes) of the folder open as `folderHandle`;
// `listedAsFile` as for ReadableFile::openAt().
std::optional<ImageHeader> readImageHeaderAt(int folderHandle, const char *name, bool listedAsFile = false,
                                             HeaderDepth depth = HeaderDepth::SizeAndAlpha);

// The pixel size from readImageHeader(). Any thread.
std::optional<QSize> pixelSize(const QString &path);

} // namespace tsn
