/*
 * Places the root view in the window and the commands in its menu bar, and sets a starting size
 * that suits the primary screen. A show from code is passed on as contentShown(), after the base
 * class has handled it.
 */
#include "app/shell/MainWindow.h"

#include "app/model/AppContext.h"
#include "app/shell/AppCommands.h"
#include "app/shell/RootView.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>

namespace tsn {

MainWindow::MainWindow(const AppContext &context, RootScreens screens, QWidget *parent)
    : QMainWindow(parent),
      m_root(new RootView(context, std::move(screens), this)),
      m_commands(new AppCommands(*context.model, context.openWindow, *menuBar(), this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tessarin Studio"));
    setUnifiedTitleAndToolBarOnMac(true);
    setCentralWidget(m_root);
    setMinimumSize(RootView::minimumWindowSize);
    QSize size = initialSize;
    // The minimum is applied last and wins: 1024 × 700 available gives that size, 800 × 560 gives
    // 900 × 600.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(RootView::minimumWindowSize);
    resize(size);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Q_EMIT contentShown();
}

} // namespace tsn
