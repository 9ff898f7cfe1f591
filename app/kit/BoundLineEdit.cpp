/*
 * Ties a line edit to a binding in both directions, with one shared function that refreshes the
 * field.
 */
#include "app/kit/BoundLineEdit.h"

#include <QLineEdit>

namespace tsn {

QLineEdit *boundLineEdit(const Binding<QString> &value, const QString &placeholder, QWidget *parent,
                         BoundLineEditSync sync)
{
    auto *field = new QLineEdit(value.value(), parent);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(false);
    // textEdited fires for typing but not for setText(), so a refresh by follow() is not written
    // back to the binding.
    QObject::connect(field, &QLineEdit::textEdited, field, [value](const QString &text) { value.setValue(text); });
    const auto follow = [field, value] {
        const QString current = value.value();
        if (field->text() != current)
            field->setText(current);
    };
    if (sync == BoundLineEditSync::Always) {
        value.observe(field, follow);
        return field;
    }
    value.observe(field, [field, follow] {
        if (!field->hasFocus())
            follow();
    });
    // Catches up on changes skipped while the field had focus; pressing Return triggers it too.
    QObject::connect(field, &QLineEdit::editingFinished, field, follow);
    return field;
}

} // namespace tsn
