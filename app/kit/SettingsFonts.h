#pragma once
#include <QFont>

namespace tsn {
struct SettingsTheme;

// The fonts of the settings cards and rows. At the theme's metric scale 1 each is the
// platform's text style; at any other scale the system font of a fixed base size times
// the scale (body 17, caption 12, footnote 13, card title 17, card icon 16).
class SettingsFonts {
public:
    static QFont body(const SettingsTheme &theme);
    static QFont bodySemibold(const SettingsTheme &theme);
    static QFont bodyMonospaced(const SettingsTheme &theme);
    static QFont caption(const SettingsTheme &theme);
    static QFont footnote(const SettingsTheme &theme);
    // Card headers: the title (headline, semibold), the accordion chevron (caption,
    // medium) and the header icon (the system font of size 16 × scale, semibold).
    static QFont cardTitle(const SettingsTheme &theme);
    static QFont cardChevron(const SettingsTheme &theme);
    static QFont cardIcon(const SettingsTheme &theme);
};

} // namespace tsn
