#include "app/kit/ButtonColours.h"

#include "app/kit/Colors.h"

#include <QAbstractButton>

namespace tsn {

void ButtonColours::prominent(QAbstractButton *button)
{
    const QWidget *surroundings = button->parentWidget() ? button->parentWidget() : button;
    set(button, Colors::accent(surroundings), surroundings->palette().color(QPalette::HighlightedText));
}

void ButtonColours::destructive(QAbstractButton *button) { set(button, QColor(), Colors::red()); }

void ButtonColours::set(QAbstractButton *button, const QColor &fill, const QColor &text)
{
    // A fresh palette resolves nothing but the roles set here: every other colour, and
    // the whole disabled group, still comes from the surroundings.
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (fill.isValid())
            palette.setColor(group, QPalette::Button, fill);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    button->setPalette(palette);
}

void ButtonColours::reset(QAbstractButton *button) { button->setPalette(QPalette()); }

} // namespace tsn
