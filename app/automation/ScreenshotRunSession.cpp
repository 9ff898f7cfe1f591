/*
 * Drives one screenshot run through a single shell child: it starts the app in a simulator, then
 * runs a generated UI test against it. start() checks the project, writes the runner project and
 * launches the script. The child's output lines then go through applyLine(), which turns marker
 * lines into state changes of the language-and-shot nodes, a device identifier, a documents path
 * or a build-step count. finish() imports the captured PNGs on exit code 0 and otherwise closes
 * the open nodes as failed or skipped; cancel() closes them without waiting for finish(). Setters
 * signal only real changes, so observers can follow phase, nodes and counts.
 */
#include "app/automation/ScreenshotRunSession.h"

#include "app/automation/ShotTestGenerator.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/automation/UIDumpProject.h"
#include "app/platform/ApplicationSupport.h"
#include "app/platform/NotificationCenter.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/BlockingProcess.h"
#include "app/runs/FastlaneRunner.h"
#include "app/runs/LaneOutputParser.h"
#include "app/runs/LaneRunProgress.h"
#include "app/runs/RunCenter.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent>

namespace tsn {

namespace {

const QString runnerClassName = QStringLiteral("TessarinStudioScreenshotRun");
// The staging folder of captured shots, inside the fastlane folder.
const QString stagingSubfolder = QStringLiteral("tessarinstudio/screenshots");

// The simulator identifier in the launch script's "== Device: " line.
const QRegularExpression &deviceIdentifierPattern()
{
    // Matches 36 hex digits or hyphens in a row, the length of a printed UUID, without checking
    // where the hyphens stand.
    static const QRegularExpression pattern(QStringLiteral("[0-9A-Fa-f-]{36}"));
    return pattern;
}

// The text after `marker` at the start of a trimmed line, trimmed; nothing otherwise.
std::optional<QString> restAfter(const QString &marker, const QString &trimmedLine)
{
    // The callers' markers end in a space. A trimmed line holding just the marker has lost that
    // space, so it gives nothing, and a path or coordinate taken from here is not empty.
    if (!trimmedLine.startsWith(marker))
        return std::nullopt;
    return trimmedLine.mid(marker.size()).trimmed();
}

} // namespace

ScreenshotRunSession::ScreenshotRunSession(XcodeProject project, ScreenshotPlan plan, BuildConfiguration configuration,
                                           UserDefaults &defaults, NotificationCenter &notifications, QObject *parent)
    : QObject(parent), m_project(std::move(project)), m_plan(std::move(plan)), m_configuration(configuration),
      m_defaults(defaults), m_notifications(notifications)
{
    // Neither folder depends on the project or plan, so each run writes its runner to the same
    // place and xcodebuild can reuse earlier derived data.
    const QDir runFolder(ApplicationSupport::subfolder(QStringLiteral("ScreenshotRun")));
    m_workDir = runFolder.filePath(QStringLiteral("project"));
    m_derivedData = runFolder.filePath(QStringLiteral("dd"));
    // Languages outside, shots inside: two languages with three shots give six nodes, 0 to 2 for
    // the first language. markFirstPending() relies on this order to walk the shots as the plan
    // lists them.
    for (const QString &language : std::as_const(m_plan.languages)) {
        for (const Shot &shot : std::as_const(m_plan.shots))
            m_nodes.append({language, shot.name, RunNodeState::Pending});
    }
    // The count finish() stored under the same title after an earlier successful run.
    m_expectedBuildSteps = RunCenter::rememberedBuildSteps(m_defaults, buildStepsTitle());
}

ScreenshotRunSession::~ScreenshotRunSession() = default;

// Serves as the key for both reading and storing the build-step count, so projects of the same
// name share one.
QString ScreenshotRunSession::buildStepsTitle() const { return titlePrefix + m_project.name; }

int ScreenshotRunSession::doneCount() const
{
    return int(std::count_if(m_nodes.cbegin(), m_nodes.cend(),
                             [](const ShotNode &node) { return node.state == RunNodeState::Done; }));
}

double ScreenshotRunSession::progress() const
{
    // Three done of twelve nodes give 0.25. A plan without languages or shots has no nodes and
    // gives 0 instead of dividing by zero.
    return m_nodes.isEmpty() ? 0.0 : double(doneCount()) / double(m_nodes.size());
}

void ScreenshotRunSession::start()
{
    if (m_phase.kind == Phase::Kind::Running)
        return;
    // script() replaces either missing value with an empty string, so both must be present before
    // it is called.
    if (!m_project.xcodeprojPath || !m_project.bundleIdentifier) {
        setPhase(Phase::failed(QStringLiteral("Dem Projekt fehlt .xcodeproj oder Bundle-ID.")));
        return;
    }
    // Supplies the scheme for the script too; the runner's xcodebuild destination is fixed to the
    // iOS Simulator.
    const SimulatorLaunch::LaunchTarget target = SimulatorLaunch::launchTarget(m_project);
    if (target.platform != SimPlatform::IOS) {
        setPhase(Phase::failed(QStringLiteral("Der Screenshot-Lauf unterstützt bisher nur iOS-Apps (dieses Target: ")
                               + rawValue(target.platform) + QStringLiteral(").")));
        return;
    }
    if (const std::optional<QString> missing = SimulatorLaunch::missingToolMessage()) {
        // Said where the run's output would be too, so that the log does not stay empty.
        LaneRunProgress::appendRecentLine(m_recentLines, *missing);
        Q_EMIT recentLinesChanged();
        setPhase(Phase::failed(*missing));
        return;
    }
    try {
        UIDumpProject::writeScreenshotRunner(ShotTestGenerator::inAppTestSource(m_plan, runnerClassName), m_workDir);
    } catch (const Error &error) {
        setPhase(Phase::failed(QStringLiteral("Runner-Projekt konnte nicht geschrieben werden: ") + error.message()));
        return;
    }

    // Shots a run that ended passed over wait again.
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).state == RunNodeState::Skipped)
            setNodeState(i, RunNodeState::Pending);
    }
    setPhase(Phase::running());
    setBuildSteps(0);
    setImportedCount(0);
    // Without this, a run that prints no TSN-DOCS line would import from the folder of the run
    // before.
    m_docsPath.reset();

    // A task still present (a run cancelled while idle) gives way to the new one.
    releaseChild();
    m_child = std::make_unique<ChildProcess>(FastlaneRunner::shellSpec(script(target.scheme), m_project.url));
    ChildProcess *child = m_child.get();
    // Connected before start() so that no early output or quick exit is missed.
    connect(child, &ChildProcess::linesReceived, this, &ScreenshotRunSession::handleLines);
    connect(child, &ChildProcess::finished, this, &ScreenshotRunSession::finish);
    child->start();
}

