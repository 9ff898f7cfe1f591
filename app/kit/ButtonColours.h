#pragma once
#include <QColor>

class QAbstractButton;

namespace tsn {

// Colours of push buttons that stand out: the prominent one filled with the accent, the
// destructive one with red text. They are set for the enabled states only; a disabled
// button keeps the palette's disabled colours, so it looks disabled. Call again when
// the palette changes. GUI thread only.
class ButtonColours {
public:
    // Accent fill and the highlighted-text colour, as the bordered prominent style.
    static void prominent(QAbstractButton *button);
    // Red text on the usual fill.
    static void destructive(QAbstractButton *button);
    // `fill` (the usual one when invalid) and `text` while enabled.
    static void set(QAbstractButton *button, const QColor &fill, const QColor &text);
    // Back to the colours of the button's surroundings.
    static void reset(QAbstractButton *button);
};

} // namespace tsn
