/*
 * Sorts a screenshot into a device class by the words in its file name and, failing those, by its
 * pixel size. A word in the name wins even when the size contradicts it, and the first size rule
 * that fits decides.
 */
#include "core/ScreenshotDevice.h"

#include <algorithm>

namespace tsn {

ScreenshotDevice classifyScreenshotDevice(const QString &filename, std::optional<int> width,
                                          std::optional<int> height)
{
    // Plain substring tests in this order: "watch" beats "ipad", "ipad" beats "iphone".
    static const std::pair<QLatin1String, ScreenshotDevice> words[] = {
        {QLatin1String("watch"), ScreenshotDevice::Watch},
        {QLatin1String("imessage"), ScreenshotDevice::IMessage},
        {QLatin1String("duo"), ScreenshotDevice::Duo},
        {QLatin1String("ipad"), ScreenshotDevice::IPad},
        {QLatin1String("iphone"), ScreenshotDevice::IPhone},
        {QLatin1String("appletv"), ScreenshotDevice::AppleTV},
        {QLatin1String("apple_tv"), ScreenshotDevice::AppleTV},
        {QLatin1String("apple-tv"), ScreenshotDevice::AppleTV},
        {QLatin1String("tvos"), ScreenshotDevice::AppleTV},
        {QLatin1String("mac"), ScreenshotDevice::Mac},
        {QLatin1String("desktop"), ScreenshotDevice::Mac},
    };
    const QString name = filename.toLower();
    for (const auto &[word, device] : words) {
        if (name.contains(word))
            return device;
    }

    // Also keeps the division below from meeting a zero.
    if (!width || !height || *width <= 0 || *height <= 0)
        return ScreenshotDevice::Other;
    const int shorter = std::min(*width, *height);
    const int longer = std::max(*width, *height);
    if (longer < 701)
        return ScreenshotDevice::Watch;
    // Must come before the ratio test: in landscape 2853 / 2007 is about 1.42, which would pass
    // for a Mac.
    if ((shorter == 2007 && longer == 2853) || (shorter == 1398 && longer == 2034))
        return ScreenshotDevice::Duo;
    const double ratio = double(longer) / double(shorter);
    // Landscape only. 2880 x 1800 (1.6) is a Mac, while 2732 x 2048 (1.33) and 2796 x 1290 (2.17)
    // fall through to iPad and iPhone.
    if (*height < *width && ratio >= 1.4 && ratio <= 1.9)
        return ScreenshotDevice::Mac;
    return shorter > 1400 ? ScreenshotDevice::IPad : ScreenshotDevice::IPhone;
}

} // namespace tsn