void ScreenshotRunSession::cancel()
{
    // Stopping ends the stream: no finish follows.
    if (m_child)
        m_child->stop();
    // Deletes the child at once, unlike releaseChild(), so cancel() must not be called from inside
    // one of the child's own signals.
    m_child.reset();
    m_logChanges.flush();
    // Outside a run only the child is dropped; a finished run keeps its result.
    if (m_phase.kind != Phase::Kind::Running)
        return;
    // Nodes close before the phase changes, so a slot on phaseChanged already sees their final
    // states.
    endUnfinishedNodes();
    setPhase(Phase::failed(QStringLiteral("Abgebrochen.")));
}

// Joins the launch script and the runner commands into one shell text. They must share a shell,
// because the xcodebuild line takes the simulator from the variable DEV, which the launch part has
// to have set.
QString ScreenshotRunSession::script(const QString &scheme) const
{
    const QString bundleID = m_project.bundleIdentifier.value_or(QString());
    const QString launch = SimulatorLaunch::script(m_project.xcodeprojPath.value_or(QString()), scheme, bundleID,
                                                   SimPlatform::IOS, m_configuration);
    const QString runnerProject = QDir(m_workDir).filePath(QStringLiteral("UIDump.xcodeproj"));
    // xcodebuild hands variables prefixed TEST_RUNNER_ to the test process without the prefix, so
    // the test reads SCREENSHOT_LANGS, such as "de,en", and SR_BUNDLE_ID. The four values go into
    // one arg() call, which fills all places in a single pass; chained calls would also replace a
    // "%2" inside a path or language.
    const QStringList runner{
        QStringLiteral("echo \"== Screenshots: baue und starte den Tessarin-Runner ==\""),
        QStringLiteral("TEST_RUNNER_SCREENSHOT_LANGS=%1 TEST_RUNNER_SR_BUNDLE_ID=%2 xcrun xcodebuild test -project %3 "
                       "-scheme UIDumpUITests -destination \"platform=iOS Simulator,id=$DEV\" -derivedDataPath %4 "
                       "CODE_SIGNING_ALLOWED=NO")
            .arg(shellQuote(m_plan.languages.join(u',')), shellQuote(bundleID), shellQuote(runnerProject),
                 shellQuote(m_derivedData)),
        QStringLiteral("echo \"== Screenshots fertig ==\""),
    };
    return launch + u'\n' + runner.join(u'\n') + u'\n';
}

// Applies the whole batch before announcing it, so a hundred lines cause one log change instead of
// a hundred.
void ScreenshotRunSession::handleLines(const LineBatch &batch)
{
    const QStringList lines = batch.texts();
    for (const QString &line : lines)
        applyLine(line);
    if (!lines.isEmpty())
        m_logChanges.changed();
}

