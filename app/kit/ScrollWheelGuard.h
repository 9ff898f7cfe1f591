#pragma once
#include <QObject>

class QWheelEvent;
class QWidget;

namespace tsn {

// Keeps the mouse wheel from changing values by accident: a wheel over a slider, combo
// box or spin box that has no keyboard focus scrolls the scroll area around the control
// instead, as it would over a label; a control the user has focused (by a click or Tab)
// still takes the wheel. So that the wheel itself does not focus such a control, their
// wheel focus is lowered to click-and-Tab focus as they are polished. Controls outside
// any scroll area keep the wheel. Watches every widget of the application once
// installed. GUI thread only.
class ScrollWheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs itself as an event filter of the application, once; it is its child.
    static ScrollWheelGuard *install();

    // A control whose value the wheel changes: a slider or dial (not a scroll bar), a
    // combo box, a spin box.
    static bool isGuarded(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // Hands the wheel over `control` to the scroll areas around it, innermost first, until
    // one takes it; false when there is none.
    static bool scrollAround(QWidget *control, QWheelEvent *event);
};

} // namespace tsn
