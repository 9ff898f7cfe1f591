#pragma once
#include "core/support/EnumTable.h"

#include <QString>
#include <optional>

namespace tsn {

// The device class of any screenshot, also of one whose size fits no slot. The raw values
// are the display names; allCases() is the order of the table.
enum class ScreenshotDevice { IPhone, IPad, Duo, Mac, AppleTV, Watch, IMessage, Other };

template <>
struct EnumTraits<ScreenshotDevice> {
    static constexpr std::array table{
        std::pair{ScreenshotDevice::IPhone, std::string_view("iPhone")},
        std::pair{ScreenshotDevice::IPad, std::string_view("iPad")},
        std::pair{ScreenshotDevice::Duo, std::string_view("iPhone Duo")},
        std::pair{ScreenshotDevice::Mac, std::string_view("Mac")},
        std::pair{ScreenshotDevice::AppleTV, std::string_view("Apple TV")},
        std::pair{ScreenshotDevice::Watch, std::string_view("Apple Watch")},
        std::pair{ScreenshotDevice::IMessage, std::string_view("iMessage")},
        std::pair{ScreenshotDevice::Other, std::string_view("Sonstige")},
    };
};

// The device of an image: first by words in its file name (any letter case), then by its
// pixel size; Other when the name says nothing and the size is missing or not positive.
// Apple TV and iMessage images are known by their names only.
ScreenshotDevice classifyScreenshotDevice(const QString &filename, std::optional<int> width,
                                          std::optional<int> height);

} // namespace tsn
