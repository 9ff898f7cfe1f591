/*
 * Keeps at most one log sheet in step with the run center: both of its signals lead to sync(),
 * which closes a sheet that no longer fits and opens the one asked for, while a sheet the user
 * closes reports back through sheetClosed().
 */
#include "app/runs/RunLogPresenter.h"

#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogView.h"

#include <QWidget>

namespace tsn {

RunLogPresenter::RunLogPresenter(RunCenter &runs, QWidget *host) : QObject(host), m_runs(runs), m_host(host)
{
    connect(&runs, &RunCenter::openLogRunIDChanged, this, &RunLogPresenter::sync);
    connect(&runs, &RunCenter::runsChanged, this, &RunLogPresenter::sync);
    sync();
}

void RunLogPresenter::sync()
{
    LaneRunModel *run = m_runs.openLogRun();
    if (m_sheet && m_sheet->run() != run) {
        // Closed on the run center's word: the run left, or another log was asked for.
        RunLogView *old = m_sheet;
        // Cleared before reject(), whose finished signal runs sheetClosed() at once: the sheet no
        // longer matches there, so openLogRunID, which may name another run by now, is left alone.
        m_sheet = nullptr;
        old->reject();
        old->deleteLater();
    }
    if (run && !m_sheet) {
        auto *sheet = new RunLogView(m_runs, *run, m_host->window());
        m_sheet = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] { sheetClosed(sheet); });
        sheet->open();
    }
}

void RunLogPresenter::sheetClosed(RunLogView *sheet)
{
    if (sheet != m_sheet)
        return; // closed here already
    m_sheet = nullptr;
    sheet->deleteLater();
    if (m_runs.openLogRunID() == sheet->runId())
        m_runs.setOpenLogRunID({});
}

} // namespace tsn
