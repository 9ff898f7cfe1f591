/*
 * Styles push buttons through their flat flag and palette. Enabled groups get the full tint and
 * the disabled group a fainter one, so a disabled button still shows its style.
 */
#include "app/kit/ButtonStyles.h"

#include <QPalette>
#include <QPushButton>

namespace tsn {

namespace {

// Scales the opacity the colour already has: alpha 0.5 faded by 0.4 gives 0.2.
QColor faded(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

void ButtonStyles::setProminent(QPushButton *button, const QColor &tint)
{
    button->setFlat(false);
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, tint);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, faded(tint, 0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded(Qt::white, 0.7));
    button->setPalette(palette);
}

void ButtonStyles::setBordered(QPushButton *button)
{
    button->setFlat(false);
    // An empty palette sets no roles of its own, so tints from the other styles go and the button
    // inherits its colours again.
    button->setPalette(QPalette());
}

void ButtonStyles::setLink(QPushButton *button, const QColor &tint)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, tint);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded(tint, 0.4));
    button->setPalette(palette);
}

} // namespace tsn
