#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace tsn {

class ActivitySpinner;
class ElidedLabel;
class FractionBar;
class LaneRunModel;
class PlainSymbolButton;
class RunCenter;
class SymbolView;

// One line of the run status bar: the run's state icon (a spinner while it runs), its
// title, a progress bar while a fraction is known, the status line, a "Log" button and
// one control that hides, cancels or closes the run through the run center. Follows the
// run's changes. The run center and the run must outlive the row, or the row must be
// removed with the run. GUI thread only.
class RunStatusRow : public QWidget {
    Q_OBJECT
public:
    // The last control of the row.
    enum class Control {
        Hide,   // a running run of the command-line tool: leaves the bar, the tool goes on
        Cancel, // any other running run: stops it
        Close,  // a run that does not run
    };
    Q_ENUM(Control)

    RunStatusRow(RunCenter &runs, LaneRunModel &run, QWidget *parent = nullptr);

    // "läuft…" or the summary while running; "bereit" before the start; the outcome at
    // the end, "abgebrochen" for an end without an exit code.
    static QString statusText(const LaneRunModel &run);
    // How a run ended: "Fertig" for 0, else "Fehlgeschlagen (Code N)".
    static QString outcomeText(qint32 exitCode);
    // How the run ended, nothing while it has not: an in-process operation that failed
    // says why ("Fehlgeschlagen: " and its error, an exit code of its own would say
    // nothing); any other run as outcomeText(qint32).
    static std::optional<QString> outcomeText(const LaneRunModel &run);
    // The error of a failed in-process operation, which its outcome line already names.
    static bool outcomeNamesTheSummary(const LaneRunModel &run);
    // The progress to draw while running: the run's own value limited to 0 … 1, else the
    // build steps against the remembered count (at most 1); none otherwise.
    static std::optional<double> barFraction(const LaneRunModel &run);

    LaneRunModel *run() const { return m_run; }
    Control control() const;

    ActivitySpinner *spinner() const { return m_spinner; }
    SymbolView *statusIcon() const { return m_icon; }
    ElidedLabel *titleLabel() const { return m_title; }
    FractionBar *progressBar() const { return m_bar; }
    ElidedLabel *statusLabel() const { return m_status; }
    QPushButton *logButton() const { return m_log; }
    // The control shown now.
    QAbstractButton *controlButton() const;

    static constexpr int maximumBarWidth = 240;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void dismissRun();

    RunCenter &m_runs;
    QPointer<LaneRunModel> m_run;
    ActivitySpinner *m_spinner;
    SymbolView *m_icon;
    ElidedLabel *m_title;
    FractionBar *m_bar;
    ElidedLabel *m_status;
    QPushButton *m_log;
    PlainSymbolButton *m_hide;
    QPushButton *m_cancel;
    PlainSymbolButton *m_close;
};

} // namespace tsn
