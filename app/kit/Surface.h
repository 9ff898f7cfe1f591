#pragma once
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QPalette;

namespace tsn {
struct SettingsTheme;

enum class SurfaceKind {
    Card,       // ultra-thin material, a rim from accent to highlightBase, a soft shadow
    Legacy,     // Card or PlainWhite, as the theme's legacySurface says
    PlainWhite, // faint white fill with a thin white rim, no shadow
    Inline,     // inlineSurfaceBase at 0.08 (0.14 emphasized), no rim, no shadow
    Glass,      // the regular glass: translucent fill, light rim, small shadow
    ClearGlass, // the clear glass, tinted with the theme's glassTint
    Bar,        // the bar material behind pinned headers and toolbars
};

// What one surface looks like: its kind and its shape.
struct SurfaceStyle {
    SurfaceKind kind = SurfaceKind::Card;
    qreal cornerRadius = 0;
    bool capsule = false;     // radius is half the shorter side
    bool themeRadius = false; // radius is the theme's cardCornerRadius
    bool emphasized = false;  // Inline only

    static SurfaceStyle card(qreal radius) { return {SurfaceKind::Card, radius}; }
    static SurfaceStyle themedCard() { return {SurfaceKind::Card, 0, false, true}; }
    static SurfaceStyle legacy(qreal radius) { return {SurfaceKind::Legacy, radius}; }
    static SurfaceStyle plainWhite(qreal radius) { return {SurfaceKind::PlainWhite, radius}; }
    static SurfaceStyle inlineFill(qreal radius, bool emphasized) { return {SurfaceKind::Inline, radius, false, false, emphasized}; }
    static SurfaceStyle glass(qreal radius) { return {SurfaceKind::Glass, radius}; }
    static SurfaceStyle glassCapsule() { return {SurfaceKind::Glass, 0, true}; }
    static SurfaceStyle clearGlass(qreal radius) { return {SurfaceKind::ClearGlass, radius}; }
    static SurfaceStyle clearGlassCapsule() { return {SurfaceKind::ClearGlass, 0, true}; }
    static SurfaceStyle bar() { return {SurfaceKind::Bar, 0}; }

    bool operator==(const SurfaceStyle &) const = default;
};

// The one painter of the surfaces behind cards, chips, bars and glass. Colours come from
// the theme and, for the materials, from the palette (so they follow light and dark).
// GUI thread only (shadows are cached as pixmaps).
class Surface {
public:
    // Fill and rim of the surface, inside `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const SurfaceStyle &style,
                      const SettingsTheme &theme, const QPalette &palette);
    // The surface's shadow, which reaches outside `rect` by shadowMargins(); nothing for
    // surfaces without one.
    static void paintShadow(QPainter &painter, const QRectF &rect, const SurfaceStyle &style, const SettingsTheme &theme);
    static QMarginsF shadowMargins(const SurfaceStyle &style, const SettingsTheme &theme);

    // The kind that is drawn: Legacy resolved through the theme.
    static SurfaceKind effectiveKind(const SurfaceStyle &style, const SettingsTheme &theme);
    static qreal cornerRadius(const SurfaceStyle &style, const SettingsTheme &theme, const QSizeF &size);
    static QPainterPath shape(const QRectF &rect, qreal radius);
};

} // namespace tsn
