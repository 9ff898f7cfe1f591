/*
 * Fills the menu bar with an application menu and a view menu and connects their actions. The
 * about entry goes through the `openWindow` callback, the settings and refresh entries call the
 * model, and quit goes to the application object. All of this happens once, in the constructor.
 */
#include "app/shell/AppCommands.h"

#include "app/model/AppModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace tsn {

AppCommands::AppCommands(AppModel &model, std::function<void(const QString &windowID)> openWindow,
                         QMenuBar &menuBar, QObject *parent)
    : QObject(parent)
{
    m_applicationMenu = menuBar.addMenu(QStringLiteral("Tessarin Studio"));
    m_about = m_applicationMenu->addAction(QStringLiteral("Über Tessarin Studio"));
    // The explicit menu roles take the place of Qt's guess from an entry's text.
    m_about->setMenuRole(QAction::AboutRole);
    m_applicationMenu->addSeparator();
    m_settings = m_applicationMenu->addAction(QStringLiteral("Einstellungen…"));
    m_settings->setMenuRole(QAction::PreferencesRole);
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_applicationMenu->addSeparator();
    m_quit = m_applicationMenu->addAction(QStringLiteral("Beenden"));
    m_quit->setMenuRole(QAction::QuitRole);
    m_quit->setShortcut(QKeySequence::Quit);

    m_viewMenu = menuBar.addMenu(QStringLiteral("Darstellung"));
    m_refresh = m_viewMenu->addAction(QStringLiteral("Projekte aktualisieren"));
    m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    // The callback is moved into the lambda and lives as long as the connection; the parameter is
    // empty afterwards.
    connect(m_about, &QAction::triggered, this, [openWindow = std::move(openWindow)] {
        openWindow(QStringLiteral("about"));
    });
    // Through the sidebar's selection, as a click on "Einstellungen" does, so that the
    // sidebar highlights the settings rather than the project shown before; the model
    // notifies only of what really changes.
    connect(m_settings, &QAction::triggered, &model, [&model] { model.setSidebarSelection(SidebarItem::settings()); });
    connect(m_refresh, &QAction::triggered, &model, [&model] { model.refresh(); });
    // Queued, so that the application quits from the event loop, once the handling of the menu
    // click or shortcut has returned.
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace tsn
