#pragma once
// Measures shared by the two settings cards.
#include "app/kit/Surface.h"

#include <QMargins>
#include <cmath>

namespace tsn::cardparts {

// Around the stack of header and body.
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr int verticalPaddingCollapsed = 4;
// Between header and body.
constexpr int legacySpacing = 20;
constexpr int glassSpacing = 15;
// Corner radii of the surfaces.
constexpr qreal headerRadius = 50;
constexpr qreal legacyBodyRadius = 10;
constexpr qreal glassBodyRadius = 26;

inline int points(qreal value) { return int(std::lround(value)); }

inline SurfaceStyle headerSurfaceStyle(bool glass)
{
    return glass ? SurfaceStyle::clearGlassCapsule() : SurfaceStyle::legacy(headerRadius);
}

inline SurfaceStyle bodySurfaceStyle(bool glass, qreal radius)
{
    return glass ? SurfaceStyle::clearGlass(radius) : SurfaceStyle::legacy(radius);
}

// The body's padding, 20 × scale at the sides and 16 × scale above and below.
inline QMargins bodyPadding(qreal scale)
{
    const int horizontal = points(20 * scale);
    const int vertical = points(16 * scale);
    return QMargins(horizontal, vertical, horizontal, vertical);
}

inline int bodySpacing(qreal scale) { return points(20 * scale); }

} // namespace tsn::cardparts
