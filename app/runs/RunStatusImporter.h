#pragma once
#include "core/RunStatusRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <memory>

namespace tsn {

class LaneRunModel;
class RunCenter;
class RunStatusWatcher;

// Mirrors the command-line tool's runs, one record each in the runs folder, as external
// runs of the run center, and follows the records as the tool rewrites them. Dismissing
// such a run deletes its record. A record that says it runs while the process that wrote
// it no longer lives (the tool was killed, or its terminal closed) shows as ended
// without an exit code: the record is looked at when it is read, and every
// liveCheckMilliseconds while it is shown running. Holds the run center weakly. GUI
// thread only.
class RunStatusImporter : public QObject {
    Q_OBJECT
public:
    // How old a record may be before the start deletes it.
    static constexpr double staleSeconds = 900;
    // How often the writers of runs shown running are looked at.
    static constexpr int liveCheckMilliseconds = 2000;

    explicit RunStatusImporter(QObject *parent = nullptr);
    ~RunStatusImporter() override;

    // The first call deletes stale records, creates the runs folder and starts watching
    // it; later calls do nothing, also with another run center.
    void start(RunCenter &runCenter);
    bool isStarted() const { return m_watcher != nullptr; }

    // Brings the run list up to date with the records read: a new id gets a new external
    // run, a known one updates its run. Runs whose records vanished stay as last seen.
    void apply(const QList<RunStatusRecord> &records);
    // Copies a record's progress, lines and end into its run.
    static void update(LaneRunModel &run, const RunStatusRecord &record);
    // Whether the process that wrote `record` still lives on this machine: the process
    // with the record's id that started when the record says (ProcessStart), or, in the
    // records of older tools, which lack the start, any process with that id. A record
    // without a process id is taken as written.
    static bool writerLives(const RunStatusRecord &record);
    // "<title> · <project>", or the title alone without a project.
    static QString runTitle(const RunStatusRecord &record);
    // The dismissal handler: deletes the record of a run this importer made.
    void forget(LaneRunModel &run);
    // The run that mirrors the record `recordID`; null when there is none, also once the
    // run center (which owns the runs) is gone.
    LaneRunModel *run(const QUuid &recordID) const;

private:
    // The record as it is shown: running only while its writer lives.
    static RunStatusRecord shown(const RunStatusRecord &record);
    // Ends the runs of the records in m_running whose writers are gone.
    void checkWriters();

    QPointer<RunCenter> m_runs;
    QHash<QUuid, QPointer<LaneRunModel>> m_models;
    QHash<QUuid, RunStatusRecord> m_running; // the records of the runs shown running
    QTimer m_liveCheck;                      // active while m_running holds any
    std::unique_ptr<RunStatusWatcher> m_watcher;
};

} // namespace tsn
