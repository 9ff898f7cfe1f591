#pragma once
#include "app/model/AppContext.h"
#include "app/platform/Desktop.h"
#include "app/platform/OnDeviceTranslation.h"
#include "app/platform/SecretStore.h"
#include "core/UserDefaults.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <memory>

namespace tsn {

class AboutWindow;
class AppDelegate;
class AppModel;
class MainWindow;
class RunCenter;
class RunStatusImporter;
class TelemetryService;
class UpdateChecker;

// The application: it owns the long-lived objects of the process (user defaults,
// secret store, AppModel, RunCenter, RunStatusImporter, the update check, telemetry,
// the desktop layer and the delegate) and the two windows, "main" with the root view and
// the menu commands, and "about". Each time the main window is shown it runs the
// start-up tasks: a refresh of the projects when the onboarding is completed, and the
// start of the run-status importer. With "--demo" among the arguments it works on the
// demo workspace (see DemoLaunch). The program needs a QApplication first.
// GUI thread only.
class TessarinStudioApp : public QObject {
    Q_OBJECT
public:
    // What the system provides; an empty field gets the system's own: the defaults file
    // in the config folder, the Keychain (which a demo never reaches), the desktop, the
    // on-device translation. Tests put fakes here.
    struct Platform {
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<SecretStore> secrets;
        std::unique_ptr<Desktop> desktop;
        std::unique_ptr<OnDeviceTranslation> translation;
    };

    static inline const QString mainWindowID = QStringLiteral("main");
    static inline const QString aboutWindowID = QStringLiteral("about");

    // Builds the objects; shows nothing yet. `arguments` are the program's, with "--demo"
    // switching the demo on.
    explicit TessarinStudioApp(const QStringList &arguments, Platform platform = {}, QObject *parent = nullptr);
    ~TessarinStudioApp() override;

    // Names the application "Tessarin Studio" (its folders follow the name), gives it its
    // icon and Qt's German texts, and makes qtTextLocale() of the system's locale the
    // default locale; call it right after making the QApplication.
    static void configureApplication();
    // The locale of Qt's own texts (file choosers, message-box buttons) and of what the
    // interface names, counts and dates (language names such as "Englisch (Vereinigte
    // Staaten)"): the interface is German, so the user's German variant where
    // `userLocale` is German, else German.
    static QLocale qtTextLocale(const QLocale &userLocale);
    // Installs Qt's translations for qtTextLocale(`userLocale`) once per process; false
    // when they are not installed (Debian package qt6-translations-l10n).
    static bool loadQtTranslations(const QLocale &userLocale);
    // The program: QApplication, the application object, launch(), the event loop.
    static int main(int argc, char **argv);

    // Removes the key files that earlier runs left, opens the main window and, once the
    // event loop runs, tells the delegate that launching has finished.
    void launch();
    // Opens the window "main" or "about", or brings it forward when it is open; there is
    // one of each.
    void openWindow(const QString &windowID);

    bool isDemo() const { return m_demo; }
    const AppContext &context() const { return m_context; }
    UserDefaults &defaults() const { return *m_defaults; }
    AppModel &model() const { return *m_model; }
    RunCenter &runs() const { return *m_runs; }
    RunStatusImporter &runStatus() const { return *m_runStatus; }
    AppDelegate &delegate() const { return *m_delegate; }
    UpdateChecker &updates() const { return *m_updates; }
    TelemetryService &telemetry() const { return *m_telemetry; }
    // Null until the window was first opened.
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    AboutWindow *aboutWindow() const { return m_aboutWindow.get(); }

private:
    void runStartupTasks();

    bool m_demo;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<UserDefaults> m_demoDefaults; // the model's, in a demo
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<OnDeviceTranslation> m_translation;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<RunCenter> m_runs;
    std::unique_ptr<RunStatusImporter> m_runStatus;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<AppDelegate> m_delegate;
    AppContext m_context;
    // Windows go first, before anything they show.
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<AboutWindow> m_aboutWindow;
};

} // namespace tsn
