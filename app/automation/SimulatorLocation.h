#pragma once
#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>

// Sets or clears the simulated location of the booted simulator with "xcrun simctl
// location booted …", so that the app under test sees a chosen place. Nothing throws:
// every failure is an outcome that is not ok, with a message for the user. Each call
// starts its own process on the thread pool; calls are not serialised. A call that gets
// no answer within its deadline, or that the application's quit overtakes, ends simctl's
// process group. Callable from any thread; the futures finish on a pool thread.
namespace tsn::SimulatorLocation {

struct Outcome {
    bool ok = false;
    // The operation's success text, else simctl's own message, the exit-status text or
    // why xcrun could not be found or started.
    QString message;

    bool operator==(const Outcome &) const = default;
};

// A location command answers at once; a simulator service that hangs never does.
constexpr std::chrono::milliseconds defaultDeadline{std::chrono::seconds(30)};

// "simctl location booted set <latitude>,<longitude>", the pair as one argument, each
// number the shortest text that reads back as the same double ("52.52,13.405").
// Success: "Standort gesetzt".
QFuture<Outcome> set(double latitude, double longitude, std::chrono::milliseconds deadline = defaultDeadline);
// "simctl location booted clear". Success: "Standort zurückgesetzt".
QFuture<Outcome> clear(std::chrono::milliseconds deadline = defaultDeadline);
// "xcrun simctl <arguments>" with standard output and standard error in one stream.
// Exit status 0 gives `success`; another status gives the trimmed output, or, when
// there is none, "Fehler (Code <status>) — läuft ein Simulator?". Past the deadline:
// "Keine Antwort vom Simulator nach <deadline>: der Befehl wurde abgebrochen."
QFuture<Outcome> run(const QStringList &arguments, const QString &success,
                     std::chrono::milliseconds deadline = defaultDeadline);

} // namespace tsn::SimulatorLocation
