#pragma once

class QHBoxLayout;
class QWidget;

namespace tsn {

// A row that holds `widget` (a wrapping label, mostly) in its middle, for a column.
// Stretches either side rather than an alignment, so that a label's lines wrap at its
// (maximum) width instead of being cut at its one-line size. GUI thread only.
QHBoxLayout *centredRow(QWidget *widget);

} // namespace tsn
