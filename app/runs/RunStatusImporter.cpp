/*
 * Turns the records that the watcher reads into external runs and keeps them up to date. start()
 * wires the watcher to apply(), which makes or updates a run per record id and notes in m_running
 * the records whose writer lives. While there are such records a timer runs checkWriters(), since
 * a killed writer leaves no new record to react to. Both paths go through shown() and update(), so
 * a dead writer ends a run the same way in each.
 */
#include "app/runs/RunStatusImporter.h"

#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusWatcher.h"
#include "core/RunStatusChannel.h"
#include "core/support/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace tsn {

RunStatusImporter::RunStatusImporter(QObject *parent) : QObject(parent)
{
    m_liveCheck.setInterval(liveCheckMilliseconds);
    connect(&m_liveCheck, &QTimer::timeout, this, &RunStatusImporter::checkWriters);
}

RunStatusImporter::~RunStatusImporter() = default;

void RunStatusImporter::start(RunCenter &runCenter)
{
    if (m_watcher)
        return;
    m_runs = &runCenter;
    runCenter.setOnDismissExternal([self = QPointer(this)](LaneRunModel &run) {
        if (self)
            self->forget(run);
    });
    RunStatusChannel::cleanupStale(staleSeconds);
    RunStatusChannel::ensureDirectory();
    m_watcher = std::make_unique<RunStatusWatcher>(RunStatusChannel::directory());
    connect(m_watcher.get(), &RunStatusWatcher::recordsRead, this, &RunStatusImporter::apply);
    m_watcher->start();
}

void RunStatusImporter::apply(const QList<RunStatusRecord> &records)
{
    if (!m_runs)
        return;
    for (const RunStatusRecord &record : records) {
        const RunStatusRecord state = shown(record);
        if (state.running)
            m_running.insert(record.id, record);
        else
            m_running.remove(record.id);
        // Null also when the run was deleted without forget(): its record then gets a new run.
        if (LaneRunModel *run = m_models.value(record.id)) {
            update(*run, state);
            continue;
        }
        auto run = LaneRunModel::external(runTitle(record));
        update(*run, state);
        m_models.insert(record.id, run.get());
        m_runs->addExternal(std::move(run));
    }
    // An active timer is not started again: that would begin its interval anew, and records
    // arriving faster than every 2000 ms would keep the check from running.
    if (m_running.isEmpty())
        m_liveCheck.stop();
    else if (!m_liveCheck.isActive())
        m_liveCheck.start();
}

RunStatusRecord RunStatusImporter::shown(const RunStatusRecord &record)
{
    RunStatusRecord state = record;
    if (state.running && !writerLives(state)) {
        // Nobody will write its end: it ended without one.
        state.running = false;
        state.exitCode.reset();
    }
    return state;
}

void RunStatusImporter::checkWriters()
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        const RunStatusRecord state = shown(it.value());
        if (state.running) {
            ++it;
            continue;
        }
        LaneRunModel *run = m_models.value(it.key());
        if (run && m_runs)
            update(*run, state);
        it = m_running.erase(it);
    }
    if (m_running.isEmpty())
        m_liveCheck.stop();
}

bool RunStatusImporter::writerLives(const RunStatusRecord &record)
{
    if (record.pid <= 0)
        return true;
    // The system may give the id of an ended process to a new one; the start time tells the two
    // apart.
    if (record.processStart)
        return ProcessStart::of(record.pid) == record.processStart;
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means that it does,
    // but may not be signalled from here.
    return ::kill(pid_t(record.pid), 0) == 0 || errno == EPERM;
}

void RunStatusImporter::update(LaneRunModel &run, const RunStatusRecord &record)
{
    LaneRunProgress progress = run.progress();
    progress.manualFraction = record.fraction;
    progress.manualSummary = record.summary.isEmpty() ? std::nullopt : std::optional(record.summary);
    progress.recentLines = record.recentLines;
    if (record.running) {
        run.setProgress(progress);
        run.setRunning(true);
        return;
    }
    // A run that ended with code 0 and gets another record with 0 only takes the new text. One
    // that ended without a code, its writer being gone, and then gets a last record with 0 differs
    // here and takes that code below.
    if (!run.isRunning() && progress.exitCode == record.exitCode) {
        run.setProgress(progress);
        return; // the end is shown already
    }
    progress.finished = true;
    progress.exitCode = record.exitCode;
    run.setProgress(progress);
    run.setRunning(false);
}

QString RunStatusImporter::runTitle(const RunStatusRecord &record)
{
    if (record.project && !record.project->isEmpty())
        return record.title + QStringLiteral(" · ") + *record.project;
    return record.title;
}

void RunStatusImporter::forget(LaneRunModel &run)
{
    // Searched by address, as the handler gets the run and not its record id. The key is used
    // before erase(), which makes the iterator invalid.
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if (it.value() == &run) {
            RunStatusChannel::remove(it.key());
            m_running.remove(it.key());
            m_models.erase(it);
            return;
        }
    }
}

LaneRunModel *RunStatusImporter::run(const QUuid &recordID) const
{
    return m_models.value(recordID);
}

} // namespace tsn
