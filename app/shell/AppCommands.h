#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace tsn {

class AppModel;

// The menu commands of the main window: "Über Tessarin Studio" opens the about window,
// "Einstellungen…" (Ctrl/⌘ + comma) selects the settings in the sidebar, "Projekte aktualisieren"
// (Ctrl/⌘ + R) starts a refresh of the projects without waiting for it; a refresh
// already running is no reason not to start another. "Beenden" quits, as the
// application menu of every desktop offers. On macOS the about, settings and quit items
// move into the application menu. `model` must outlive the commands. GUI thread only.
class AppCommands : public QObject {
    Q_OBJECT
public:
    AppCommands(AppModel &model, std::function<void(const QString &windowID)> openWindow, QMenuBar &menuBar,
                QObject *parent = nullptr);

    QMenu *applicationMenu() const { return m_applicationMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QAction *aboutAction() const { return m_about; }
    QAction *settingsAction() const { return m_settings; }
    QAction *refreshAction() const { return m_refresh; }
    QAction *quitAction() const { return m_quit; }

private:
    QMenu *m_applicationMenu;
    QMenu *m_viewMenu;
    QAction *m_about;
    QAction *m_settings;
    QAction *m_refresh;
    QAction *m_quit;
};

} // namespace tsn
