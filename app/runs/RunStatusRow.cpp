/*
 * Builds the widgets of one row once and afterwards only updates them. Both change signals of the
 * run lead to refresh(), which reads the whole state of the run anew, so it may be called as often
 * as needed. The static functions turn a run into text and a bar fraction without touching a
 * widget, and control() picks the trailing button. Clicks go the other way: they call the run
 * center, and the row looks different only once the run reports a change.
 */
#include "app/runs/RunStatusRow.h"

#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/runs/RunCenter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tsn {

namespace {
constexpr int statusRowSpacing = 12;
constexpr int statusTextSpacing = 2;

// A small bordered push button; destructive ones write their title in red.
QPushButton *smallButton(const QString &title, bool destructive, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(title), parent);
    button->setFont(Fonts::style(TextStyle::Callout));
    button->setAutoDefault(false);
    // The buttons keep their width; the texts beside them give way.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (destructive)
        ButtonColours::destructive(button);
    return button;
}
} // namespace

RunStatusRow::RunStatusRow(RunCenter &runs, LaneRunModel &run, QWidget *parent)
    : QWidget(parent), m_runs(runs), m_run(&run)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(statusRowSpacing);

    const int iconSize = Symbols::sizeFor(Fonts::style(TextStyle::Callout));
    // Spinner and icon share one place: refresh() shows exactly one of them, and a hidden widget
    // takes no room in the layout. The icon's colour stays empty only until the refresh() at the
    // end of the constructor.
    m_spinner = new ActivitySpinner(iconSize, this);
    m_icon = new SymbolView("bolt.horizontal.circle.fill", QColor(), iconSize, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(statusTextSpacing);
    // Long titles and status lines end in "…" rather than push the buttons out of the window.
    m_title = new ElidedLabel(run.title(), Qt::ElideRight, this);
    m_title->setFont(Fonts::style(TextStyle::Callout, QFont::Medium));
    m_bar = new FractionBar(maximumBarWidth, this);
    m_status = new ElidedLabel(QString(), Qt::ElideRight, this);
    m_status->setFont(Fonts::style(TextStyle::Caption));
    texts->addWidget(m_title);
    texts->addWidget(m_bar, 0, Qt::AlignLeft);
    texts->addWidget(m_status);
    // The texts take the free width; the buttons keep to the trailing edge.
    row->addLayout(texts, 1);

    m_log = smallButton(QStringLiteral("Log"), false, this);
    m_hide = new PlainSymbolButton("xmark", QStringLiteral("Aus der Leiste ausblenden (CLI läuft weiter)"), this);
    m_cancel = smallButton(QStringLiteral("Abbrechen"), true, this);
    m_close = new PlainSymbolButton("xmark", QStringLiteral("Schließen"), this);
    row->addWidget(m_log, 0, Qt::AlignVCenter);
    // The three controls stand in the same place and share one handler. The casts give the list a
    // single element type, which could not be deduced from two kinds of pointer.
    for (QAbstractButton *control : {static_cast<QAbstractButton *>(m_hide), static_cast<QAbstractButton *>(m_cancel),
                                     static_cast<QAbstractButton *>(m_close)}) {
        row->addWidget(control, 0, Qt::AlignVCenter);
        connect(control, &QAbstractButton::clicked, this, &RunStatusRow::dismissRun);
    }
    // m_run turns null when the model is destroyed; a click then does nothing.
    connect(m_log, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_runs.setOpenLogRunID(m_run->id());
    });

    connect(&run, &LaneRunModel::progressChanged, this, &RunStatusRow::refresh);
    connect(&run, &LaneRunModel::runningChanged, this, &RunStatusRow::refresh);
    // The signals report only later changes, so without this call the spinner, the icon and all
    // three controls would show together at first.
    refresh();
}

QString RunStatusRow::statusText(const LaneRunModel &run)
{
    const LaneRunProgress &progress = run.progress();
    if (run.isRunning()) {
        const std::optional<QString> summary = progress.summary();
        // An empty summary counts like a missing one and gives the fixed text.
        return summary && !summary->isEmpty() ? *summary : QStringLiteral("läuft…");
    }
    // An end without an exit code: the run was cut short (a tool's run whose process died).
    return outcomeText(run).value_or(progress.finished ? QStringLiteral("abgebrochen") : QStringLiteral("bereit"));
}

