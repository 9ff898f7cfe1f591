#include "app/runs/RunLogView.h"

#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogText.h"
#include "app/runs/RunStatusRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace tsn {

namespace {
constexpr int inset = 16;
constexpr int headerSpacing = 12;
constexpr int textSpacing = 2;
constexpr int logPadding = 10;
constexpr QSize minimumSheetSize(640, 460);
constexpr QSize idealSheetSize(760, 560);
constexpr int maximumSheetHeight = 720;
const QString startHint = QStringLiteral("Starte… (Ausgabe erscheint, sobald der Prozess schreibt)");
const QString externalRunNote = QStringLiteral("Läuft im Kommandozeilen-Tool weiter");

} // namespace

RunLogView::RunLogView(RunCenter &runs, LaneRunModel &run, QWidget *parent)
    : SheetDialog("bolt.horizontal.circle.fill", run.title(), run.displayCommand(), parent), m_runs(runs), m_run(&run),
      m_runId(run.id())
{
    setWindowTitle(run.title());
    setMinimumSize(minimumSheetSize);
    setMaximumHeight(maximumSheetHeight);
    resize(idealSheetSize);

    // This sheet's header carries more than the common one: the summary, the progress
    // and a spinner; its own "Im Hintergrund weiter" does what the common close button does.
    header()->hide();
    bodyLayout()->addWidget(makeHeader());
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));

    // The log opens at its end and stays there while lines arrive or the sheet is resized,
    // unless the reader scrolled away from the end.
    m_log = new RunLogText(logPadding, this);
    bodyLayout()->addWidget(m_log, 1);

    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    bodyLayout()->addWidget(makeFooter());

    connect(&run, &LaneRunModel::progressChanged, this, &RunLogView::refresh);
    connect(&run, &LaneRunModel::runningChanged, this, &RunLogView::refresh);
    connect(&run, &QObject::destroyed, this, [this] {
        if (isVisible())
            reject();
    });
    applyStyle();
}

QWidget *RunLogView::makeHeader()
{
    auto *headerWidget = new QWidget(this);
    auto *row = new QHBoxLayout(headerWidget);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(headerSpacing);

    m_icon = new SymbolView("bolt.horizontal.circle.fill", QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Title2)),
                            headerWidget);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    m_title = Labels::plain(m_run->title(), headerWidget);
    m_command = Labels::plain(m_run->displayCommand(), headerWidget);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary = Labels::plain(QString(), headerWidget);
    m_bar = new FractionBar(maximumBarWidth, headerWidget);
    texts->addWidget(m_title);
    texts->addWidget(m_command);
    texts->addWidget(m_summary);
    texts->addWidget(m_bar, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    m_spinner = new ActivitySpinner(Symbols::sizeFor(Fonts::style(TextStyle::Body)), headerWidget);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    return headerWidget;
}

QWidget *RunLogView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(headerSpacing);
    m_outcome = new SymbolLabel("checkmark.circle.fill", QString(), footer);
    // A failed operation's own error may run long: it wraps beside the buttons.
    Labels::makeMessage(m_outcome->textLabel());
    m_outcome->textLabel()->setTextFormat(Qt::PlainText);
    row->addWidget(m_outcome, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_background = new QPushButton(QStringLiteral("Im Hintergrund weiter"), footer);
    m_background->setAutoDefault(false);
    connect(m_background, &QPushButton::clicked, this, &QDialog::reject);
    m_end = new QPushButton(footer);
    connect(m_end, &QPushButton::clicked, this, &RunLogView::dismissRun);
    row->addWidget(m_background);
    row->addWidget(m_end);
    return footer;
}

QString RunLogView::logText(const LaneRunModel &run)
{
    const QStringList &lines = run.progress().recentLines;
    if (!lines.isEmpty())
        return lines.join(QLatin1Char('\n'));
    if (run.isRunning())
        return startHint;
    return {};
}

