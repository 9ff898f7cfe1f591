#include "app/kit/BoundLineEdit.h"

#include <QLineEdit>

namespace tsn {

QLineEdit *boundLineEdit(const Binding<QString> &value, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(value.value(), parent);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(false);
    QObject::connect(field, &QLineEdit::textEdited, field, [value](const QString &text) { value.setValue(text); });
    value.observe(field, [field, value] {
        if (field->text() != value.value())
            field->setText(value.value());
    });
    return field;
}

} // namespace tsn
