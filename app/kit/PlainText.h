#pragma once
#include <QString>

namespace tsn {

// Outside text (from a project file, a transcript, a process, the network) made to show
// exactly as it is where Qt would otherwise read markup into it. GUI thread only.
namespace PlainText {

// A tooltip: Qt takes a tooltip for rich text when it looks like markup, so the text goes
// in escaped, as rich text of its own. An empty text stays empty (no tooltip).
QString toolTip(const QString &text);

// The text of a button or a menu entry, where "&" marks a shortcut key: each one doubled.
QString actionText(const QString &text);

} // namespace PlainText

} // namespace tsn
