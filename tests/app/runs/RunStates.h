#pragma once
// Runs in the states the run views show, without waiting for a child: the views only
// read a run's observed fields, which other parts of the system write as well.
#include "app/runs/LaneRunModel.h"

#include <QDir>
#include <QPromise>
#include <memory>

namespace tsn::test {

// A run that has not started: a shell run nobody started yet.
inline std::unique_ptr<LaneRunModel> readyRun(const QString &title)
{
    return LaneRunModel::shell(title, QStringLiteral("true"), QDir::tempPath());
}

// An in-process operation that runs until the returned promise is finished.
inline std::unique_ptr<LaneRunModel> pendingOperation(const QString &title, std::shared_ptr<QPromise<int>> &promise)
{
    promise = std::make_shared<QPromise<int>>();
    promise->start();
    return LaneRunModel::operation(title, QStringLiteral("App Store Connect · Screenshots hochladen"),
                                   [promise](LaneRunModel &) { return promise->future(); });
}

// Writes the run's progress and running state as a running program or the importer would.
inline void setState(LaneRunModel &run, bool running, const LaneRunProgress &progress)
{
    run.setProgress(progress);
    run.setRunning(running);
}

// Ends the run with `code`, keeping what its progress has.
inline void endRun(LaneRunModel &run, int code)
{
    LaneRunProgress progress = run.progress();
    progress.finished = true;
    progress.exitCode = code;
    setState(run, false, progress);
}

// `count` output lines "<prefix> 1" … "<prefix> count" in the run's log.
inline void appendLines(LaneRunModel &run, int count, const QString &prefix = QStringLiteral("Zeile"))
{
    for (int i = 1; i <= count; ++i)
        run.appendLogLine(prefix + QLatin1Char(' ') + QString::number(i));
}

} // namespace tsn::test
