#pragma once
#include "app/kit/Env.h"
#include "app/kit/Fonts.h"

#include <QColor>
#include <QFont>
#include <functional>

namespace tsn {

// How the cards draw when they do not use glass.
enum class LegacyCardSurface {
    Material,   // the material card surface
    PlainWhite, // a flat, faintly white fill with a thin white rim, for dark backdrops
};

// The shared look of the themed views: colours, radii, a metric scale and the press
// effect. A screen installs one for its subtree with Env<SettingsTheme>::install; every
// themed view reads it each time it paints or lays itself out. A plain value: copy it,
// change fields, install it.
struct SettingsTheme {
    QColor accent;        // icon of a card header; top of the card rim
    QColor textPrimary;   // titles
    QColor textSecondary; // secondary marks
    QColor textTertiary;  // least prominent captions
    qreal cardCornerRadius = 16;
    qreal metricScale = 1; // multiplies sizes, spacings and font sizes of cards and rows
    QColor glassTint;      // tint of the glass surfaces of the cards
    qreal pressGlow = 0.16; // opacity of the press glow of a card header
    qreal pressFade = 0.28; // seconds of the press glow's ease-out
    LegacyCardSurface legacySurface = LegacyCardSurface::Material;
    std::function<void()> hapticTap; // tap feedback before an accordion toggles; may be empty
    QColor highlightBase;     // bottom of the card rim
    QColor inlineSurfaceBase; // inline surface fill
    QColor pressGlowColor;

    // White texts on a blue accent, for dark backdrops. Built once; every call returns a copy.
    static SettingsTheme defaultTheme();
    // The default theme with the given accent and the palette's label colours.
    static SettingsTheme system(const QColor &accent);

    // `base` itself when metricScale is exactly 1; otherwise the system font of
    // size × metricScale design points with the given weight and design.
    QFont scaledFont(const QFont &base, qreal size, QFont::Weight weight, FontDesign design = FontDesign::Default) const;
    // A length in points times metricScale.
    qreal scaled(qreal points) const { return points * metricScale; }
};

template <>
struct EnvKey<SettingsTheme> {
    static constexpr const char *property = "tsn.env.settingsTheme";
    static SettingsTheme defaultValue() { return SettingsTheme::defaultTheme(); }
};

} // namespace tsn
