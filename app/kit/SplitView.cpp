#include "app/kit/SplitView.h"

#include "app/kit/Colors.h"

#include <QPainter>

namespace tsn {

SplitView::SplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    // One point: QSplitterHandle widens the grab area of so thin a handle by itself.
    setHandleWidth(1);
}

QSplitterHandle *SplitView::createHandle() { return new SplitViewHandle(orientation(), this); }

SplitViewHandle::SplitViewHandle(Qt::Orientation orientation, QSplitter *parent) : QSplitterHandle(orientation, parent)
{
}

void SplitViewHandle::paintEvent(QPaintEvent *)
{
    // Only the contents are painted; the margins around them are the wider grab area.
    QPainter painter(this);
    painter.fillRect(contentsRect(), Colors::separator(this));
}

} // namespace tsn