// Takes a single line through the same parsing but announces it directly, not through
// m_logChanges.
void ScreenshotRunSession::handleLine(const QString &line)
{
    applyLine(line);
    Q_EMIT recentLinesChanged();
}

// The first branch that fits takes the line, so build steps are counted only among lines that fit
// no marker. Each line, marker or not, ends up in the recent lines untrimmed.
void ScreenshotRunSession::applyLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (const auto docs = restAfter(QStringLiteral("TSN-DOCS "), trimmed)) {
        m_docsPath = *docs;
    } else if (trimmed.startsWith(QLatin1String("== Device: "))) {
        // A device line without an identifier leaves the earlier one in place.
        const QRegularExpressionMatch match = deviceIdentifierPattern().match(trimmed);
        if (match.hasMatch())
            m_deviceUDID = match.captured();
    } else if (const auto coordinates = restAfter(QStringLiteral("TSN-SET-LOCATION "), trimmed)) {
        // The continuation belongs to the application: the session may be gone before the
        // simulator answers, and a continuation whose context died must not run.
        const QPointer<ScreenshotRunSession> session(this);
        // "booted" is simctl's own word for the running simulator and stands in until a device
        // line has named one. Running the continuation in the application's context also brings it
        // back from the worker thread before it touches the session's lines.
        setSimulatorLocation(m_deviceUDID.value_or(QStringLiteral("booted")), *coordinates, m_locationDeadline)
            .then(QCoreApplication::instance(), [session](const std::optional<QString> &failure) {
                if (!failure || !session)
                    return;
                LaneRunProgress::appendRecentLine(session->m_recentLines, *failure);
                Q_EMIT session->recentLinesChanged();
            });
    } else if (const auto language = markerArgument(QStringLiteral("SHOT-START"), trimmed);
               language && trimmed.mid(10).trimmed() == *language) {
        // Reached only if nothing follows the language: "SHOT-START" has 10 characters, so
        // "SHOT-START de" leaves "de" and fits, while "SHOT-START de x" leaves "de x" and does
        // not.
        markFirstPending(*language, RunNodeState::Running);
    } else if (const auto language = markerArgument(QStringLiteral("SHOT-CAPTURED"), trimmed)) {
        // The shot's name is everything after the language; it may hold spaces.
        const QString rest = trimmed.mid(13).trimmed();
        // For "SHOT-CAPTURED de Home Screen", cutting the 13 marker characters leaves "de Home
        // Screen", and cutting the language leaves "Home Screen".
        const QString shot = rest.mid(language->size()).trimmed();
        if (!shot.isEmpty()) {
            // The captured shot is closed first, so the search for the next pending one cannot
            // pick it again. With shots A and B, capturing A makes A done and B running; capturing
            // B finds nothing pending and just closes B.
            markNode(*language, shot, RunNodeState::Done);
            markFirstPending(*language, RunNodeState::Running);
        }
    } else if (const auto language = markerArgument(QStringLiteral("SHOT-DONE"), trimmed)) {
        // Closes every shot of the language, whatever state it was in.
        for (qsizetype i = 0; i < m_nodes.size(); ++i) {
            if (m_nodes.at(i).language == *language)
                setNodeState(i, RunNodeState::Done);
        }
    } else if (LaneOutputParser::isBuildStep(trimmed)) {
        setBuildSteps(m_buildSteps + 1);
    }
    LaneRunProgress::appendRecentLine(m_recentLines, line);
}

void ScreenshotRunSession::finish(int exitCode)
{
    m_logChanges.flush();
    // Let go before any phase signal: a slot that calls cancel() then finds no child and cannot
    // delete the sender of the signal still being handled.
    releaseChild();
    if (exitCode != 0) {
        endUnfinishedNodes();
        setPhase(Phase::failed(QStringLiteral("Lauf fehlgeschlagen (Code ") + QString::number(exitCode)
                               + QStringLiteral("). Siehe Protokoll.")));
        return;
    }
    // Imported before the phase becomes done, so whoever reacts to that phase reads the final
    // count.
    setImportedCount(importScreenshots());
    setRunningNodes(RunNodeState::Done);
    // Stored only after a successful run, since a run that broke off would leave too low an
    // expectation for the next one.
    RunCenter::rememberBuildSteps(m_defaults, buildStepsTitle(), m_buildSteps);
    setPhase(Phase::done());
    // Sent last, when the images are already filed in the staging folder.
    m_notifications.post(screenshotsUpdatedNotification, {{QStringLiteral("projectID"), m_project.id}});
}

