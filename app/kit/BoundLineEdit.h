#pragma once
#include "app/kit/Binding.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace tsn {

// A text field that writes `value` at every keystroke and shows the changes others make
// to it (a change that matches what the field holds leaves the cursor where it is).
// GUI thread only.
QLineEdit *boundLineEdit(const Binding<QString> &value, const QString &placeholder, QWidget *parent);

} // namespace tsn
