/*
 * Builds the small widgets that the settings cards are put together from. The text helpers stack
 * on each other: titleWithCaption() uses rowTitle(), which uses text(), so theme colours are
 * handled in one place. picker() ties a combo box to a binding in both directions, with separate
 * paths for showing and writing.
 */
#include "app/screens/SettingsPageParts.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/kit/ControlRowLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn::settingspage {

namespace {
constexpr int extraRowPadding = 4;
constexpr int captionSpacing = 2;
constexpr int umlautRoom = 2;
} // namespace

QLabel *text(const QString &text, const QFont &font, Tone tone, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    // The tone, not a colour, is captured, so each theme change looks the colour up again in the
    // new theme.
    followTheme(label, [label, font, tone](const SettingsTheme &theme) {
        Labels::setStyle(label, font, tone == Tone::Primary ? theme.textPrimary : theme.textSecondary);
    });
    return label;
}

QLabel *rowTitle(const QString &title, QWidget *parent)
{
    QLabel *label = text(title, Fonts::style(TextStyle::Subheadline, QFont::Medium), Tone::Primary, parent);
    // Undoes the wrapping that text() turns on; a row title stays on one line.
    label->setWordWrap(false);
    // Small type is measured without the dots of capital umlauts ("Übersetzungen"); a
    // little room above keeps them whole where nothing taller sets the row's height.
    label->setContentsMargins(0, umlautRoom, 0, 0);
    return label;
}

QWidget *titleWithCaption(const QString &title, const QString &caption, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(captionSpacing);
    layout->addWidget(rowTitle(title, column));
    layout->addWidget(text(caption, Fonts::style(TextStyle::Caption), Tone::Secondary, column));
    return column;
}

QWidget *controlRow(QWidget *leading, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Callers may have made both widgets under another parent, such as the card; a layout can
    // place only children of its own widget.
    leading->setParent(row);
    control->setParent(row);
    auto *layout = new ControlRowLayout(leading, control, row);
    layout->setContentsMargins(0, extraRowPadding, 0, extraRowPadding);
    return row;
}

QComboBox *picker(const QList<std::pair<QString, QString>> &items, const Binding<QString> &value,
                  const QString &name, QWidget *parent, int fallback)
{
    auto *box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setAccessibleName(name);
    for (const auto &[label, data] : items)
        box->addItem(label, data);
    // Only reads the binding. With `fallback` 0 and an unknown value the first item shows while
    // the stored value stays as it was.
    const auto show = [box, value, fallback] {
        const int index = box->findData(value.value());
        box->setCurrentIndex(index >= 0 ? index : fallback);
    };
    show();
    value.observe(box, show);
    // activated() fires for the user's choices only, so setCurrentIndex() in `show` never writes
    // back. It also fires when the user picks the item already shown, which lets them store a
    // fallback item.
    QObject::connect(box, &QComboBox::activated, box,
                     [box, value](int index) { value.setValue(box->itemData(index).toString()); });
    return box;
}

} // namespace tsn::settingspage
