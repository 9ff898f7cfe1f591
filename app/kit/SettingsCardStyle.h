#pragma once
#include <QOperatingSystemVersion>

namespace tsn {

// The surfaces the settings cards draw on.
enum class SettingsCardStyle {
    Auto,   // glass where the system has it, else legacy
    Glass,  // the same as Auto
    Legacy, // the material card or the plain white surface, as the theme's legacySurface says
};

// Whether cards of `style` draw on glass on the system `os`. The platform's glass arrived
// with macOS 26; on older macOS the cards fall back to the legacy surfaces. Elsewhere
// the kit paints glass itself, so it is always there.
inline bool usesGlass(SettingsCardStyle style, const QOperatingSystemVersion &os = QOperatingSystemVersion::current())
{
    if (style == SettingsCardStyle::Legacy)
        return false;
    if (os.type() != QOperatingSystemVersion::MacOS)
        return true;
    return os >= QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 26);
}

} // namespace tsn
