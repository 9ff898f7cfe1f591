/*
 * Runs a UI test through xcodebuild as a child process and talks to it through files in the test
 * runner's Documents folder. start() launches the child, polls until that folder and its ready.txt
 * exist, waits for state 0 and sets the status to running. After that, send() writes a numbered
 * command and waits until acceptState() finds the same number in state.txt. The log is part of the
 * data path: appendToLog() writes the child's lines and documentsFolderFromLog() reads the folder
 * from them. start() and stop() raise m_generation, which retires the waits begun before.
 */
#include "app/automation/SimDriverSession.h"

#include "app/automation/AccessibilityTreeParser.h"
#include "app/automation/Polling.h"
#include "app/automation/UIDumpProject.h"
#include "app/platform/ApplicationSupport.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/ChildProcess.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/Error.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStringDecoder>

namespace tsn {

namespace {

const QString launchFailure = QStringLiteral("Treiber-Start fehlgeschlagen");
const QString docsMarker = QStringLiteral("TSN-DOCS ");

// The whole file as strict UTF-8; nothing when it cannot be read or decoded.
std::optional<QString> readUtf8(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

} // namespace

SimDriverSession::SimDriverSession(QString baseFolder, Timing timing, QObject *parent)
    : QObject(parent), m_base(baseFolder.isEmpty() ? ApplicationSupport::subfolder(QStringLiteral("SimDriver"))
                                                   : std::move(baseFolder)),
      m_timing(timing)
{
}

// The child process is ours: destroying it ends xcodebuild's whole process group.
SimDriverSession::~SimDriverSession() = default;

QString SimDriverSession::workFolder() const { return QDir(m_base).filePath(QStringLiteral("project")); }
QString SimDriverSession::derivedDataFolder() const { return QDir(m_base).filePath(QStringLiteral("dd")); }
QString SimDriverSession::logPath() const { return QDir(m_base).filePath(QStringLiteral("driver.log")); }

void SimDriverSession::setStatus(const Status &status)
{
    if (assignIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

void SimDriverSession::setElements(const ScreenElements &elements)
{
    if (assignIfChanged(m_elements, elements))
        Q_EMIT elementsChanged();
}

void SimDriverSession::setScreenshotPath(const std::optional<QString> &path)
{
    if (assignIfChanged(m_screenshotPath, path))
        Q_EMIT screenshotPathChanged();
}

QFuture<void> SimDriverSession::start(const QString &bundleId, const QString &udid)
{
    // A call during a start gets a finished future at once, not the future of the start under way.
    if (m_status.kind == Status::Kind::Starting || m_status.kind == Status::Kind::Running)
        return done();
    // The number is kept by the callbacks below. Once stop() or a later start() has raised
    // m_generation, they see the difference and leave status, elements and process alone.
    const int generation = ++m_generation;
    setStatus({Status::Kind::Starting, {}});
    setElements({});
    setScreenshotPath(std::nullopt);
    m_documents.reset();
    // Number 0 stands for the state the driver writes before any command; the first send() then
    // uses 1.
    m_seq = 0;

    try {
        UIDumpProject::writeDriver(workFolder());
    } catch (const Error &error) {
        setStatus(Status::failed(QStringLiteral("Runner-Projekt konnte nicht geschrieben werden: ") + error.message()));
        return done();
    }
    const std::optional<QString> xcrun = ToolLocator().findXcodeTool(QStringLiteral("xcrun"));
    if (!xcrun) {
        setStatus(Status::failed(launchFailure + QStringLiteral(": ")
                                 + ToolLocator::missingXcodeToolMessage(QStringLiteral("xcrun"))));
        return done();
    }

    // An earlier log is emptied; without a log the driver runs all the same, but its
    // Documents folder cannot be found.
    m_log.close();
    m_log.setFileName(logPath());
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_log.setFileName(QString());

    ChildProcess::Spec spec;
    spec.executable = *xcrun;
    spec.arguments = {QStringLiteral("xcodebuild"),
                      QStringLiteral("test"),
                      QStringLiteral("-project"),
                      QDir(workFolder()).filePath(QStringLiteral("UIDump.xcodeproj")),
                      QStringLiteral("-scheme"),
                      QStringLiteral("UIDumpUITests"),
                      QStringLiteral("-destination"),
                      QStringLiteral("platform=iOS Simulator,id=") + udid,
                      QStringLiteral("-derivedDataPath"),
                      derivedDataFolder(),
                      QStringLiteral("CODE_SIGNING_ALLOWED=NO")};
    // The system folders come first, so their tools win over others of the same name in the
    // inherited PATH.
    spec.environment.insert(QStringLiteral("PATH"),
                            QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:") + qEnvironmentVariable("PATH"));
    // xcodebuild hands variables with the prefix TEST_RUNNER_ to the test runner without that
    // prefix, so the test reads UIDUMP_BUNDLE_ID.
    spec.environment.insert(QStringLiteral("TEST_RUNNER_UIDUMP_BUNDLE_ID"), bundleId);
    spec.launchFailureMessage = launchFailure;
    // The earlier child goes before the counters are reset. Its connections end with it, so none
    // of its lines or its end can be taken for those of the new child.
    endProcess();
    m_process = new ChildProcess(spec, this);
    m_processEnded = false;
    m_lineCount = 0;
    m_lastLine.clear();
    connect(m_process, &ChildProcess::linesReceived, this, &SimDriverSession::appendToLog);
    connect(m_process, &ChildProcess::finished, this, [this] { m_processEnded = true; });
    m_process->start();

    // Shared, because the callbacks that finish it outlive this call. Each way through them calls
    // finish(); a path without it would leave the caller's future waiting.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> started = promise->future();
    // Each step gives true for ready, false to give up and nothing to go on waiting. With the
    // default timing, 300 pauses of 600 ms allow about 180 seconds for build and launch.
    poll(this, m_timing.readyInterval, m_timing.readyPauses, [this, generation]() -> std::optional<bool> {
        if (generation != m_generation)
            return false;
        // Looked at before the process, so a driver that has reported ready counts as ready even
        // if the child has ended by now.
        const std::optional<QString> documents = documentsFolderFromLog();
        if (documents && QFileInfo::exists(QDir(*documents).filePath(QStringLiteral("ready.txt")))) {
            m_documents = documents;
            return true;
        }
        if (!processRuns())
            return false;
        return std::nullopt;
    }).then(this, [this, generation, promise](bool ready) {
        if (generation != m_generation) {
            promise->finish();
            return;
        }
        if (!ready) {
            // A program that could not be started says so in its one line.
            const bool notLaunched = m_processEnded && m_lineCount == 1
                && m_lastLine.startsWith(launchFailure + QStringLiteral(": "));
            setStatus(Status::failed(notLaunched ? m_lastLine
                                                 : QStringLiteral("Treiber wurde nicht bereit (Build/Start). Log: ")
                                                       + logPath()));
            endProcess();
            promise->finish();
            return;
        }
        setScreenshotPath(QDir(*m_documents).filePath(QStringLiteral("shot.png")));
        // The result is ignored: the status becomes running even if the first state never came,
        // and elements() then stay empty. Until this wait is over the status is still starting, so
        // send() does nothing and cannot overtake state 0.
        waitForState(0).then(this, [this, generation, promise](bool) {
            if (generation == m_generation)
                setStatus({Status::Kind::Running, {}});
            promise->finish();
        });
    });
    return started;
}

QFuture<void> SimDriverSession::send(const QString &verb, const QString &argument)
{
    if (m_status.kind != Status::Kind::Running || !m_documents)
        return done();
    // Raised before writing, so that the wait asks for a number no earlier state of this start
    // carries. The third command is written as "3|verb|argument", and only a first line "SEQ 3"
    // answers it.
    ++m_seq;
    const QString line = QString::number(m_seq) + u'|' + verb + u'|' + argument;
    writeFileAtomically(QDir(*m_documents).filePath(QStringLiteral("cmd.txt")), line.toUtf8()); // a failure: the wait runs out
    return waitForState(m_seq).then([](bool) {});
}

void SimDriverSession::stop()
{
    // Raised first, so that a poll under way gives false at its next step and the callbacks of
    // start() finish their promise without changing the status set below.
    ++m_generation;
    if (m_documents) {
        ++m_seq;
        writeFileAtomically(QDir(*m_documents).filePath(QStringLiteral("cmd.txt")),
                            QByteArray::number(m_seq) + "|STOP|");
    }
    endProcess();
    m_log.close();
    if (m_status.kind != Status::Kind::Failed)
        setStatus({Status::Kind::Stopped, {}});
}

QFuture<bool> SimDriverSession::waitForState(int seq)
{
    if (!m_documents)
        return QtFuture::makeReadyFuture(false);
    // Taken when the wait begins, not at each step, so that the wait belongs to the start it was
    // made for.
    const int generation = m_generation;
    return poll(this, m_timing.stateInterval, m_timing.statePauses, [this, seq, generation]() -> std::optional<bool> {
        if (generation != m_generation)
            return false;
        if (acceptState(seq))
            return true;
        return std::nullopt;
    });
}

bool SimDriverSession::acceptState(int seq)
{
    // m_documents must hold a folder here. waitForState() checks that before polling, and only
    // start() resets it, after raising m_generation, which the poll compares before it calls this
    // method.
    const std::optional<QString> state = readUtf8(QDir(*m_documents).filePath(QStringLiteral("state.txt")));
    if (!state)
        return false;
    // The whole first line: a state for 10 is none for 1.
    const QString first = state->section(u'\n', 0, 0).trimmed();
    if (first != QStringLiteral("SEQ ") + QString::number(seq))
        return false;
    // The elements are set before the version rises, so a listener to stateVersionChanged()
    // already reads the new ones. The version rises even when the elements are equal to the last
    // ones, which shows that an answer came.
    setElements(AccessibilityTreeParser::interactiveElements(*state));
    ++m_stateVersion;
    Q_EMIT stateVersionChanged();
    return true;
}

std::optional<QString> SimDriverSession::documentsFolderFromLog() const
{
    const std::optional<QString> log = readUtf8(logPath());
    if (!log)
        return std::nullopt;
    const qsizetype marker = log->indexOf(docsMarker);
    if (marker < 0)
        return std::nullopt;
    // For "TSN-DOCS /tmp/x" and a line feed at the start of the log, the path begins at 9, the
    // line ends at 15, and the 6 characters between are "/tmp/x". Without a line end, the length
    // -1 takes the rest.
    const qsizetype from = marker + docsMarker.size();
    const qsizetype end = log->indexOf(u'\n', from);
    const QString path = log->mid(from, end < 0 ? -1 : end - from);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void SimDriverSession::appendToLog(const LineBatch &batch)
{
    const QStringList lines = batch.texts();
    // Counted even without a log file, because start() uses the count and the last line to tell a
    // failed launch from a failed build.
    m_lineCount += int(lines.size());
    if (!lines.isEmpty())
        m_lastLine = lines.last();
    if (!m_log.isOpen())
        return;
    for (const QString &line : lines)
        m_log.write(line.toUtf8() + '\n');
    // documentsFolderFromLog() opens the file anew by its path, so lines still in this object's
    // buffer would be invisible to it.
    m_log.flush();
}

bool SimDriverSession::processRuns() const { return m_process && !m_processEnded; }

void SimDriverSession::endProcess()
{
    delete m_process; // stops the child's whole process group
    // Cleared at once, so that processRuns() and a second endProcess() meet null and not a deleted
    // object.
    m_process = nullptr;
}

} // namespace tsn