bool RunLogView::event(QEvent *event)
{
    // Restyled before the base class sees the event: a sheet closed through deleteLater()
    // is deleted there, so nothing of it may be touched after the call.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationFontChange) && m_log)
        applyStyle();
    return SheetDialog::event(event);
}

void RunLogView::refresh()
{
    if (!m_run || !m_log)
        return;
    const LaneRunModel &run = *m_run;
    const bool running = run.isRunning();
    const std::optional<qint32> code = run.progress().exitCode;
    const bool failed = code && *code != 0;

    m_icon->setSymbol(!code ? Symbol("bolt.horizontal.circle.fill")
                            : (failed ? Symbol("xmark.octagon.fill") : Symbol("checkmark.seal.fill")));
    m_icon->setColour(failed ? Colors::red() : Colors::accent(this));
    // A failed operation's error stands in its outcome line, not twice.
    const QString summary = RunStatusRow::outcomeNamesTheSummary(run) ? QString()
                                                                      : run.progress().summary().value_or(QString());
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());
    const std::optional<double> fraction = RunStatusRow::barFraction(run);
    m_bar->setVisible(fraction.has_value());
    m_bar->setFraction(fraction.value_or(0));
    m_spinner->setVisible(running);

    refreshLog();

    // The application cannot stop a run of the command-line tool: its sheet only closes.
    const bool unstoppable = running && run.isExternal();
    m_outcome->setVisible(code.has_value() || unstoppable);
    if (code) {
        m_outcome->setSymbol(failed ? Symbol("xmark.octagon.fill") : Symbol("checkmark.circle.fill"));
        m_outcome->setText(Labels::boundedMessage(RunStatusRow::outcomeText(run).value_or(QString())));
        m_outcome->setColour(failed ? Colors::red() : Colors::accent(this));
    } else if (unstoppable) {
        m_outcome->setSymbol("terminal");
        m_outcome->setText(externalRunNote);
        m_outcome->setColour(Colors::secondaryLabel(this));
    }

    const bool stops = running && !unstoppable;
    m_background->setVisible(!unstoppable);
    m_end->setText(stops ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
    if (stops)
        ButtonColours::destructive(m_end);
    else
        ButtonColours::reset(m_end);
    // Return closes the sheet; it never stops a running run.
    m_end->setAutoDefault(!stops);
    m_end->setDefault(!stops);
}

void RunLogView::applyStyle()
{
    m_title->setFont(Fonts::style(TextStyle::Headline));
    const QFont monospaced = Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced);
    Labels::setStyle(m_command, monospaced, Colors::secondaryLabel(this));
    Labels::setStyle(m_summary, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    m_log->setFont(monospaced);
    QPalette logPalette = m_log->palette();
    // A faint shade of the sheet's colour, mixed here rather than laid over it: an opaque
    // log repaints alone while lines stream in, without the sheet under it each time.
    const QColor sheet = palette().color(QPalette::Window);
    constexpr float shade = 0.04f;
    logPalette.setColor(QPalette::Base, QColor::fromRgbF(sheet.redF() * (1 - shade), sheet.greenF() * (1 - shade),
                                                         sheet.blueF() * (1 - shade)));
    logPalette.setColor(QPalette::Text, Colors::label(this));
    logPalette.setColor(QPalette::PlaceholderText, Colors::secondaryLabel(this));
    m_log->setPalette(logPalette);
    refresh();
}

void RunLogView::refreshLog()
{
    const LaneRunModel &run = *m_run;
    // Shown while the log is empty, in the secondary colour.
    m_log->setPlaceholderText(run.isRunning() ? startHint : QString());

    m_log->setLines(run.progress().recentLines);
}

void RunLogView::dismissRun()
{
    if (m_run && m_run->isRunning() && m_run->isExternal()) {
        reject(); // the tool's run goes on and stays in the bar
        return;
    }
    if (m_run)
        m_runs.dismiss(m_run);
    // Dismissing may already have closed the sheet (whoever presents it follows the run center).
    if (isVisible())
        accept();
}

} // namespace tsn
