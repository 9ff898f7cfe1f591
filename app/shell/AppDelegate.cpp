#include "app/shell/AppDelegate.h"

#include "app/model/TelemetryService.h"
#include "app/runs/RunKeyFile.h"

#include <QApplication>
#include <QWidget>

namespace tsn {

namespace {

// Main windows and windows of their own, not dialogs, tool windows or popups.
bool canBecomeMain(const QWidget *widget)
{
    return widget->isWindow() && widget->windowType() == Qt::Window;
}

} // namespace

AppDelegate::AppDelegate(TelemetryService &telemetry, QObject *parent) : QObject(parent), m_telemetry(telemetry)
{
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // The platforms say "reopen" by activating an application that shows no window.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationShouldHandleReopen(hasVisibleWindows());
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_telemetry.track(QStringLiteral("App.Launch"), {{QStringLiteral("edition"), QStringLiteral("crest")}});
}

void AppDelegate::applicationWillTerminate()
{
    // Nothing to save: every change was written when it was made. The children end with
    // the application (ChildLifetime: a step waiting for one gives up now; runs and
    // terminals end with their owners), and the runs' temporary API-key files must not
    // outlive it either.
    RunKeyFile::removeAll();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Only windows the user has: a minimised one counts, a closed one does not.
        if (!canBecomeMain(window) || (!window->isVisible() && !window->isMinimized()))
            continue;
        bringForward(*window);
    }
    return true;
}

void AppDelegate::bringForward(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

bool AppDelegate::hasVisibleWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *window) {
        return canBecomeMain(window) && window->isVisible() && !window->isMinimized();
    });
}

} // namespace tsn
