#pragma once
#include "app/kit/SurfaceWidget.h"

#include <QHash>
#include <QUuid>

class QScrollArea;
class QVBoxLayout;

namespace tsn {

class RunCenter;
class RunStatusRow;

// The bar along the bottom of the main window that lists every run of the run center:
// a divider, then one RunStatusRow per run in list order. With more runs than
// `visibleRowLimit` the rows scroll inside a fixed height of 188 points; otherwise the
// bar grows with them. Without runs the bar is hidden and takes no space. The run
// center must outlive the bar. GUI thread only.
class RunStatusBar : public SurfaceWidget {
    Q_OBJECT
public:
    RunStatusBar(RunCenter &runs, int visibleRowLimit, QWidget *parent = nullptr);

    int visibleRowLimit() const { return m_visibleRowLimit; }
    // The rows in list order.
    QList<RunStatusRow *> rows() const;
    // True while the rows scroll.
    bool isScrolling() const;
    QScrollArea *scrollArea() const { return m_scroll; }

    static constexpr int scrollingHeight = 188;

private:
    void syncRows();
    void placeRows(bool scrolling);

    RunCenter &m_runs;
    int m_visibleRowLimit;
    QVBoxLayout *m_stack;
    QWidget *m_rowsWidget;
    QVBoxLayout *m_rowsLayout;
    QScrollArea *m_scroll;
    QHash<QUuid, RunStatusRow *> m_rows;
    bool m_hiddenForNoRuns = false;
};

} // namespace tsn
