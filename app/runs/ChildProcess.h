#pragma once
#include "app/platform/ChildLifetime.h"
#include "core/support/LineBuffer.h"

#include <QMap>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QStringList>

class QProcess;
class QSocketNotifier;

namespace tsn {

// The application's one way to run a child process. The child gets its own process
// group, the null device as standard input and one pipe for standard output and
// standard error, whose bytes arrive as lines in the order written. The events form a
// stream: lines, then exactly one finished(), then nothing. stop() ends the stream and
// the child's whole process group. Lives on a thread with an event loop (the GUI thread
// for models); events are delivered there.
//
// Ending a group follows one policy: terminate (SIGTERM), wait briefly, kill (SIGKILL),
// reap. While the event loop runs, the kill comes after the grace period; once it has
// ended (the application quits), endStoppedChildren() waits at most the quit grace and
// kills what is left, so no child outlives the application and no process object is
// left behind. It runs by itself when the application object is destroyed. An
// application that ends without either (killed, crashed) takes the groups of its running
// children with it all the same (ProcessGroup, ChildLifetime).
class ChildProcess : public QObject {
    Q_OBJECT
public:
    struct Spec {
        QString executable; // a path; "/usr/bin/env" to look the program up on PATH
        QStringList arguments;
        QString workingDirectory;
        QMap<QString, QString> environment; // over the application's, PATH included
        QString launchFailureMessage;       // "Konnte … nicht starten"
    };

    // Put in front of the inherited search path of every child.
    static constexpr QLatin1StringView pathPrefix{"/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:"};
    // Between the terminate request to the group and the kill.
    static constexpr int stopGraceMilliseconds = 3000;
    // The longest the quit waits for stopped children before it kills them.
    static constexpr int quitGraceMilliseconds = ChildLifetime::quitGraceMilliseconds;
    // The exit code of a child that could not be started.
    static constexpr int launchFailureCode = 127;

    explicit ChildProcess(Spec spec, QObject *parent = nullptr);
    // A child still running is stopped as by stop().
    ~ChildProcess() override;

    // Starts the child, once. No event is emitted from inside start(), so connecting
    // right after it misses nothing. A child that cannot be started gives one line
    // (the launch-failure message, ": " and the reason) and finished(127).
    void start();
    // Ends the stream: no further events. A running child's process group gets SIGTERM,
    // then SIGKILL after the grace period; the child is reaped.
    void stop();
    bool isRunning() const;
    // The child's process id (also its process group), 0 when none runs.
    qint64 processId() const;

    // Ends the children of this thread that were stopped and are not reaped yet, without
    // an event loop: waits until their grace period is over, at most the quit grace,
    // then kills their groups, reaps them and deletes their process objects. Blocks.
    static void endStoppedChildren();

Q_SIGNALS:
    // Complete lines, without their line feeds, in output order, as soon as they are
    // read: a child that prints fast gives many batches of thousands of lines. Each is
    // folded in at once, so the output never piles up in memory; whoever shows it passes
    // its changes on at a bounded rate (ChangeThrottle).
    void linesReceived(const tsn::LineBatch &lines);
    // The exit status (the signal number when the child was killed), or 127.
    void finished(int exitCode);

private:
    void readAvailable();
    // Reads what the pipe holds into the unfolded bytes until they hold `limit`; closes
    // the pipe at its end.
    void readOutput(qsizetype limit);
    // Emits the lines the unfolded bytes complete (and, at the end, the rest).
    void foldOutput(bool toEnd = false);
    void closeOutput();
    void childFinished(int exitCode);
    void failLaunch(const QString &reason);

    Spec m_spec;
    QProcess *m_process = nullptr; // owned; handed to the group's reaper when stopped
    // The read end of the child's output pipe, non-blocking; -1 once closed. The runner
    // reads it itself: through the process object every byte was buffered and copied
    // twice more, which cost several times what the child spent writing it.
    int m_output = -1;
    QSocketNotifier *m_outputNotifier = nullptr;
    QByteArray m_unfolded; // read, not split into lines yet; its memory is reused
    QTimer m_foldTimer;
    LineBuffer m_buffer;
    bool m_started = false;
    bool m_ended = false; // no more events
};

} // namespace tsn
