/*
 * Sets a label up as a wrapping paragraph whose colour follows the theme.
 */
#include "app/legal/LegalText.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"

namespace tsn {

LegalText::LegalText(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // QLabel would otherwise guess the format and render a text that looks like HTML as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(Fonts::style(TextStyle::Body));
    followTheme(this, [this](const SettingsTheme &theme) { Labels::setColour(this, theme.textSecondary); });
}

} // namespace tsn
