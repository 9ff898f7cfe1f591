#pragma once
#include "app/runs/ChangeThrottle.h"
#include "app/runs/LaneRunProgress.h"
#include "core/support/CancelToken.h"
#include "core/support/LineBuffer.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace tsn {

class ChildProcess;

// One observed run: a fastlane lane, a shell command line, an in-process operation, or
// a run of the command-line tool that goes on elsewhere (external). Holds what to run,
// its progress with the log, whether it runs, and a completion callback. GUI thread only.
//
// States: ready → running (start()) → ended (exit code in progress) or stopped
// (cancel(), no exit code). An external run starts out running; the run-status
// importer ends it.
class LaneRunModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tsn::LaneRunProgress progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
public:
    enum class Kind { Fastlane, Shell, Operation, External };

    // An in-process operation: gets the run on the GUI thread and returns its exit code
    // through the future. It may report with setManualProgress() and appendLogLine(), and
    // should stop early once cancelToken() is cancelled. The run is deleted when the user
    // dismisses it: keep a QPointer to it across waits.
    using Operation = std::function<QFuture<int>(LaneRunModel &run)>;
    using FinishHandler = std::function<void(int exitCode)>;
    // Why the run cannot start on this machine (a tool it needs is missing), or nothing.
    using StartCheck = std::function<std::optional<QString>()>;

    // "/usr/bin/env fastlane ARGUMENTS" in `workingDirectory`, `extraEnvironment` added.
    static std::unique_ptr<LaneRunModel> fastlane(const QString &title, const QStringList &arguments,
                                                  const QString &workingDirectory,
                                                  const QMap<QString, QString> &extraEnvironment = {});
    // "/bin/sh -lc COMMAND" in `workingDirectory`; `shellArguments` reach the command as
    // "$1" … (FastlaneRunner::shellSpec).
    static std::unique_ptr<LaneRunModel> shell(const QString &title, const QString &shellCommand,
                                               const QString &workingDirectory,
                                               const QStringList &shellArguments = {});
    static std::unique_ptr<LaneRunModel> operation(const QString &title, const QString &operationLabel,
                                                   Operation operation);
    // A run of the command-line tool, shown as running; it is never started here.
    static std::unique_ptr<LaneRunModel> external(const QString &externalTitle);

    ~LaneRunModel() override;

    QUuid id() const { return m_id; }
    QString title() const { return m_title; }
    Kind kind() const;
    QStringList arguments() const { return m_arguments; }
    QString workingDirectory() const { return m_workingDirectory; }
    QMap<QString, QString> extraEnvironment() const { return m_extraEnvironment; }
    std::optional<QString> shellCommand() const { return m_shellCommand; }
    QStringList shellArguments() const { return m_shellArguments; }
    std::optional<QString> operationLabel() const { return m_operationLabel; }
    bool isExternal() const { return m_external; }
    // True from start() until cancel(); stays true after the run has ended.
    bool hasTask() const { return m_hasTask; }
    CancelToken cancelToken() const { return m_cancel; }

    const FinishHandler &onFinish() const { return m_onFinish; }
    // Called once, on the GUI thread, when the run ends with an exit code.
    void setOnFinish(FinishHandler handler) { m_onFinish = std::move(handler); }

    const LaneRunProgress &progress() const { return m_progress; }
    void setProgress(const LaneRunProgress &progress);
    bool isRunning() const { return m_running; }
    void setRunning(bool running);

    // Asked by start() before anything runs. A message ends the run at once, with exit
    // code 127 and the message as its summary and log line; nothing is started.
    void setStartCheck(StartCheck check) { m_startCheck = std::move(check); }

    // Starts the run; nothing for an external or running run or one that has a task.
    void start();
    // Stops the run: a child's process group is terminated, an operation's cancel token
    // is cancelled. The progress keeps what it has; onFinish is not called.
    void cancel();

    // The operation label; "Shell-Befehl" for a shell run; else "fastlane ARGUMENTS".
    QString displayCommand() const;
    // Adds a line to the log, which keeps the last 400.
    void appendLogLine(const QString &line);
    // Sets the progress value, clearing it for none; sets the summary only when one is
    // given. A value that is not a finite number counts as none.
    void setManualProgress(std::optional<double> fraction, const std::optional<QString> &summary);

Q_SIGNALS:
    void progressChanged();
    void runningChanged();

private:
    explicit LaneRunModel(QString title);
    void startOperation();
    void ingestLines(const LineBatch &lines);
    void end(int exitCode);

    QUuid m_id = QUuid::createUuid();
    QString m_title;
    QStringList m_arguments;
    QString m_workingDirectory;
    QMap<QString, QString> m_extraEnvironment;
    std::optional<QString> m_shellCommand;
    QStringList m_shellArguments;
    Operation m_operation;
    std::optional<QString> m_operationLabel;
    FinishHandler m_onFinish;
    StartCheck m_startCheck;
    LaneRunProgress m_progress;
    bool m_running = false;
    bool m_external = false;
    bool m_hasTask = false;
    std::unique_ptr<ChildProcess> m_child;
    // The child's output changes the progress once per read; its listeners hear of it at
    // a bounded rate.
    ChangeThrottle m_outputChanges{[this] { Q_EMIT progressChanged(); }};
    CancelToken m_cancel;
    int m_generation = 0; // one per start(), so late results of an earlier one are dropped
};

} // namespace tsn
