#pragma once
#include <QString>
#include <functional>

namespace tsn {

class AppModel;
class Desktop;
class OnDeviceTranslation;
class RunCenter;
class TelemetryService;
class UpdateChecker;

// The long-lived objects of the application that the screens of the main window work
// with. The application object owns them all; they outlive every screen.
struct AppContext {
    AppModel *model = nullptr;
    RunCenter *runs = nullptr;
    Desktop *desktop = nullptr;
    TelemetryService *telemetry = nullptr;
    UpdateChecker *updates = nullptr;
    OnDeviceTranslation *translation = nullptr;
    // Opens (or brings forward) the window with that id: "main" or "about".
    std::function<void(const QString &windowID)> openWindow;
};

} // namespace tsn
