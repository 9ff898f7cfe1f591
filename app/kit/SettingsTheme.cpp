/*
 * Builds the two stock themes and the scaled fonts. system() starts from the default theme and
 * replaces its colours, so both share radius, scale, glass tint and press timings.
 */
#include "app/kit/SettingsTheme.h"

#include "app/kit/Colors.h"

namespace tsn {

namespace {
QColor white(qreal alpha)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(alpha));
    return colour;
}

SettingsTheme makeDefaultTheme()
{
    SettingsTheme theme;
    theme.accent = Colors::systemBlue();
    theme.textPrimary = white(1);
    theme.textSecondary = white(0.7);
    theme.textTertiary = white(0.5);
    theme.cardCornerRadius = 16;
    theme.metricScale = 1;
    theme.glassTint = Qt::transparent;
    theme.pressGlow = 0.16;
    theme.pressFade = 0.28;
    theme.legacySurface = LegacyCardSurface::Material;
    // A function that does nothing, not an empty one, so it can be called without a check.
    theme.hapticTap = [] {};
    theme.highlightBase = white(1);
    theme.inlineSurfaceBase = white(1);
    theme.pressGlowColor = white(1);
    return theme;
}
} // namespace

SettingsTheme SettingsTheme::defaultTheme()
{
    // A function-local static is initialised once, also when two threads race.
    static const SettingsTheme theme = makeDefaultTheme();
    return theme;
}

SettingsTheme SettingsTheme::system(const QColor &accent)
{
    SettingsTheme theme = defaultTheme();
    theme.accent = accent;
    const QColor label = Colors::label();
    theme.textPrimary = label;
    theme.textSecondary = Colors::secondaryLabel();
    QColor tertiary = label;
    // Halves the label's own opacity: a label at 0.8 gives 0.4.
    tertiary.setAlphaF(label.alphaF() * 0.5f);
    theme.textTertiary = tertiary;
    theme.highlightBase = label;
    theme.inlineSurfaceBase = label;
    theme.pressGlowColor = label;
    return theme;
}

QFont SettingsTheme::scaledFont(const QFont &base, qreal size, QFont::Weight weight, FontDesign design) const
{
    // At scale 1 the size, weight and design are ignored in favour of base. At 1.5 a size of 12
    // becomes 18.
    if (metricScale == 1)
        return base;
    return Fonts::system(size * metricScale, weight, design);
}

} // namespace tsn
