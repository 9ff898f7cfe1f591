#include "app/kit/Confirmation.h"

#include <QLabel>
#include <QPushButton>

namespace tsn {

QMessageBox *Confirmation::make(QMessageBox::Icon icon, const QString &title, const QString &message, QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, title, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (!message.isEmpty()) {
        box->setInformativeText(message);
        // Qt reads markup into the message label whatever the box's own text format is;
        // a message may name a file or a language taken from outside.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

QPushButton *Confirmation::addChoice(QMessageBox *box, const QString &text, QMessageBox::ButtonRole role)
{
    QPushButton *button = box->addButton(text, role);
    if (role == QMessageBox::DestructiveRole)
        button->setAutoDefault(false);
    return button;
}

QPushButton *Confirmation::cancelButton(const QMessageBox *box)
{
    return qobject_cast<QPushButton *>(box->escapeButton());
}

} // namespace tsn
