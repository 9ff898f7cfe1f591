#include "app/kit/DragScroll.h"

#include "app/kit/ProjectScroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

namespace tsn {

namespace {

QRect viewportOnScreen(const QAbstractScrollArea *area)
{
    const QWidget *viewport = area->viewport();
    return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
}

// Where the list shows, on screen: the viewport, less a project page's header while it is
// pinned over the top of it (its lower edge is the edge the user drags to).
QRect shownOnScreen(const QAbstractScrollArea *area)
{
    QRect shown = viewportOnScreen(area);
    if (const auto *page = qobject_cast<const ProjectScroll *>(area); page && page->isHeaderPinned()) {
        const QWidget *header = page->header();
        shown.setTop(std::max(shown.top(), header->mapToGlobal(QPoint(0, header->height())).y()));
    }
    return shown;
}

// The step for a pointer `depth` pixels into the edge band: slow at its inner side,
// fastest at the edge and past it.
int stepAt(int depth)
{
    const int into = std::clamp(depth, 1, DragScroll::edge);
    return 2 + (DragScroll::fastestStep - 2) * into / DragScroll::edge;
}

} // namespace

DragScroll::DragScroll(QWidget *source)
{
    for (QWidget *widget = source; widget; widget = widget->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            m_areas.append(area);
        if (widget->isWindow())
            break;
    }
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &DragScroll::step);
    m_timer.start();
    // The drag loop puts a filter of its own on the application once the drag has begun,
    // after this is made; the filter installed last runs first, so this one goes in at the
    // loop's first turn.
    QTimer::singleShot(0, this, [this] {
        qApp->installEventFilter(this);
        m_filtering = true;
    });
}

DragScroll::~DragScroll()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

bool DragScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        follow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint(), true);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (const auto *widget = qobject_cast<QWidget *>(watched))
            follow(widget->mapToGlobal(static_cast<QDropEvent *>(event)->position().toPoint()), false);
        break;
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        for (const QPointer<QAbstractScrollArea> &area : std::as_const(m_areas)) {
            if (!area || !area->isVisible() || !viewportOnScreen(area).contains(global))
                continue;
            int pixels = -wheel->pixelDelta().y();
            if (pixels == 0) {
                const double lines = wheel->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
                pixels = -qRound(lines * area->verticalScrollBar()->singleStep());
            }
            if (scrollBy(area, pixels))
                retarget();
            return true; // the drag loop would swallow it
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void DragScroll::follow(QPoint global, bool fromMouse)
{
    m_pointer = global;
    m_pointerFromMouse = fromMouse;
}

void DragScroll::step()
{
    if (!m_pointer)
        return;
    const QPoint pointer = *m_pointer;
    for (const QPointer<QAbstractScrollArea> &area : std::as_const(m_areas)) {
        if (!area || !area->isVisible())
            continue;
        const QRect view = shownOnScreen(area);
        if (pointer.x() < view.left() || pointer.x() > view.right())
            continue;
        int pixels = 0;
        if (pointer.y() < view.top() + edge)
            pixels = -stepAt(view.top() + edge - pointer.y());
        else if (pointer.y() > view.bottom() - edge)
            pixels = stepAt(pointer.y() - (view.bottom() - edge));
        if (pixels != 0 && scrollBy(area, pixels)) {
            retarget();
            return;
        }
    }
}

bool DragScroll::scrollBy(QAbstractScrollArea *area, int pixels)
{
    QScrollBar *bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + pixels);
    return bar->value() != before;
}

void DragScroll::retarget()
{
    // The list moved under a pointer that stood still: without a move, the drag would still
    // aim at what was under it before and drop there. A loop that follows the mouse itself
    // takes a posted move as the pointer's and aims anew.
    if (!m_pointer || !m_pointerFromMouse || m_areas.isEmpty() || !m_areas.first())
        return;
    QWindow *window = m_areas.first()->window()->windowHandle();
    if (!window)
        return;
    const QPointF local = window->mapFromGlobal(*m_pointer);
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseMove, local, local, QPointF(*m_pointer), Qt::NoButton,
                                                        Qt::LeftButton, QGuiApplication::keyboardModifiers()));
}

} // namespace tsn
