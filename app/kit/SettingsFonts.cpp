/*
 * Picks the font for each text role of the settings views; all but the card icon's hand the theme
 * a text style together with a fixed size and weight, and use what its scaledFont() returns.
 */
#include "app/kit/SettingsFonts.h"

#include "app/kit/SettingsTheme.h"

namespace tsn {

QFont SettingsFonts::body(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Body), 17, QFont::Normal);
}

QFont SettingsFonts::bodySemibold(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Body, QFont::DemiBold), 17, QFont::DemiBold);
}

QFont SettingsFonts::bodyMonospaced(const SettingsTheme &theme)
{
    // Weight and design are given twice, in the style and again for the theme, and the two must
    // agree.
    return theme.scaledFont(Fonts::style(TextStyle::Body, QFont::Normal, FontDesign::Monospaced), 17, QFont::Normal,
                            FontDesign::Monospaced);
}

QFont SettingsFonts::caption(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Caption), 12, QFont::Normal);
}

QFont SettingsFonts::footnote(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Footnote), 13, QFont::Normal);
}

QFont SettingsFonts::cardTitle(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Headline, QFont::DemiBold), 17, QFont::DemiBold);
}

QFont SettingsFonts::cardChevron(const SettingsTheme &theme)
{
    return theme.scaledFont(Fonts::style(TextStyle::Caption, QFont::Medium), 12, QFont::Medium);
}

// Made without scaledFont(): the size is 16 times the metric scale, so 20 at a scale of 1.25.
QFont SettingsFonts::cardIcon(const SettingsTheme &theme) { return Fonts::system(16 * theme.metricScale, QFont::DemiBold); }

} // namespace tsn
