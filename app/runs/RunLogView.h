#pragma once
#include "app/kit/SheetDialog.h"
#include "app/runs/RunLogText.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tsn {

class ActivitySpinner;
class FractionBar;
class LaneRunModel;
class RunCenter;
class SymbolLabel;
class SymbolView;

// The log sheet of one run: a header with the state icon, title, command, summary and
// progress; the last output lines in a selectable monospaced text that stays at the
// bottom while lines arrive; and a footer with the outcome, "Im Hintergrund weiter"
// (closes the sheet only) and "Abbrechen" or "Schließen" (dismiss the run through the
// run center, then close). A running run of the command-line tool cannot be stopped from
// here: its footer says that it goes on, and its only button, "Schließen", closes the
// sheet. Follows the run's changes. Window-modal over its parent, shown with open();
// Escape closes it. GUI thread only.
class RunLogView : public SheetDialog {
    Q_OBJECT
public:
    // The run center must outlive the sheet; the run may go first (the sheet then closes).
    RunLogView(RunCenter &runs, LaneRunModel &run, QWidget *parent);

    // The log lines joined with line feeds; without lines the start hint while running,
    // else the empty text.
    static QString logText(const LaneRunModel &run);

    LaneRunModel *run() const { return m_run; }
    QUuid runId() const { return m_runId; }

    SymbolView *stateIcon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *commandLabel() const { return m_command; }
    QLabel *summaryLabel() const { return m_summary; }
    FractionBar *progressBar() const { return m_bar; }
    ActivitySpinner *spinner() const { return m_spinner; }
    RunLogText *logEdit() const { return m_log; }
    // The outcome beside the buttons, or the note that the tool's run goes on; hidden
    // while a run of the application has no exit code.
    SymbolLabel *outcomeLabel() const { return m_outcome; }
    QPushButton *backgroundButton() const { return m_background; }
    // "Abbrechen" while the run runs, else "Schließen" (the default button); "Schließen"
    // also for a running run of the command-line tool.
    QPushButton *endButton() const { return m_end; }

    static constexpr int maximumBarWidth = 260;

protected:
    bool event(QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeFooter();
    void applyStyle();
    void refresh();
    void refreshLog();
    void dismissRun();

    RunCenter &m_runs;
    QPointer<LaneRunModel> m_run;
    QUuid m_runId;
    SymbolView *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_command = nullptr;
    QLabel *m_summary = nullptr;
    FractionBar *m_bar = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    RunLogText *m_log = nullptr;
    SymbolLabel *m_outcome = nullptr;
    QPushButton *m_background = nullptr;
    QPushButton *m_end = nullptr;
};

} // namespace tsn
