#pragma once
#include <QSplitter>
#include <QSplitterHandle>

namespace tsn {

// A split view: panes side by side (or stacked) with the visible divider of the platform
// between them, a hairline in the separator colour that follows the palette. The divider
// is one point wide but takes the mouse a few points either side, so it is easy to drag.
// GUI thread only.
class SplitView : public QSplitter {
    Q_OBJECT
public:
    explicit SplitView(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};

// The divider between two panes of a SplitView.
class SplitViewHandle : public QSplitterHandle {
    Q_OBJECT
public:
    SplitViewHandle(Qt::Orientation orientation, QSplitter *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tsn
