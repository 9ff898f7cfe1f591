/*
 * Builds a prompt as a single column and turns each press of a button into an outcome in a fixed
 * order: read the text, close the dialog as accepted or rejected, then call the button's callback.
 * The buttons share one role and one box, and the code works out from the box's contents which of
 * them is the default.
 */
#include "app/kit/TextPrompt.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsn {

TextPrompt::TextPrompt(const QString &title, const QString &message, const QString &placeholder, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    m_title = Labels::plain(title, this);
    Labels::setStyle(m_title, Fonts::style(TextStyle::Headline), Colors::label(this));
    m_message = Labels::plain(Labels::breakable(message), this);
    m_message->setWordWrap(true);
    Labels::setStyle(m_message, Fonts::style(TextStyle::Callout), Colors::secondaryLabel(this));
    // A hidden widget takes neither room nor spacing in the layout, so an empty message leaves no
    // gap under the title.
    m_message->setVisible(!message.isEmpty());
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(placeholder);
    m_buttons = new QDialogButtonBox(this);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(4);
    column->addWidget(m_edit);
    column->addSpacing(6);
    column->addWidget(m_buttons);
}

QPushButton *TextPrompt::addButton(const QString &text, bool cancel, std::function<void(const QString &)> onPress)
{
    // Buttons stay in the order they were added, whatever the platform's convention.
    QPushButton *button = m_buttons->addButton(Labels::plainActionText(text), QDialogButtonBox::ActionRole);
    // A push button in a dialog is auto-default unless told otherwise, and would take over the
    // Enter key whenever it had the focus.
    button->setAutoDefault(false);
    const QList<QAbstractButton *> buttons = m_buttons->buttons();
    // With Cancel, Save and Delete added in that order, Cancel is passed over, Save becomes the
    // default, and Delete finds Save and leaves it.
    const bool hasDefault = std::any_of(buttons.cbegin(), buttons.cend(),
                                        [](QAbstractButton *b) { return static_cast<QPushButton *>(b)->isDefault(); });
    if (!cancel && !hasDefault)
        button->setDefault(true);
    // The box does not close a dialog for buttons of the action role, so the handler calls
    // accept() or reject() itself.
    connect(button, &QPushButton::clicked, this, [this, cancel, onPress = std::move(onPress)] {
        const QString text = m_edit->text();
        if (cancel)
            reject();
        else
            accept();
        if (onPress)
            onPress(text);
    });
    return button;
}

QPushButton *TextPrompt::button(const QString &text) const
{
    for (QAbstractButton *button : m_buttons->buttons()) {
        // Button texts were converted when added, so the title sought goes through the same
        // conversion before comparing. The first match wins; null means none matched.
        if (button->text() == Labels::plainActionText(text))
            return static_cast<QPushButton *>(button);
    }
    return nullptr;
}

} // namespace tsn
