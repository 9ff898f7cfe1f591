/*
 * Derives the shades from a widget's current palette at each call, so nothing is cached and a
 * caller that stores a colour must ask again after a palette change. The weaker label shades and
 * the separator all start from label().
 */
#include "app/kit/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tsn {

namespace {
QPalette paletteOf(const QWidget *widget)
{
    return widget ? widget->palette() : QGuiApplication::palette();
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // Multiplies the alpha instead of replacing it: a text colour already at 0.5 with a factor of
    // 0.3 ends at 0.15.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}
} // namespace

QColor Colors::systemBlue() { return QColor(0, 122, 255); }
QColor Colors::red() { return QColor(255, 59, 48); }
QColor Colors::orange() { return QColor(255, 149, 0); }
QColor Colors::green() { return QColor(52, 199, 89); }

QColor Colors::accent(const QWidget *widget) { return paletteOf(widget).color(QPalette::Highlight); }

QColor Colors::label(const QWidget *widget) { return paletteOf(widget).color(QPalette::WindowText); }
QColor Colors::secondaryLabel(const QWidget *widget) { return withAlpha(label(widget), 0.55); }
QColor Colors::tertiaryLabel(const QWidget *widget) { return withAlpha(label(widget), 0.3); }
QColor Colors::quaternaryLabel(const QWidget *widget) { return withAlpha(label(widget), 0.12); }
QColor Colors::separator(const QWidget *widget) { return withAlpha(label(widget), 0.15); }

QColor Colors::underPageBackground(const QWidget *widget)
{
    const QColor window = paletteOf(widget).color(QPalette::Window);
    // Lightness runs from 0 to 255, so 128 splits light from dark. The factors are percentages:
    // 112 divides the brightness by 1.12, taking white to about 228, and 140 multiplies it by 1.4.
    return window.lightness() >= 128 ? window.darker(112) : window.lighter(140);
}

QColor Colors::sidebarEmphasis() { return QColor::fromRgbF(0.04f, 0.18f, 0.14f, 1.0f); }

} // namespace tsn
