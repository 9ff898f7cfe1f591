#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace tsn {

class RunCenter;
class RunLogView;

// Shows the log sheet of the run that the run center names in openLogRunID, over the
// window of `host`, and follows the run center: a sheet closes when its run leaves the
// list or another run's log is asked for. When the user closes the sheet, openLogRunID
// goes back to none. The run center must outlive the presenter; the presenter lives as
// long as `host`. GUI thread only.
class RunLogPresenter : public QObject {
    Q_OBJECT
public:
    RunLogPresenter(RunCenter &runs, QWidget *host);

    // The open sheet, or null.
    RunLogView *sheet() const { return m_sheet; }

private:
    void sync();
    void sheetClosed(RunLogView *sheet);

    RunCenter &m_runs;
    QWidget *m_host;
    QPointer<RunLogView> m_sheet;
};

} // namespace tsn
