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
// treat a program as one step (ImageMagick, the agent tools), never the GUI thread.
// The child gets its own process group, the null device as standard input and separate
// pipes for standard output and standard error (or one for both), drained while it runs
// so that a long output cannot stall it. At the deadline, or when the cancel token is set, the
// child's whole process group gets SIGTERM, then SIGKILL after the grace period, and
// the child is reaped before run() returns.
class BlockingProcess {
public:
    struct Spec {
        QString program; // a path
        QStringList arguments;
        QString workingDirectory;           // empty: the application's
        QMap<QString, QString> environment; // over the application's; empty: unchanged
        bool keepStandardOutput = true;     // false: sent to the null device
        bool keepStandardError = true;      // false: sent to the null device
        bool mergeOutput = false; // standard error into standardOutput, in the order written
        std::optional<std::chrono::milliseconds> deadline; // none: waits as long as it takes
        std::chrono::milliseconds stopGrace{2000};          // between SIGTERM and SIGKILL
        std::optional<CancelToken> cancel;
    };

    enum class End {
        Exited,        // exitCode is the exit status
        Crashed,       // exitCode is the number of the signal that ended it
        TimedOut,      // ended at the deadline
        Cancelled,     // ended through the cancel token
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
};

} // namespace tsn
