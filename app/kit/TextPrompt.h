#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tsn {

// An alert that asks for one line of text: a title, a message, a line edit and a row of
// buttons; pressing any button closes it. Shown with open() (never exec()), window-modal
// over its parent. Add the buttons in their order with addButton(); the cancel button
// also answers Escape. GUI thread only.
class TextPrompt : public QDialog {
    Q_OBJECT
public:
    TextPrompt(const QString &title, const QString &message, const QString &placeholder, QWidget *parent);

    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *messageLabel() const { return m_message; }
    // Adds a button titled `text` as written ("&" is no shortcut mark); `onPress` runs
    // with the text at the moment of the press, after the prompt has closed. The first
    // button without the cancel role is the default one.
    QPushButton *addButton(const QString &text, bool cancel, std::function<void(const QString &)> onPress = {});
    // The button added with `text`.
    QPushButton *button(const QString &text) const;

private:
    QLabel *m_title;
    QLabel *m_message;
    QLineEdit *m_edit;
    QDialogButtonBox *m_buttons;
};

} // namespace tsn
