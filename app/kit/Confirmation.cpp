/*
 * Builds a message box whose safe answer is in place before any choice is added. The caller calls
 * make(), then addChoice() for each choice, then opens the box.
 */
#include "app/kit/Confirmation.h"
#include "app/kit/Labels.h"

#include <QPushButton>

namespace tsn {

QMessageBox *Confirmation::make(QMessageBox::Icon icon, const QString &title, const QString &message, QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, QString(), QMessageBox::NoButton, parent);
    // A message may name a file or a language taken from outside.
    Labels::setPlainTexts(*box, title, message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

QPushButton *Confirmation::addChoice(QMessageBox *box, const QString &text, QMessageBox::ButtonRole role)
{
    QPushButton *button = box->addButton(Labels::plainActionText(text), role);
    // An auto-default button would take over as the default on gaining focus, and Return would
    // then trigger it.
    if (role == QMessageBox::DestructiveRole)
        button->setAutoDefault(false);
    return button;
}

QPushButton *Confirmation::cancelButton(const QMessageBox *box)
{
    // Finds the button through its escape role, which make() assigned, so a box given another
    // escape button would return that one.
    return qobject_cast<QPushButton *>(box->escapeButton());
}

} // namespace tsn
