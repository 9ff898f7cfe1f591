#pragma once
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;
class QTimer;

namespace tsn {

// A child process in a pseudo-terminal of its own. The child leads a new session whose
// controlling terminal is the pseudo-terminal; its standard input, output and error are
// that terminal, and it ends with the application, however that ends (ChildLifetime).
// The master side is read on the owning thread: the bytes arrive as
// dataReceived() in the order written, then exactly one finished(). After EOF the child
// is reaped with a non-blocking wait on a short timer; there is no SIGCHLD handler, so
// QProcess keeps its own.
//
// terminate() closes the pseudo-terminal and sends SIGHUP and SIGTERM to the child's
// process group, and SIGKILL to whatever of the group is left after the grace period.
// Nothing blocks: the group is reaped in the background, also when the object is
// destroyed first. finished() still comes when the child ends while the object lives.
// Lives on a thread with an event loop (the GUI thread for views).
class PtyProcess : public QObject {
    Q_OBJECT
public:
    // Between the terminate request to the group and the kill.
    static constexpr int terminateGraceMilliseconds = 2000;
    // The status of a child whose program or working folder could not be used.
    static constexpr int launchFailureCode = 127;

    struct WindowSize {
        int columns = 80;
        int rows = 24;
        int pixelWidth = 0;
        int pixelHeight = 0;
    };

    explicit PtyProcess(QObject *parent = nullptr);
    // A child still running is terminated as by terminate().
    ~PtyProcess() override;

    // The child's environment: `environment`, else the application's; TERM=xterm-256color
    // and COLORTERM=truecolor over it, a UTF-8 LANG when it has none, and no COLUMNS or
    // LINES (the terminal has a size of its own).
    static QProcessEnvironment childEnvironment(const std::optional<QProcessEnvironment> &environment);

    // Starts `executable` (a path, or a name looked up on the child's PATH) once. A
    // program or working folder that cannot be used shows as a German line on the
    // terminal and the status 127. False, with nothing emitted, when no pseudo-terminal
    // or process could be made; errorString() says why.
    bool start(const QString &executable, const QStringList &arguments,
               const std::optional<QProcessEnvironment> &environment, const QString &workingFolder,
               WindowSize size);

    // Typed input for the child. Bytes the terminal cannot take at once wait, in order,
    // for room; nothing is written once the child's output has ended.
    void write(const QByteArray &bytes);
    // Tells the terminal (and through SIGWINCH the child's foreground group) its size.
    void setWindowSize(WindowSize size);
    void terminate();

    // True from start() until the child has ended.
    bool isRunning() const;
    // The child's process id (also its process group and session), 0 before start().
    qint64 processId() const;
    QString errorString() const;

Q_SIGNALS:
    void dataReceived(const QByteArray &data);
    // The exit status, or none when a signal ended the child.
    void finished(std::optional<int> exitCode);

private:
    void readAvailable();
    void flushWrites();
    void outputEnded();
    void pollChild();
    void closeMaster();
    void childExited(std::optional<int> exitCode);

    int m_master = -1;
    qint64 m_pid = 0;
    bool m_running = false;
    bool m_terminating = false;
    int m_pollInterval = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_pollTimer = nullptr;
    QByteArray m_pendingWrites;
    QString m_errorString;
};

} // namespace tsn