bool RunStatusRow::outcomeNamesTheSummary(const LaneRunModel &run)
{
    const LaneRunProgress &progress = run.progress();
    // All conditions must hold: an operation with code 1 and the summary "No space" passes, while
    // code 0, an empty summary or another kind of run does not. outcomeText() relies on this check
    // when it reads the optional summary.
    return run.kind() == LaneRunModel::Kind::Operation && progress.exitCode && *progress.exitCode != 0
        && progress.manualSummary && !progress.manualSummary->isEmpty();
}

std::optional<QString> RunStatusRow::outcomeText(const LaneRunModel &run)
{
    const LaneRunProgress &progress = run.progress();
    if (!progress.exitCode)
        return std::nullopt;
    if (outcomeNamesTheSummary(run))
        return QStringLiteral("Fehlgeschlagen: ") + *progress.manualSummary;
    return outcomeText(*progress.exitCode);
}

QString RunStatusRow::outcomeText(qint32 exitCode)
{
    return exitCode == 0 ? QStringLiteral("Fertig") : QStringLiteral("Fehlgeschlagen (Code %1)").arg(exitCode);
}

std::optional<double> RunStatusRow::barFraction(const LaneRunModel &run)
{
    if (!run.isRunning())
        return std::nullopt;
    const LaneRunProgress &progress = run.progress();
    // NaN and infinity fall through to the step count, since clamp would hand a NaN on. A finite
    // 1.3 becomes 1.0.
    if (progress.manualFraction && std::isfinite(*progress.manualFraction))
        return std::clamp(*progress.manualFraction, 0.0, 1.0);
    // At least one expected step keeps the division off zero, and the cast keeps the fraction: 30
    // of 120 steps give 0.25, and 150 of 120 are held at 1.0.
    if (progress.expectedBuildSteps && *progress.expectedBuildSteps >= 1)
        return std::min(double(progress.buildSteps) / *progress.expectedBuildSteps, 1.0);
    return std::nullopt;
}

RunStatusRow::Control RunStatusRow::control() const
{
    // A destroyed run counts as one that is not running and gets Close.
    if (m_run && m_run->isRunning())
        return m_run->isExternal() ? Control::Hide : Control::Cancel;
    return Control::Close;
}

QAbstractButton *RunStatusRow::controlButton() const
{
    switch (control()) {
    case Control::Hide: return m_hide;
    case Control::Cancel: return m_cancel;
    case Control::Close: return m_close;
    }
    return m_close;
}

void RunStatusRow::changeEvent(QEvent *event)
{
    // refresh() looks the colours up when it runs, so a new palette needs another pass.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void RunStatusRow::refresh()
{
    if (!m_run)
        return;
    const LaneRunModel &run = *m_run;
    const bool running = run.isRunning();
    m_spinner->setVisible(running);
    m_icon->setVisible(!running);
    // No exit code means not started as well as cut short; both get the neutral icon. The icon is
    // kept current even while the spinner stands in its place.
    const std::optional<qint32> code = run.progress().exitCode;
    if (!code) {
        m_icon->setSymbol("bolt.horizontal.circle.fill");
        m_icon->setColour(Colors::secondaryLabel(this));
    } else if (*code == 0) {
        m_icon->setSymbol("checkmark.circle.fill");
        m_icon->setColour(Colors::accent(this));
    } else {
        m_icon->setSymbol("xmark.octagon.fill");
        m_icon->setColour(Colors::red());
    }

    const std::optional<double> fraction = barFraction(run);
    m_bar->setVisible(fraction.has_value());
    m_bar->setFraction(fraction.value_or(0));
    m_status->setFullText(statusText(run));
    Labels::setColour(m_status, Colors::secondaryLabel(this));

    const Control shown = control();
    m_hide->setVisible(shown == Control::Hide);
    m_cancel->setVisible(shown == Control::Cancel);
    m_close->setVisible(shown == Control::Close);
}

// Serves Hide, Cancel and Close alike: only the run is passed on, not which button was clicked.
void RunStatusRow::dismissRun()
{
    // The run center removes the run, and with it this row, later.
    if (m_run)
        m_runs.dismiss(m_run);
}

} // namespace tsn
