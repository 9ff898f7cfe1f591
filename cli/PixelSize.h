#pragma once
#include <QSize>
#include <QString>
#include <optional>

namespace tsn::cli {

// Pixel width and height of the first image of a PNG or JPEG file, read from its header
// without decoding the image; nothing for an unreadable file, another format or a
// damaged header, and for anything but a regular file. The file's extension does not
// matter, only its content.
std::optional<QSize> pixelSize(const QString &path);

} // namespace tsn::cli
