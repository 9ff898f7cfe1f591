#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace tsn {

// Scrolls a list that reorders by dragging while such a drag runs: the pointer near the
// top or bottom edge of the list's scroll area, or past it, scrolls it, the faster the
// nearer (on a project page the top edge is the lower edge of the header pinned over the
// page); and the wheel scrolls it, which Qt's drag loop would otherwise swallow. After each
// step the drag is told the pointer anew, so that the drop lands on what is under the
// pointer now. The widget that starts the drag holds one for as long as the drag runs:
//     const DragScroll scroll(this);
//     drag->exec(Qt::MoveAction);
// It follows the scroll areas `source` lies in (or is), the innermost that can still move
// that way first. GUI thread only.
class DragScroll : public QObject {
    Q_OBJECT
public:
    // The band along the top and bottom edges that scrolls, and the step at its outer
    // side (the pointer at or past the edge); a step every `interval`.
    static constexpr int edge = 32;
    static constexpr int fastestStep = 24;
    static constexpr int interval = 16; // ms

    explicit DragScroll(QWidget *source);
    ~DragScroll() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step();
    // Where the pointer is, as the drag last told it; `fromMouse` when Qt's drag loop
    // follows the mouse itself (it then takes a posted mouse move as the pointer's).
    void follow(QPoint global, bool fromMouse);
    bool scrollBy(QAbstractScrollArea *area, int pixels);
    void retarget();

    QList<QPointer<QAbstractScrollArea>> m_areas; // innermost first
    QTimer m_timer;
    std::optional<QPoint> m_pointer;
    bool m_pointerFromMouse = false;
    bool m_filtering = false;
};

} // namespace tsn
