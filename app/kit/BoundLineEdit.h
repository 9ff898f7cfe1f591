#pragma once
#include "app/kit/Binding.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace tsn {

// How a bound field follows the changes others make to its value.
enum class BoundLineEditSync {
    // At once; a change that matches what the field holds leaves the cursor where it is.
    Always,
    // Only while the field has no focus, and once more when it loses it. For values that
    // the binding normalises (parsed numbers, trimmed texts): taking the normalised value
    // back at every keystroke would make "0,05" ("0,0" reads 0) or "a b" ("a " reads "a")
    // impossible to type.
    WhenNotFocused,
};

// A text field that writes `value` at every keystroke and shows the changes others make
// to it as `sync` says. GUI thread only.
QLineEdit *boundLineEdit(const Binding<QString> &value, const QString &placeholder, QWidget *parent,
                         BoundLineEditSync sync = BoundLineEditSync::Always);

} // namespace tsn
