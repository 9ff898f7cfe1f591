#pragma once
#include <QObject>

class QWidget;

namespace tsn {

class TelemetryService;

// What the application does at the turning points of its life: the usage event when
// launching has finished, bringing its windows back when the user reopens it without a
// visible window (the Dock icon on macOS), and at quit removing the API-key files that
// runs still hold. Closing the last window quits the application; state is written when
// it changes, and the quit ends every child process (ChildLifetime).
// `telemetry` must outlive the delegate. GUI thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(TelemetryService &telemetry, QObject *parent = nullptr);

    // Sends "App.Launch" with "edition" = "crest"; nothing when usage statistics are off.
    void applicationDidFinishLaunching();
    // Called once when the application is about to quit: removes the temporary API-key
    // files that runs still hold.
    void applicationWillTerminate();
    // Without visible windows, shows every window that can become the main window again
    // and brings it to the front. Always true: the platform's own handling follows.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // True: closing the last window quits.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    // Shows `window`, not minimised, in front of the others and active.
    static void bringForward(QWidget &window);
    // Whether any top-level window is on screen and not minimised.
    static bool hasVisibleWindows();

private:
    TelemetryService &m_telemetry;
};

} // namespace tsn
