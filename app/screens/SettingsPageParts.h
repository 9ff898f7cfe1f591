#pragma once
#include "app/kit/Binding.h"

#include <QFont>
#include <QList>
#include <QString>
#include <utility>

class QComboBox;
class QLabel;
class QWidget;

namespace tsn {

// Building blocks of the settings page's cards that the kit's rows do not cover: texts
// coloured from the settings theme, rows with a trailing control and menu pickers.
// GUI thread only.
namespace settingspage {

enum class Tone { Primary, Secondary };

// A plain, wrapping text in `font`, in the theme's primary or secondary colour (it
// follows the theme).
QLabel *text(const QString &text, const QFont &font, Tone tone, QWidget *parent);
// "Einrichtung", "Agent": subheadline size, medium weight, primary colour.
QLabel *rowTitle(const QString &title, QWidget *parent);
// A title over a caption in the secondary colour, 2 points apart.
QWidget *titleWithCaption(const QString &title, const QString &caption, QWidget *parent);
// `leading`, a flexible gap and `control` (at its own size), with 4 points more above and
// below than the card gives its rows; the control goes under `leading` where the two do
// not fit side by side (ControlRowLayout).
QWidget *controlRow(QWidget *leading, QWidget *control, QWidget *parent);

// A menu picker sized to its items: one item per (label, value), showing the item of
// `value` and following its changes, writing the value of the item the user picks. A
// value that no item has shows the item at `fallback` (none when -1) and is not written.
// `name` is the picker's own label, kept for assistive tools only.
QComboBox *picker(const QList<std::pair<QString, QString>> &items, const Binding<QString> &value,
                  const QString &name, QWidget *parent, int fallback = -1);

} // namespace settingspage
} // namespace tsn
