#pragma once
#include "core/support/CancelToken.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace tsn {

// Runs one child to its end on the calling thread, which it blocks: for workers that
// treat a program as one step (ImageMagick, the agent tools, simctl), never the GUI
// thread. The child gets its own process group, the null device as standard input and
// separate pipes for standard output and standard error (or one for both), drained while
// it runs so that a long output cannot stall it. At the deadline, when the cancel token
// is set, or when the application quits (ChildLifetime::isQuitting), the child's whole
// process group gets SIGTERM, then SIGKILL after the grace period (at the quit at most
// ChildLifetime::quitGraceMilliseconds), and the child is reaped before run() returns.
// Once the application quits, no child starts: run() ends as cancelled at once.
class BlockingProcess {
public:
    struct Spec {
        // Every child the application waits for has a deadline that suits its job.
        explicit Spec(std::chrono::milliseconds deadline) : deadline(deadline) {}

        QString program; // a path
        QStringList arguments;
        QString workingDirectory;           // empty: the application's
        QMap<QString, QString> environment; // over the application's; empty: unchanged
        bool keepStandardOutput = true;     // false: sent to the null device
        bool keepStandardError = true;      // false: sent to the null device
        bool mergeOutput = false; // standard error into standardOutput, in the order written
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds stopGrace{2000};          // between SIGTERM and SIGKILL
        std::optional<CancelToken> cancel;
    };

    enum class End {
        Exited,        // exitCode is the exit status
        Crashed,       // exitCode is the number of the signal that ended it
        TimedOut,      // ended at the deadline
        Cancelled,     // ended through the cancel token or the quit, or not started at the quit
        FailedToStart, // launchError says why
    };

    struct Result {
        End end = End::FailedToStart;
        int exitCode = -1;
        QByteArray standardOutput; // empty unless kept
        QByteArray standardError;  // empty unless kept
        QString launchError; // the system's reason, FailedToStart only

        bool succeeded() const { return end == End::Exited && exitCode == 0; }
    };

    static Result run(const Spec &spec);

    // What a step that ran out of time says where it was started: "Keine Antwort <from>
    // nach <deadline>: <what> wurde abgebrochen.", e.g. with "vom Simulator" and "der
    // Befehl" after 30 s "Keine Antwort vom Simulator nach 30 s: der Befehl wurde
    // abgebrochen."
    static QString timedOutMessage(const QString &from, std::chrono::milliseconds deadline, const QString &what);
};

} // namespace tsn
