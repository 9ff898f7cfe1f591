#pragma once
#include <QMouseEvent>
#include <QWidget>

namespace tsn {

// A click on a plain widget that acts on its release: the left button pressed and
// released on it. Qt hands a release to the widget under the pointer also when the press
// went elsewhere (the press that closed a drop-down list, one in another window), so a
// widget that acted on any release would answer a click nobody made on it. GUI thread.
class WidgetClick {
public:
    // From mousePressEvent(): remembers a left press and accepts it, so that its release
    // comes to the same widget. False for other buttons (the event is left as it is).
    bool press(QMouseEvent *event)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        event->accept();
        return true;
    }

    // From mouseReleaseEvent(): true when this release ends a left press that began on
    // `widget` and lies inside it. Forgets the press either way.
    bool release(const QMouseEvent *event, const QWidget &widget)
    {
        const bool pressedHere = std::exchange(m_pressed, false);
        return pressedHere && event->button() == Qt::LeftButton
            && widget.rect().contains(event->position().toPoint());
    }

    // From hideEvent(): a widget that went away mid-click forgets the press.
    void reset() { m_pressed = false; }

private:
    bool m_pressed = false;
};

} // namespace tsn
