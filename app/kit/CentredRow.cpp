/*
 * The widget's stretch of 100 far outweighs the side stretches, so it widens before they do.
 */
#include "app/kit/CentredRow.h"

#include <QHBoxLayout>

namespace tsn {

QHBoxLayout *centredRow(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget, 100);
    row->addStretch(1);
    return row;
}

} // namespace tsn
