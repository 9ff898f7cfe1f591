/*
 * Sizes the window around it from a minimum size and the visible area of the window's screen.
 * Construction, a new minimum, a change of parent, showing and a screen change all lead to
 * apply(), which finds the hosting window and its screen anew each time.
 */
#include "app/shell/WindowSizeConfigurator.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tsn {

namespace {
// Room left below a window as tall as the visible area.
constexpr int bottomAllowance = 4;
} // namespace

WindowSizeConfigurator::WindowSizeConfigurator(QSize minSize, QWidget *parent) : QWidget(parent), m_minSize(minSize)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    // The event() override is not reached while the base constructor sets the parent, so the first
    // sizing is done here.
    apply();
}

void WindowSizeConfigurator::setMinSize(QSize minSize)
{
    m_minSize = minSize;
    apply();
}

std::optional<QSize> WindowSizeConfigurator::maximumSize(QSize minSize, std::optional<QRect> visibleArea)
{
    if (!visibleArea)
        return std::nullopt;
    // With a minimum of 900 x 600, an area of 1920 x 1040 gives 1920 x 1036, and one of 800 x 500
    // gives 900 x 600.
    return QSize(std::max(minSize.width(), visibleArea->width()),
                 std::max(minSize.height(), visibleArea->height() - bottomAllowance));
}

void WindowSizeConfigurator::sizeWindow(QWidget *window, QSize minSize, std::optional<QRect> visibleArea)
{
    window->setMinimumSize(minSize);
    // Without a visible area, a maximum set earlier stays in force.
    if (const std::optional<QSize> maximum = maximumSize(minSize, visibleArea))
        window->setMaximumSize(*maximum);
}

bool WindowSizeConfigurator::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        apply();
    return handled;
}

void WindowSizeConfigurator::apply()
{
    if (isWindow())
        return; // taken out of its window: nothing to size
    QWidget *host = window();
    const QScreen *screen = host->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    sizeWindow(host, m_minSize, screen ? std::optional(screen->availableGeometry()) : std::nullopt);

    // Null until the native window exists; a later Show event brings another chance to connect.
    QWindow *handle = host->windowHandle();
    if (handle && handle != m_watched) {
        // Only the current host's window is followed, so a former host's screen changes no longer
        // resize the new one.
        if (m_watched)
            disconnect(m_watched, &QWindow::screenChanged, this, nullptr);
        m_watched = handle;
        connect(handle, &QWindow::screenChanged, this, &WindowSizeConfigurator::apply);
    }
}

} // namespace tsn
