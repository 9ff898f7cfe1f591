/*
 * Keeps one row widget per run across changes of the run list: runsChanged leads to syncRows(),
 * which reuses rows by run id, puts them in list order and drops the rest. It then has placeRows()
 * move the one widget that holds the rows between the bar itself and the scroll area, so the rows
 * survive the switch. The layout holds the order; the hash only finds a row by id.
 */
#include "app/runs/RunStatusBar.h"

#include "app/kit/Divider.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunStatusRow.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int rowSpacing = 6;
constexpr int rowsPadding = 10;
} // namespace

RunStatusBar::RunStatusBar(RunCenter &runs, int visibleRowLimit, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::bar(), parent), m_runs(runs), m_visibleRowLimit(visibleRowLimit)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->addWidget(new Divider(Qt::Horizontal, this));

    m_rowsWidget = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsWidget);
    m_rowsLayout->setContentsMargins(rowsPadding, rowsPadding, rowsPadding, rowsPadding);
    m_rowsLayout->setSpacing(rowSpacing);
    m_rowsLayout->setAlignment(Qt::AlignTop);
    m_stack->addWidget(m_rowsWidget);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFixedHeight(scrollingHeight);
    // The bar's surface shows through.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->hide();
    m_stack->addWidget(m_scroll);

    connect(&runs, &RunCenter::runsChanged, this, &RunStatusBar::syncRows);
    syncRows();
}

QList<RunStatusRow *> RunStatusBar::rows() const
{
    // Read from the layout, since m_rows is a hash and has no list order.
    QList<RunStatusRow *> rows;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<RunStatusRow *>(m_rowsLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

bool RunStatusBar::isScrolling() const { return m_scroll->widget() == m_rowsWidget; }

void RunStatusBar::syncRows()
{
    const QList<LaneRunModel *> &runs = m_runs.runs();
    QHash<QUuid, RunStatusRow *> kept;
    for (int index = 0; index < runs.size(); ++index) {
        LaneRunModel *run = runs.at(index);
        if (kept.contains(run->id()))
            continue; // one row per run
        // Taken out of m_rows, so that after the loop only the rows of runs that left remain
        // there.
        RunStatusRow *row = m_rows.take(run->id());
        if (!row)
            row = new RunStatusRow(m_runs, *run, m_rowsWidget);
        kept.insert(run->id(), row);
        // Moved to its place in list order; a row already there stays put.
        if (m_rowsLayout->indexOf(row) != kept.size() - 1) {
            // The place counts the rows kept, not `index`, as skipped duplicates take none: in the
            // list A, A, B the run B has index 2 but goes to place 1.
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(int(kept.size()) - 1, row);
        }
        row->show();
    }
    // Rows of runs that left: the click that dismissed one may still be under way in it.
    for (RunStatusRow *gone : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);

    // With a limit of 3, three rows stand in the bar and a fourth makes them scroll.
    placeRows(m_rows.size() > m_visibleRowLimit);
    // Shown again only where it was hidden for want of runs: a bar without a parent
    // does not pop up as a window of its own.
    if (m_rows.isEmpty() && !m_hiddenForNoRuns) {
        hide();
        m_hiddenForNoRuns = true;
    } else if (!m_rows.isEmpty() && m_hiddenForNoRuns) {
        show();
        m_hiddenForNoRuns = false;
    }
    updateGeometry();
}

void RunStatusBar::placeRows(bool scrolling)
{
    if (scrolling == isScrolling())
        return;
    if (scrolling) {
        m_stack->removeWidget(m_rowsWidget);
        m_scroll->setWidget(m_rowsWidget);
        m_scroll->show();
    } else {
        // Gives the rows back without deleting them and leaves the scroll area empty, which
        // isScrolling() reads as not scrolling.
        m_scroll->takeWidget();
        m_scroll->hide();
        m_rowsWidget->setParent(this);
        // Place 1 is right below the divider, ahead of the hidden scroll area.
        m_stack->insertWidget(1, m_rowsWidget);
    }
    // QScrollArea::setWidget() turns the fill on, which would cover the bar's surface, and a
    // change of parent hides the widget, so both are set again.
    m_rowsWidget->setAutoFillBackground(false);
    m_rowsWidget->show();
}

} // namespace tsn
