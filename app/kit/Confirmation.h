#pragma once
#include <QMessageBox>

class QPushButton;
class QWidget;

namespace tsn {

// The alert that asks before an action: window-modal over `parent`, its texts plain,
// deleted when closed, opened by the caller with open(). It has the button "Abbrechen",
// which is both the default and the escape button, so that neither Return nor Escape
// does anything but keep things as they are. Add the choices with addChoice(). GUI
// thread only.
class Confirmation {
public:
    static QMessageBox *make(QMessageBox::Icon icon, const QString &title, const QString &message, QWidget *parent);

    // Adds a choice. A destructive one never becomes the default, not even while it has
    // the focus: Return then still answers "Abbrechen", and only a click or Space confirms.
    static QPushButton *addChoice(QMessageBox *box, const QString &text, QMessageBox::ButtonRole role);

    // The "Abbrechen" button of a box made by make().
    static QPushButton *cancelButton(const QMessageBox *box);
};

} // namespace tsn
