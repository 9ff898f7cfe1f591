#include "app/kit/ScrollWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace tsn {

namespace {

// The guarded control `widget` belongs to: itself, or the control whose part it is (the
// text field of a spin box or an editable combo box); null for none.
QWidget *guardedControl(QWidget *widget)
{
    for (QWidget *up = widget; up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (ScrollWheelGuard::isGuarded(up))
            return up;
    }
    return nullptr;
}

} // namespace

ScrollWheelGuard *ScrollWheelGuard::install()
{
    if (auto *installed = qApp->findChild<ScrollWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *guard = new ScrollWheelGuard(qApp);
    qApp->installEventFilter(guard);
    return guard;
}

bool ScrollWheelGuard::isGuarded(const QWidget *widget)
{
    if (qobject_cast<const QAbstractSlider *>(widget))
        return !qobject_cast<const QScrollBar *>(widget);
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool ScrollWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Combo and spin boxes take focus from the wheel before anyone sees the event,
        // which would let the next notch change them.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && isGuarded(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    QWidget *control = guardedControl(static_cast<QWidget *>(watched));
    if (!control || control->hasFocus())
        return false;
    return scrollAround(control, static_cast<QWheelEvent *>(event));
}

bool ScrollWheelGuard::scrollAround(QWidget *control, QWheelEvent *event)
{
    bool inArea = false;
    for (QWidget *up = control->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
        if (!area || area->viewport() != up)
            continue;
        inArea = true;
        // Sent, not posted: it reaches the viewport as a wheel over the viewport would.
        QWheelEvent scroll(up->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                           event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                           event->inverted(), event->source(), event->pointingDevice());
        scroll.setTimestamp(event->timestamp());
        scroll.setAccepted(false);
        QCoreApplication::sendEvent(up, &scroll);
        if (scroll.isAccepted())
            break; // a pane at its end leaves the wheel to the one around it
    }
    if (!inArea)
        return false;
    // Taken, even when no pane could move: the control keeps its value either way.
    event->accept();
    return true;
}

} // namespace tsn
