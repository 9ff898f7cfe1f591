/*
 * Turns text styles and design-point sizes into fonts: a style supplies a size and a default
 * weight, and system() scales that size by the application font's points over 13. The application
 * font is read on each call, so a font made earlier keeps its old size when that font changes.
 */
#include "app/kit/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace tsn {

namespace {
constexpr qreal bodyDesignSize = 13;

// The application font's size in points, also when it was given in pixels.
qreal applicationPointSize(const QFont &font)
{
    // pointSizeF() is -1 for a font set in pixels; QFontInfo then gives the points.
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return QFontInfo(font).pointSizeF();
}
} // namespace

qreal Fonts::designSize(TextStyle style)
{
    switch (style) {
    case TextStyle::LargeTitle: return 26;
    case TextStyle::Title: return 22;
    case TextStyle::Title2: return 17;
    case TextStyle::Title3: return 15;
    case TextStyle::Headline: return 13;
    case TextStyle::Subheadline: return 11;
    case TextStyle::Body: return 13;
    case TextStyle::Callout: return 12;
    case TextStyle::Footnote: return 10;
    case TextStyle::Caption: return 10;
    case TextStyle::Caption2: return 10;
    }
    return bodyDesignSize;
}

QFont::Weight Fonts::defaultWeight(TextStyle style)
{
    return style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal;
}

QFont Fonts::style(TextStyle style) { return Fonts::style(style, defaultWeight(style)); }

QFont Fonts::style(TextStyle style, QFont::Weight weight, FontDesign design)
{
    return system(designSize(style), weight, design);
}

QFont Fonts::system(qreal designSize, QFont::Weight weight, FontDesign design)
{
    const QFont application = QGuiApplication::font();
    QFont font = design == FontDesign::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : application;
    // With a 10-point application font, Title2 becomes 10 * 17 / 13, about 13.1 points. The
    // monospaced font is scaled from the application font's size too, not from its own.
    font.setPointSizeF(applicationPointSize(application) * designSize / bodyDesignSize);
    font.setWeight(weight);
    return font;
}

} // namespace tsn
