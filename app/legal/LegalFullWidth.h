#pragma once

class QWidget;

namespace tsn {

// Makes `column` exactly as wide as the visible area of the QScrollArea that holds it
// (now or once it is put into one), following that area's width; its height is its own.
// Outside a scroll area the column is left as it is. Returns `column`. GUI thread only.
QWidget *legalFullWidth(QWidget *column);

} // namespace tsn
