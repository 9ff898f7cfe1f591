#pragma once
#include "app/automation/ScreenElement.h"
#include "core/support/LineBuffer.h"

#include <QFile>
#include <QFuture>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace tsn {
class ChildProcess;

// How long a driver session waits: for the driver to be ready (checks of the log and
// "ready.txt") and for each state.
struct SimDriverTiming {
    std::chrono::milliseconds readyInterval{600};
    int readyPauses = 300;
    std::chrono::milliseconds stateInterval{500};
    int statePauses = 60;
};

// Drives an installed app in a simulator command by command: builds and starts the
// driver UI test of the runner project "UIDump" with xcodebuild (through xcrun), finds
// the test runner's Documents folder in its output, writes each command into "cmd.txt"
// there ("<number>|<verb>|<argument>") and waits for the driver's answer in
// "state.txt" ("SEQ <number>", then the app's element tree) and "shot.png". The
// xcodebuild output of the latest start goes to "driver.log". The session's child
// process ends with the session at the latest. GUI thread only; the waits are timer
// steps that leave the thread free.
class SimDriverSession : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { Idle, Starting, Running, Stopped, Failed };
        Kind kind = Kind::Idle;
        QString message; // why it failed; empty otherwise

        static Status failed(const QString &message) { return {Kind::Failed, message}; }
        bool operator==(const Status &) const = default;
    };

    using Timing = SimDriverTiming;

    // `baseFolder` empty: "SimDriver" in the application's support folder. Nothing is
    // written yet.
    explicit SimDriverSession(QString baseFolder = {}, Timing timing = Timing(), QObject *parent = nullptr);
    ~SimDriverSession() override;

    Status status() const { return m_status; }
    // The interactive elements of the latest state accepted; empty at each start.
    const ScreenElements &elements() const { return m_elements; }
    // The driver's "shot.png", once the Documents folder is known.
    std::optional<QString> screenshotPath() const { return m_screenshotPath; }
    // States accepted since the session was created.
    int stateVersion() const { return m_stateVersion; }

    QString workFolder() const;        // the runner project, rewritten at each start
    QString derivedDataFolder() const; // xcodebuild's derived data, kept between starts
    QString logPath() const;           // "driver.log"
    std::optional<QString> documentsFolder() const { return m_documents; }

    // Writes the runner project, starts the driver for the app `bundleId` on the
    // simulator `udid` and waits until it is ready; the future finishes with the status
    // running or failed. Does nothing while starting or running.
    QFuture<void> start(const QString &bundleId, const QString &udid);
    // Sends one command and waits for its state (at most the state wait); afterwards
    // elements() hold it when it came. Does nothing unless running.
    QFuture<void> send(const QString &verb, const QString &argument = {});
    // Asks the driver to stop (a "STOP" command, when the Documents folder is known),
    // ends xcodebuild and any wait under way. A failed status keeps its message;
    // otherwise the status becomes stopped.
    void stop();

    // The folder after the first "TSN-DOCS " in the log, up to its line end; nothing
    // when the log is unreadable or not UTF-8, or the path is empty.
    std::optional<QString> documentsFolderFromLog() const;

Q_SIGNALS:
    void statusChanged();
    void elementsChanged();
    void screenshotPathChanged();
    void stateVersionChanged();

private:
    void setStatus(const Status &status);
    void setElements(const ScreenElements &elements);
    void setScreenshotPath(const std::optional<QString> &path);
    void appendToLog(const LineBatch &batch);
    void endProcess();
    // Waits for the state of number `seq`; true when it came.
    QFuture<bool> waitForState(int seq);
    bool acceptState(int seq);
    bool processRuns() const;

    QString m_base;
    Timing m_timing;
    Status m_status;
    ScreenElements m_elements;
    std::optional<QString> m_screenshotPath;
    int m_stateVersion = 0;

    ChildProcess *m_process = nullptr;
    bool m_processEnded = false;
    int m_lineCount = 0;  // lines of output of the latest start
    QString m_lastLine;
    QFile m_log;
    std::optional<QString> m_documents;
    int m_seq = 0;
    // Rises at every start and stop: a wait of an earlier one ends without effect.
    int m_generation = 0;
};

} // namespace tsn

Q_DECLARE_METATYPE(tsn::SimDriverSession::Status)
