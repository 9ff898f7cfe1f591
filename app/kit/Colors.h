#pragma once
#include <QColor>

class QWidget;

namespace tsn {

// The platform colours the screens name: the fixed system colours, the accent, and the
// label colours that follow the light or dark palette of a widget (the application's
// palette when no widget is given). GUI thread only.
class Colors {
public:
    static QColor systemBlue();
    static QColor red();
    static QColor orange();
    static QColor green();

    // The user's accent colour: the palette's highlight.
    static QColor accent(const QWidget *widget = nullptr);

    // Text colours by prominence: the palette's text colour, then weaker shades of it.
    static QColor label(const QWidget *widget = nullptr);
    static QColor secondaryLabel(const QWidget *widget = nullptr);
    static QColor tertiaryLabel(const QWidget *widget = nullptr);
    static QColor quaternaryLabel(const QWidget *widget = nullptr);
    // Hairlines between parts of a screen.
    static QColor separator(const QWidget *widget = nullptr);
    // The backdrop behind a page or a rendered image: a shade darker than the window in
    // a light palette, a shade lighter in a dark one.
    static QColor underPageBackground(const QWidget *widget = nullptr);

    // The very dark green that the project sidebar uses for emphasis.
    static QColor sidebarEmphasis();
};

} // namespace tsn
