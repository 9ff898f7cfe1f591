#include "app/shell/TessarinStudioApp.h"

#include "app/appstoreconnect/FastlaneAPIKeyFile.h"
#include "app/kit/ScrollWheelGuard.h"
#include "app/kit/WindowPlacer.h"
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/model/TelemetryService.h"
#include "app/model/UpdateChecker.h"
#include "app/platform/Desktop.h"
#include "app/platform/KeychainSecretStore.h"
#include "app/platform/OnDeviceTranslation.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusImporter.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppIcon.h"
#include "app/shell/DemoLaunch.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootScreens.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>

namespace tsn {

namespace {

template <typename T, typename Make>
std::unique_ptr<T> orElse(std::unique_ptr<T> given, Make make)
{
    return given ? std::move(given) : make();
}

} // namespace

TessarinStudioApp::TessarinStudioApp(const QStringList &arguments, Platform platform, QObject *parent)
    : QObject(parent), m_demo(DemoEnvironment::containsDemoArgument(arguments))
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    m_defaults = orElse(std::move(platform.defaults),
                        [] { return UserDefaults::atFile(UserDefaults::defaultFilePath()); });
    // A settings file that could not be read is set aside now, not at the first change,
    // so that the window can say so from the start: without it the onboarding is back
    // and hidden projects show again.
    m_defaults->setAsideUnreadable();
    // In a demo the model keeps its credentials in memory and never reaches this store.
    m_secrets = orElse(std::move(platform.secrets), [] { return std::make_unique<KeychainSecretStore>(); });
    m_desktop = orElse(std::move(platform.desktop), [] { return std::make_unique<Desktop>(); });
    m_translation = orElse(std::move(platform.translation), [] { return OnDeviceTranslation::system(); });

    UserDefaults *modelDefaults = m_defaults.get();
    if (m_demo) {
        m_demoDefaults = DemoLaunch::sandboxDefaults(*m_defaults);
        modelDefaults = m_demoDefaults.get();
    }
    // The model prepares the demo workspace and puts in the demo's credentials and states.
    m_model = std::make_unique<AppModel>(*modelDefaults, *m_secrets,
                                         m_demo ? AppModel::Mode::Demo : AppModel::Mode::Normal);
    if (const std::optional<QString> notice = m_defaults->setAsideNotice())
        m_model->addSetAsideNotice(*notice);
    // The build-step counts of demo runs stay with the demo.
    m_runs = std::make_unique<RunCenter>(*modelDefaults);
    m_runStatus = std::make_unique<RunStatusImporter>();

    SettingsStore &settings = m_model->settings();
    m_telemetry = std::make_unique<TelemetryService>(*m_defaults, settings.telemetryEndpoint());
    connect(&settings, &SettingsStore::telemetryEndpointChanged, m_telemetry.get(),
            [this] { m_telemetry->setEndpoint(m_model->settings().telemetryEndpoint()); });
    m_updates = std::make_unique<UpdateChecker>(UpdateChecker::Config{settings.updateConfigURL(), std::nullopt},
                                                *m_defaults, *m_desktop);
    m_delegate = std::make_unique<AppDelegate>(*m_telemetry);

    m_context.model = m_model.get();
    m_context.runs = m_runs.get();
    m_context.desktop = m_desktop.get();
    m_context.telemetry = m_telemetry.get();
    m_context.updates = m_updates.get();
    m_context.translation = m_translation.get();
    m_context.openWindow = [this](const QString &windowID) { openWindow(windowID); };
}

TessarinStudioApp::~TessarinStudioApp() = default;

void TessarinStudioApp::configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tessarin Studio"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessarin Studio"));
    // The reverse-DNS identifier, which names the application to the desktop.
    QGuiApplication::setDesktopFileName(KeychainSecretStore::defaultService());
    QGuiApplication::setWindowIcon(AppIcon::icon());
    loadQtTranslations(QLocale::system());
    // A German interface names languages in German, not in the system's language.
    QLocale::setDefault(qtTextLocale(QLocale::system()));
    // Windows and sheets open centred over their parent or the screen, not where the
    // window manager would put them.
    if (!qApp->findChild<WindowPlacer *>(QString(), Qt::FindDirectChildrenOnly))
        WindowPlacer::install();
    // The wheel scrolls the page under the pointer; it changes a slider, combo box or spin
    // box only once the user has focused it.
    ScrollWheelGuard::install();
}

QLocale TessarinStudioApp::qtTextLocale(const QLocale &userLocale)
{
    if (userLocale.language() == QLocale::German)
        return userLocale;
    return QLocale(QLocale::German, QLocale::Germany);
}

bool TessarinStudioApp::loadQtTranslations(const QLocale &userLocale)
{
    const QString name = QStringLiteral("qtbase");
    if (qApp->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(qApp);
    if (!translator->load(qtTextLocale(userLocale), name, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    translator->setObjectName(name);
    QCoreApplication::installTranslator(translator);
    return true;
}

int TessarinStudioApp::main(int argc, char **argv)
{
    QApplication application(argc, argv);
    configureApplication();
    TessarinStudioApp app(QCoreApplication::arguments());
    app.launch();
    return QApplication::exec();
}

void TessarinStudioApp::launch()
{
    FastlaneAPIKeyFile::removeStale();
    openWindow(mainWindowID);
    QTimer::singleShot(0, m_delegate.get(), &AppDelegate::applicationDidFinishLaunching);
}

void TessarinStudioApp::openWindow(const QString &windowID)
{
    if (windowID == mainWindowID) {
        if (!m_mainWindow) {
            m_mainWindow = std::make_unique<MainWindow>(m_context, RootScreens::standard());
            connect(m_mainWindow.get(), &MainWindow::contentShown, this, &TessarinStudioApp::runStartupTasks);
        }
        AppDelegate::bringForward(*m_mainWindow);
    } else if (windowID == aboutWindowID) {
        if (!m_aboutWindow)
            m_aboutWindow = std::make_unique<AboutWindow>(*m_desktop);
        AppDelegate::bringForward(*m_aboutWindow);
    }
}

void TessarinStudioApp::runStartupTasks()
{
    if (m_model->settings().onboardingCompleted())
        m_model->refresh();
    m_runStatus->start(*m_runs);
}

} // namespace tsn
