#pragma once
#include <QColor>

class QPushButton;

namespace tsn {

// The looks of push buttons that the screens name: prominent (filled with the accent),
// bordered (the ordinary outlined button) and link-styled (text only, in the accent).
// Each colour is set per state, so a disabled button looks disabled. Call again when the
// palette changes. GUI thread only.
class ButtonStyles {
public:
    static void setProminent(QPushButton *button, const QColor &tint);
    static void setBordered(QPushButton *button);
    static void setLink(QPushButton *button, const QColor &tint);
};

} // namespace tsn
