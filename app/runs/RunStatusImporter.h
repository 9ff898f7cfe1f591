#pragma once
#include "core/RunStatusRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <memory>

namespace tsn {

class LaneRunModel;
class RunCenter;
class RunStatusWatcher;

// Mirrors the command-line tool's runs, one record each in the runs folder, as external
// runs of the run center, and follows the records as the tool rewrites them. Dismissing
// such a run deletes its record. Holds the run center weakly. GUI thread only.
class RunStatusImporter : public QObject {
    Q_OBJECT
public:
    // How old a record may be before the start deletes it.
    static constexpr double staleSeconds = 900;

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
    // "<title> · <project>", or the title alone without a project.
    static QString runTitle(const RunStatusRecord &record);
    // The dismissal handler: deletes the record of a run this importer made.
    void forget(LaneRunModel &run);
    // The run that mirrors the record `recordID`; null when there is none, also once the
    // run center (which owns the runs) is gone.
    LaneRunModel *run(const QUuid &recordID) const;

private:
    QPointer<RunCenter> m_runs;
    QHash<QUuid, QPointer<LaneRunModel>> m_models;
    std::unique_ptr<RunStatusWatcher> m_watcher;
};

} // namespace tsn
