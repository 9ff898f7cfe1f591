/*
 * Draws the fills, rims and soft shadows of the kit's surfaces from a style, a theme and a
 * palette. Both painting calls first resolve the style to a concrete kind and a corner radius,
 * then build the outline with shape(), so fill, rim and shadow agree. The shadow is a separate
 * call: it blurs a silhouette in device pixels, caches the pixmap and draws it only outside the
 * outline. shadowMargins() tells a caller how much room around the surface that takes.
 */
#include "app/kit/Surface.h"

#include "app/kit/SettingsTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>
#include <vector>

namespace tsn {

namespace {

struct Shadow {
    qreal opacity = 0; // 0: no shadow
    qreal blur = 0;    // blur radius in points
    QPointF offset;
};

// Expects a kind already resolved by effectiveKind(): Legacy would fall into the default and get
// no shadow even where it stands for a card.
Shadow shadowOf(SurfaceKind kind)
{
    switch (kind) {
    case SurfaceKind::Card: return {0.12, 10, {0, 4}};
    case SurfaceKind::Glass:
    case SurfaceKind::ClearGlass: return {0.10, 6, {0, 2}};
    default: return {};
    }
}

// Multiplies the alpha the colour already has instead of replacing it, so a translucent theme
// colour stays proportionally lighter.
QColor alpha(QColor colour, qreal factor)
{
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

// A box radius for three box passes that together approximate a Gaussian of standard
// deviation blur / 2.
int boxRadius(qreal blurPixels)
{
    const qreal sigma = blurPixels / 2;
    // Three boxes of width w have a combined variance of (w * w - 1) / 4. Setting that to sigma
    // squared and using w = 2r + 1 gives this radius. For a blur of 10, sigma is 5, the root 10.05
    // and the radius 4.52, rounded to 5. At least 1, so that there is always some blur.
    return std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

void boxBlurPass(uchar *bits, int width, int height, qsizetype stride, int step, int radius)
{
    // step 1 blurs rows, step 0 blurs columns (by swapping the roles below).
    const int lines = step ? height : width;
    const int length = step ? width : height;
    // Rows may be padded, so moving down one pixel takes the stride and not the width.
    const qsizetype along = step ? 1 : stride;
    const qsizetype across = step ? stride : 1;
    // Results overwrite the bitmap in place, so every line is copied first; otherwise the sum
    // would take in pixels that are already blurred.
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        uchar *start = bits + line * across;
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = start[i * along];
        int sum = 0;
        // Fills the window centred on pixel 0; the loop below then slides it.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            start[i * along] = uchar(sum / window);
            // Moves the window from i to i + 1: the leftmost pixel drops out and the next one on
            // the right comes in.
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= (leaving >= 0) ? source[size_t(leaving)] : 0;
            sum += (entering < length) ? source[size_t(entering)] : 0;
        }
    }
}

// The blurred silhouette of a rounded rectangle, black, with a margin of `margin` device
// pixels on every side.
QPixmap shadowPixmap(QSize size, qreal radius, qreal blurPixels, int margin)
{
    // Opacity and offset are applied at drawing time and need no place in the key. The margin is
    // left out because paintShadow() derives it from the same blur; another way of choosing it
    // would have to be added here.
    const QString key = QStringLiteral("tsn-surface-shadow-%1x%2-%3-%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius, 0, 'f', 2)
                            .arg(blurPixels, 0, 'f', 2);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage mask(size + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the blur touches the image's bits.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(Surface::shape(QRectF(margin, margin, size.width(), size.height()), radius));
    }
    const int box = boxRadius(blurPixels);
    // Each round blurs along the rows and then the columns; repeating the box three times brings
    // it close to a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), 1, box);
        boxBlurPass(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), 0, box);
    }
    // Black stays 0 in every channel when multiplied by alpha, so the values written below are
    // valid premultiplied pixels as they are.
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *in = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            out[x] = qRgba(0, 0, 0, in[x]);
    }
    cached = QPixmap::fromImage(shadow);
    QPixmapCache::insert(key, cached);
    return cached;
}

// Each of the three passes spreads the silhouette by one box radius, and one more pixel is spare.
// A blur of 10 has radius 5 and so a margin of 16.
int shadowMarginPixels(qreal blurPixels) { return 3 * boxRadius(blurPixels) + 1; }

// The line of a 1-point rim inset by half its width, so that it stays within the surface.
QRectF rimLine(const QRectF &rect) { return rect.adjusted(0.5, 0.5, -0.5, -0.5); }

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &brush)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, 1));
    // The line runs half a point inside the edge, so its radius shrinks by the same half to stay
    // concentric with the fill.
    painter.drawPath(Surface::shape(rimLine(rect), std::max<qreal>(0, radius - 0.5)));
}