// Files the PNGs from the "screenshots" folder below the reported documents path, one subfolder
// per language, and returns how many were stored. Without a reported path or a fastlane folder it
// returns 0, and the run still counts as done.
int ScreenshotRunSession::importScreenshots()
{
    if (!m_docsPath || !m_project.fastlaneDirectory)
        return 0;
    const QDir sourceRoot(QDir(*m_docsPath).filePath(QStringLiteral("screenshots")));
    int copied = 0;
    for (const QString &language : std::as_const(m_plan.languages)) {
        // A language becomes a folder name on both sides.
        if (!isSafeFileName(language))
            continue;
        const QDir source(sourceRoot.filePath(language));
        const QStringList names = source.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            // The ending is compared in lower case, so "01.PNG" is taken as well.
            if (QFileInfo(name).suffix().toLower() != QLatin1String("png"))
                continue;
            const std::optional<QByteArray> bytes = readFile(source.filePath(name), FileKind::Image);
            // Only images both read and filed are counted; one that fails is passed over and the
            // rest go on.
            if (bytes
                && ScreenshotLibrary::fileImage(*bytes, *m_project.fastlaneDirectory, stagingSubfolder, language, name))
                ++copied;
        }
    }
    return copied;
}

std::optional<QString> ScreenshotRunSession::markerArgument(const QString &marker, const QString &line)
{
    return LaneOutputParser::markerWord(marker, line);
}

void ScreenshotRunSession::setRunningNodes(RunNodeState state)
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).state == RunNodeState::Running)
            setNodeState(i, state);
    }
}

// Separates shots that were under way, which become failed, from those never begun, which become
// skipped. Done nodes keep their state.
void ScreenshotRunSession::endUnfinishedNodes()
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).state == RunNodeState::Running)
            setNodeState(i, RunNodeState::Failed);
        else if (m_nodes.at(i).state == RunNodeState::Pending)
            setNodeState(i, RunNodeState::Skipped);
    }
}

// Moves at most one node, the earliest in plan order, and does nothing once the language has none
// pending.
void ScreenshotRunSession::markFirstPending(const QString &language, RunNodeState state)
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).language == language && m_nodes.at(i).state == RunNodeState::Pending) {
            setNodeState(i, state);
            return;
        }
    }
}

// Stops at the first match; a name that is not in the plan changes nothing.
void ScreenshotRunSession::markNode(const QString &language, const QString &shot, RunNodeState state)
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).language == language && m_nodes.at(i).shot == shot) {
            setNodeState(i, state);
            return;
        }
    }
}

QFuture<std::optional<QString>> ScreenshotRunSession::setSimulatorLocation(const QString &device,
                                                                          const QString &coordinates,
                                                                          std::chrono::milliseconds deadline)
{
    // The test waits a moment after asking before it goes on; the run does not wait.
    return QtConcurrent::run([device, coordinates, deadline]() -> std::optional<QString> {
        const std::optional<QString> xcrun = ToolLocator().findXcodeTool(QStringLiteral("xcrun"));
        if (!xcrun)
            return std::nullopt;
        BlockingProcess::Spec spec(deadline);
        spec.program = *xcrun;
        spec.arguments = {QStringLiteral("simctl"), QStringLiteral("location"), device, QStringLiteral("set"),
                          coordinates};
        spec.keepStandardOutput = false;
        spec.keepStandardError = false;
        // Only running into the deadline yields a message; any other end, like a missing xcrun
        // above, yields nothing.
        if (BlockingProcess::run(spec).end != BlockingProcess::End::TimedOut)
            return std::nullopt;
        return BlockingProcess::timedOutMessage(QStringLiteral("vom Simulator"), deadline,
                                                QStringLiteral("das Setzen des Standorts"));
    });
}

void ScreenshotRunSession::setPhase(const Phase &phase)
{
    // Failing twice in a row with the same message signals only once.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ScreenshotRunSession::setBuildSteps(int steps)
{
    if (m_buildSteps == steps)
        return;
    m_buildSteps = steps;
    Q_EMIT buildStepsChanged();
}

void ScreenshotRunSession::setImportedCount(int count)
{
    if (m_importedCount == count)
        return;
    m_importedCount = count;
    Q_EMIT importedCountChanged();
}

void ScreenshotRunSession::setNodeState(qsizetype index, RunNodeState state)
{
    // Signals once per changed node, so closing a language with five open shots emits five times.
    // The index must be valid.
    if (m_nodes.at(index).state == state)
        return;
    m_nodes[index].state = state;
    Q_EMIT nodesChanged();
}

void ScreenshotRunSession::releaseChild()
{
    // The child may be the sender of the signal being handled: it goes once that is over.
    if (m_child)
        m_child.release()->deleteLater();
}

} // namespace tsn
