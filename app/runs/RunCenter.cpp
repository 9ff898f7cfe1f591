/*
 * Keeps the list of runs and ties started ones to the build step counts in the user defaults.
 * start() loads the expected count, wraps the finish handler, takes the run into the list and only
 * then launches it; a successful end writes the new count back. dismiss() stops a run, takes it
 * out of the list and has it deleted later. The open log is held as an id and looked up on demand,
 * so no pointer to a deleted run is kept.
 */
#include "app/runs/RunCenter.h"

#include "app/runs/LaneRunModel.h"
#include "core/UserDefaults.h"

#include <QPointer>

namespace tsn {

RunCenter::RunCenter(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {}

RunCenter::~RunCenter() = default;

QString RunCenter::buildStepsKey(const QString &title) { return QStringLiteral("buildSteps.") + title; }

std::optional<int> RunCenter::rememberedBuildSteps(const UserDefaults &defaults, const QString &title)
{
    const qint64 remembered = defaults.integer(buildStepsKey(title));
    if (remembered < 1)
        return std::nullopt;
    return int(std::min<qint64>(remembered, INT_MAX));
}

void RunCenter::rememberBuildSteps(UserDefaults &defaults, const QString &title, int count)
{
    if (count > 0)
        defaults.setInteger(buildStepsKey(title), count);
}

LaneRunModel *RunCenter::start(std::unique_ptr<LaneRunModel> owned)
{
    LaneRunModel *run = owned.get();
    LaneRunProgress progress = run->progress();
    progress.expectedBuildSteps = rememberedBuildSteps(m_defaults, run->title());
    run->setProgress(progress);

    // A run has one finish handler, so the caller's own is kept and called after the count is
    // stored, whatever the exit code. Setting another handler on the run later would lose the
    // count.
    run->setOnFinish([this, weak = QPointer(run), previous = run->onFinish()](int exitCode) {
        if (exitCode == 0 && weak)
            rememberBuildSteps(m_defaults, weak->title(), weak->progress().buildSteps);
        if (previous)
            previous(exitCode);
    });
    // The handler and the list entry must be in place first, since a failed start check ends the
    // run at once.
    append(std::move(owned));
    run->start();
    return run;
}

LaneRunModel *RunCenter::addExternal(std::unique_ptr<LaneRunModel> run) { return append(std::move(run)); }

LaneRunModel *RunCenter::append(std::unique_ptr<LaneRunModel> owned)
{
    LaneRunModel *run = owned.release();
    run->setParent(this);
    m_runs.append(run);
    Q_EMIT runsChanged();
    return run;
}

void RunCenter::dismiss(LaneRunModel *run)
{
    if (!run)
        return;
    if (run->isExternal() && m_onDismissExternal)
        m_onDismissExternal(*run);
    run->cancel();
    const QUuid id = run->id();
    QList<LaneRunModel *> removed;
    // Going backwards, takeAt() does not shift entries still to be visited.
    for (qsizetype i = m_runs.size() - 1; i >= 0; --i) {
        if (m_runs.at(i)->id() == id)
            removed.append(m_runs.takeAt(i));
    }
    if (!removed.isEmpty())
        Q_EMIT runsChanged();
    if (m_openLogRunID == id)
        setOpenLogRunID({});
    for (LaneRunModel *gone : std::as_const(removed)) {
        if (gone->parent() == this)
            gone->deleteLater();
    }
}

void RunCenter::setOpenLogRunID(const QUuid &id)
{
    if (m_openLogRunID == id)
        return;
    m_openLogRunID = id;
    Q_EMIT openLogRunIDChanged();
}

LaneRunModel *RunCenter::openLogRun() const
{
    if (m_openLogRunID.isNull())
        return nullptr;
    for (LaneRunModel *run : m_runs) {
        if (run->id() == m_openLogRunID)
            return run;
    }
    return nullptr;
}

} // namespace tsn