// From `top` on the rim's top line to `bottom` on its bottom line.
QBrush verticalGradient(const QRectF &rect, const QColor &top, const QColor &bottom)
{
    const QRectF line = rimLine(rect);
    QLinearGradient gradient(line.topLeft(), line.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace

// Only Legacy depends on the theme, and it becomes PlainWhite or Card; other kinds pass through
// unchanged.
SurfaceKind Surface::effectiveKind(const SurfaceStyle &style, const SettingsTheme &theme)
{
    if (style.kind != SurfaceKind::Legacy)
        return style.kind;
    return theme.legacySurface == LegacyCardSurface::PlainWhite ? SurfaceKind::PlainWhite : SurfaceKind::Card;
}

qreal Surface::cornerRadius(const SurfaceStyle &style, const SettingsTheme &theme, const QSizeF &size)
{
    // Half the shorter side is the largest radius that fits. On a 200 by 40 surface it is 20: a
    // radius of 12 is kept, 30 is cut to 20, and a capsule takes 20.
    const qreal limit = std::min(size.width(), size.height()) / 2;
    if (style.capsule)
        return limit;
    const qreal radius = style.themeRadius ? theme.cardCornerRadius : style.cornerRadius;
    return std::clamp<qreal>(radius, 0, limit);
}

QPainterPath Surface::shape(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (radius <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, radius, radius);
    return path;
}

void Surface::paint(QPainter &painter, const QRectF &rect, const SurfaceStyle &style, const SettingsTheme &theme,
                    const QPalette &palette)
{
    if (rect.isEmpty())
        return;
    const qreal radius = cornerRadius(style, theme, rect.size());
    const QPainterPath path = shape(rect, radius);
    // The caller gets its pen, brush and render hints back at restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    switch (effectiveKind(style, theme)) {
    case SurfaceKind::Card:
        painter.fillPath(path, alpha(palette.color(QPalette::Window), 0.45));
        strokeInside(painter, rect, radius,
                     verticalGradient(rect, alpha(theme.accent, 0.35), alpha(theme.highlightBase, 0.06)));
        break;
    case SurfaceKind::PlainWhite:
        painter.fillPath(path, alpha(Qt::white, 0.06));
        strokeInside(painter, rect, radius, alpha(Qt::white, 0.1));
        break;
    case SurfaceKind::Inline:
        painter.fillPath(path, alpha(theme.inlineSurfaceBase, style.emphasized ? 0.14 : 0.08));
        break;
    case SurfaceKind::Glass:
    case SurfaceKind::ClearGlass: {
        // Glass lightens what lies behind it, a little on dark windows, more on light ones.
        const bool clear = style.kind == SurfaceKind::ClearGlass;
        // Lightness runs from 0 to 255, so the middle separates dark windows from light ones.
        const bool dark = palette.color(QPalette::Window).lightness() < 128;
        const qreal lift = clear ? (dark ? 0.04 : 0.18) : (dark ? 0.09 : 0.5);
        painter.fillPath(path, alpha(Qt::white, lift));
        if (clear)
            painter.fillPath(path, theme.glassTint);
        strokeInside(painter, rect, radius, verticalGradient(rect, alpha(Qt::white, 0.45), alpha(Qt::white, 0.1)));
        break;
    }
    case SurfaceKind::Bar:
        // Opaque: with no blur behind it, a trace of the scrolled text shows as readable ghosts.
        painter.fillPath(path, palette.color(QPalette::Window));
        break;
    case SurfaceKind::Legacy: break; // resolved above
    }
    painter.restore();
}

// The shadow's reach on each side, shifted by its offset. A card with reach 16 and offset 0, 4
// needs 16 left, 12 above, 16 right and 20 below.
QMarginsF Surface::shadowMargins(const SurfaceStyle &style, const SettingsTheme &theme)
{
    const Shadow shadow = shadowOf(effectiveKind(style, theme));
    if (shadow.opacity <= 0)
        return {};
    const qreal reach = shadowMarginPixels(shadow.blur);
    return QMarginsF(reach - shadow.offset.x(), reach - shadow.offset.y(), reach + shadow.offset.x(),
                     reach + shadow.offset.y());
}

void Surface::paintShadow(QPainter &painter, const QRectF &rect, const SurfaceStyle &style, const SettingsTheme &theme)
{
    const Shadow shadow = shadowOf(effectiveKind(style, theme));
    if (shadow.opacity <= 0 || rect.isEmpty())
        return;
    // Drawn in device pixels so that the blur stays as soft on high-density screens.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize devicePixels = (rect.size() * dpr).toSize();
    const qreal blur = shadow.blur * dpr;
    const int margin = shadowMarginPixels(blur);
    const qreal radius = cornerRadius(style, theme, rect.size());
    // Size, radius, blur and margin are all in device pixels here; mixing in a value in points
    // would misplace the shadow at ratios other than 1.
    QPixmap pixmap = shadowPixmap(devicePixels, radius * dpr, blur, margin);
    pixmap.setDevicePixelRatio(dpr);
    // The margin is converted back to points. For a card at ratio 2 the blur is 20 and the margin
    // 31, so the pixmap starts 15.5 points left of the surface, and as far above it less the
    // offset of 4.
    const QRectF target(rect.topLeft() + shadow.offset - QPointF(margin, margin) / dpr, pixmap.deviceIndependentSize());
    // Only around the surface: under a translucent fill the shadow would grey it.
    QPainterPath outside;
    outside.addRect(target.united(rect));
    outside = outside.subtracted(shape(rect, radius));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has set; replacing it could let the shadow spill
    // outside.
    painter.setClipPath(outside, Qt::IntersectClip);
    // The pixmap holds the blur at full strength. The shadow's opacity comes in here, multiplied
    // by the painter's own so that a fading caller fades the shadow too.
    painter.setOpacity(painter.opacity() * shadow.opacity);
    painter.drawPixmap(target.topLeft(), pixmap);
    painter.restore();
}

} // namespace tsn
