/*
 * Turns taps in a simulator app into an editable list of steps and hands them over as a shot. A
 * tap goes from RecorderListener through consumeRecorderEvents() into m_steps, from which
 * rebuildRows() draws the list; rows write their edits back by step id. startAppWithRecorder()
 * creates the launch run that fills the panel until the app connects. showStatus(), showControls()
 * and showLaunch() derive what is visible from the current state, so they can be called at any
 * time once the widgets are built. Saving passes through the resolver if asked for, then
 * deliver(), and closing ends in done().
 */
#include "app/automation/RecorderView.h"

#include "app/automation/RecorderDylib.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/automation/SimulatorLocationSheet.h"
#include "app/automation/StepEditorRow.h"
#include "app/automation/StepResolver.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Confirmation.h"
#include "app/kit/Divider.h"
#include "app/kit/DragScroll.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Spring.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/platform/PlaceSearch.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunLogText.h"
#include "core/support/Error.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

constexpr int margin = 16; // the sheets' standard inset
constexpr int headerSpacing = 12;
constexpr int controlSpacing = 10;
constexpr int panelSpacing = 8;
constexpr int panelBarWidth = 320;
constexpr int panelLogHeight = 150;
constexpr int emptyWidth = 420;
constexpr int emptyPadding = 32;
constexpr int emptySymbolSize = 40;
constexpr int nameWidth = 180;
constexpr int spinnerSize = 14;
constexpr int pulseMilliseconds = 1200;
const Spring insertSpring = Spring::fromResponse(0.5, 0.85);
const QString noLaunchOutput = QStringLiteral("Starte… (Ausgabe erscheint, sobald der Prozess schreibt)");
const QString emptyText = QStringLiteral(
    "Klick oben auf App mit Recorder starten. Tessarin Studio baut und startet deine App im Simulator und injiziert "
    "den Recorder nur für diesen Lauf, dein Projekt bleibt unangetastet. Dann navigierst du per Hand, jeder Tap "
    "erscheint hier als Schritt.");
// Without a way to start the app, the texts above must not ask for the click.
const QString noStartTitle = QStringLiteral("Start nicht möglich");
// After a failed start: the panel above holds the reason and the log.
const QString failedText = QStringLiteral(
    "Die App konnte nicht gebaut oder im Simulator gestartet werden. Den Grund nennt das Protokoll oben. "
    "Behebe ihn und klick dann erneut auf App mit Recorder starten.");

// A selected step row gets a faint accent behind it. The platform's selection fills the
// row with the accent itself, in which the kind icon and the target badges (drawn in the
// accent) disappear.
class StepSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws its own fill for a selected row, then lets the base class paint from a copy of the
    // option without the selected flag. With the flag left on, the style would lay its own
    // selection over the faint fill.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain(option);
        if (option.state & QStyle::State_Selected) {
            QColor fill = option.palette.color(QPalette::Highlight);
            fill.setAlphaF(0.16f);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // Half a pixel in on each side, so that the smoothed edge stays inside the row: a row
            // of 300 by 40 gets a shape of 299 by 39.
            painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter->restore();
            plain.state &= ~QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

// The steps' list: it scrolls at its edges and with the wheel while a step is dragged
// (the kit's DragScroll, as every list that reorders by dragging, in place of the view's
// own edge scrolling).
class StepList : public QListWidget {
public:
    explicit StepList(QWidget *parent) : QListWidget(parent) { setAutoScroll(false); }

protected:
    void startDrag(Qt::DropActions actions) override
    {
        // The base call returns only when the drag is over, so this local object lives exactly as
        // long as the drag does.
        const DragScroll scroll(this);
        QListWidget::startDrag(actions);
    }
};

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *result = new QPushButton(Labels::plainActionText(text), parent);
    // Push buttons in a dialog are auto-default on their own, and Return in the name field could
    // then press one of them.
    result->setAutoDefault(false);
    // On one line, never compressed.
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return result;
}

// Taps, menu entries and inserted waits are all wrapped here before they enter m_steps. The item's
// id is what rows and drops later find the step by; a row number would change with each insertion.
ShotStepItem item(ShotStep step)
{
    ShotStepItem result;
    result.step = std::move(step);
    return result;
}

} // namespace

// The title reads the project's name before m_inputs takes the inputs over; this works because a
// base is initialised ahead of the members. The listener asks for port 0, any free one, so the
// launch has to ask it for the bound port later. Nothing listens yet: showEvent() starts that.
RecorderView::RecorderView(Inputs inputs, UserDefaults &defaults, QWidget *parent, Services services)
    : SheetDialog("circle.dashed", QStringLiteral("Live-Recorder · ") + inputs.project.name, QString(), parent),
      m_inputs(std::move(inputs)), m_defaults(defaults),
      m_listener(std::make_unique<RecorderListener>(0, std::move(services.clock))),
      m_resolver(std::make_unique<StepResolver>(services.driverFolder))
{
    setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    // Room for the launch panel with its log open above a few steps; it still fits over
    // the main window at its default size.
    resize(620, 660);
    closeButton()->setToolTip(QStringLiteral("Schließen (ohne zu speichern)"));

    auto *opacity = new QGraphicsOpacityEffect(iconView());
    iconView()->setGraphicsEffect(opacity);
    m_pulse = new QPropertyAnimation(opacity, "opacity", this);
    m_pulse->setDuration(pulseMilliseconds);
    // Full, faint and full again within 1200 ms. Start and end are equal, so the endless loop has
    // no jump; after 300 ms the opacity stands at 0.65. showStatus() starts and stops it.
    m_pulse->setKeyValueAt(0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setKeyValueAt(1, 1.0);
    m_pulse->setLoopCount(-1);

    bodyLayout()->addWidget(buildControls());
    bodyLayout()->addWidget(buildLaunchPanel());
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    bodyLayout()->addWidget(buildSteps(), 1);
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    bodyLayout()->addWidget(buildFooter());

    // The slot leaves the signal's event aside and reads the listener's list from m_consumed on,
    // so one call can also catch up on several taps.
    connect(m_listener.get(), &RecorderListener::eventReceived, this, &RecorderView::consumeRecorderEvents);
    connect(m_listener.get(), &RecorderListener::statusChanged, this, &RecorderView::showStatus);
    connect(m_listener.get(), &RecorderListener::isConnectedChanged, this, &RecorderView::connectionChanged);
    connect(m_resolver.get(), &StepResolver::statusChanged, this, &RecorderView::showResolver);
    // The widgets were built without their state. These calls choose the page of the steps, give
    // the pause button its text and hide the launch panel and the resolver's line as long as there
    // is nothing to show in them.
    rebuildRows();
    showStatus();
    showLaunch();
    showResolver();
}

RecorderView::~RecorderView()
{
    // Taken away without done(): a resolving save must not deliver into a gone sheet.
    m_closed = true;
    m_resolver->cancel();
    if (m_launchRun)
        m_launchRun->cancel();
}

// Brings a pause to tenths of a second: 3.46 becomes 34.6, then 35, then 3.5; 2.25 becomes 22.5,
// then 23, then 2.3.
double RecorderView::roundedGap(double seconds)
{
    return std::round(seconds * 10) / 10; // std::round takes halves away from zero
}

// Names the first thing that keeps the app from being started; with both missing, that is the
// Xcode project. An empty result promises that xcodeprojPath and bundleIdentifier are set, and
// startAppWithRecorder() dereferences both on the strength of it. A further requirement for the
// start belongs here, so that button, header and empty page all learn of it.
std::optional<RecorderView::StartBlock> RecorderView::startBlock(const XcodeProject &project)
{
    if (!project.xcodeprojPath)
        return StartBlock{QStringLiteral("Kein Start möglich — im Projekt fehlt das Xcode-Projekt"),
                          QStringLiteral("Im Projektordner liegt kein Xcode-Projekt (.xcodeproj), aus dem Tessarin "
                                         "Studio die App bauen könnte. Taps kommen nur von einer App an, die von hier "
                                         "aus gestartet wurde.")};
    if (!project.bundleIdentifier)
        return StartBlock{QStringLiteral("Kein Start möglich — dem Projekt fehlt die Bundle-ID"),
                          QStringLiteral("Dem Projekt fehlt die Bundle-ID (PRODUCT_BUNDLE_IDENTIFIER), ohne die "
                                         "Tessarin Studio die App im Simulator nicht starten kann. Trag sie in Xcode "
                                         "ein und aktualisiere dann die Projekte.")};
    return std::nullopt;
}

// The launch run is created with this title, and the remembered number of build steps is looked up
// and stored by the run's title. The wording is therefore more than display text.
QString RecorderView::launchTitle(const XcodeProject &project)
{
    return QStringLiteral("Recorder: ") + project.name;
}

QWidget *RecorderView::buildControls()
{
    auto *controls = new QWidget(this);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(margin, 0, margin, headerSpacing);
    row->setSpacing(controlSpacing);
    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Body));

    m_startButton = button(QStringLiteral("App mit Recorder starten"), controls);
    const std::optional<StartBlock> blocked = startBlock(m_inputs.project);
    // White on the prominent fill; the disabled button has none, its symbol fades as its text.
    m_startButton->setIcon(Symbols::icon("play.fill", blocked ? Colors::label(this) : QColor(Qt::white), symbolSize));
    ButtonColours::prominent(m_startButton);
    // The button says why it is disabled in its tooltip; the header shows the short form of the
    // same reason and the empty page the full sentence.
    m_startButton->setEnabled(!blocked);
    if (blocked)
        m_startButton->setToolTip(blocked->sentence);
    connect(m_startButton, &QPushButton::clicked, this, &RecorderView::startAppWithRecorder);
    row->addWidget(m_startButton);

    // Built blank: showControls() gives it text, icon, tooltip and colours for the current state
    // and shows it only while the app is connected.
    m_pauseButton = button(QString(), controls);
    connect(m_pauseButton, &QPushButton::clicked, this, &RecorderView::togglePause);
    row->addWidget(m_pauseButton);

    m_locationButton = button(QStringLiteral("Standort"), controls);
    m_locationButton->setToolTip(QStringLiteral("Standort für diesen Shot setzen — wird beim Start im Simulator "
                                                "gesetzt und auf den Shot übernommen"));
    connect(m_locationButton, &QPushButton::clicked, this, &RecorderView::openLocationSheet);
    row->addWidget(m_locationButton);
    row->addStretch(1);

    m_stepCount = new SymbolLabel("list.number", QString(), controls);
    m_stepCount->setTextFont(Fonts::style(TextStyle::Caption));
    m_stepCount->setColour(Colors::secondaryLabel(this));
    row->addWidget(m_stepCount);
    return controls;
}

QWidget *RecorderView::buildLaunchPanel()
{
    m_launchPanel = new QWidget(this);
    m_launchPanel->setAutoFillBackground(true);
    QPalette palette = m_launchPanel->palette();
    QColor material = palette.color(QPalette::Window);
    // Sets the panel off from the window in both appearances. A dark window gets a quarter
    // brighter (a grey of 50 becomes about 62), a light one slightly darker (white, 255, becomes
    // about 245).
    material = material.lightnessF() < 0.5 ? material.lighter(125) : material.darker(104);
    palette.setColor(QPalette::Window, material);
    m_launchPanel->setPalette(palette);
    auto *column = new QVBoxLayout(m_launchPanel);
    column->setContentsMargins(margin, panelSpacing, margin, panelSpacing);
    column->setSpacing(panelSpacing);

    auto *status = new QHBoxLayout;
    status->setSpacing(controlSpacing);
    // Spinner and result symbol share one place of fixed size, so the text beside them does not
    // move when the run ends.
    m_launchIcon = new QStackedWidget(m_launchPanel);
    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Title3));
    m_launchSpinner = new ActivitySpinner(spinnerSize, m_launchIcon);
    m_launchResult = new SymbolView("checkmark.circle.fill", Colors::accent(this), symbolSize, m_launchIcon);
    m_launchIcon->addWidget(m_launchSpinner);
    m_launchIcon->addWidget(m_launchResult);
    m_launchIcon->setFixedSize(symbolSize, symbolSize);
    status->addWidget(m_launchIcon, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    m_launchStatus = Labels::plain(QString(), m_launchPanel);
    m_launchStatus->setFont(Fonts::style(TextStyle::Callout, QFont::Medium));
    text->addWidget(m_launchStatus);
    m_launchBar = new FractionBar(panelBarWidth, m_launchPanel);
    m_launchBar->setMaximumWidth(panelBarWidth);
    text->addWidget(m_launchBar);
    m_launchSummary = Labels::plain(QString(), m_launchPanel);
    Labels::setStyle(m_launchSummary, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    // The run's own words (a failure, a script's status line): on as many lines as they take.
    Labels::makeMessage(m_launchSummary);
    text->addWidget(m_launchSummary);
    status->addLayout(text, 1);
    status->addSpacing(12);

    m_launchLogButton = button(QStringLiteral("Protokoll"), m_launchPanel);
    m_launchLogButton->setFont(Fonts::style(TextStyle::Caption));
    connect(m_launchLogButton, &QPushButton::clicked, this, [this] { setShowLaunchLog(!m_showLaunchLog); });
    status->addWidget(m_launchLogButton);
    // Cancel and the cross take turns at the end of the row: showLaunch() shows the first while
    // the run is going and the second once it has ended. Only the first one cancels the run; both
    // let go of it.
    m_launchCancel = button(QStringLiteral("Abbrechen"), m_launchPanel);
    m_launchCancel->setFont(Fonts::style(TextStyle::Caption));
    ButtonColours::destructive(m_launchCancel);
    connect(m_launchCancel, &QPushButton::clicked, this, &RecorderView::cancelLaunch);
    status->addWidget(m_launchCancel);
    m_launchHide = new QToolButton(m_launchPanel);
    m_launchHide->setAutoRaise(true);
    m_launchHide->setIcon(Symbols::icon("xmark", Colors::secondaryLabel(this), spinnerSize));
    m_launchHide->setToolTip(QStringLiteral("Ausblenden"));
    connect(m_launchHide, &QToolButton::clicked, this, &RecorderView::hideLaunchPanel);
    status->addWidget(m_launchHide);
    column->addLayout(status);

    m_launchLogFrame = new QWidget(m_launchPanel);
    m_launchLogFrame->setAutoFillBackground(true);
    QPalette logPalette = m_launchLogFrame->palette();
    logPalette.setColor(QPalette::Window, QColor(0, 0, 0, 10)); // black at 4 %
    m_launchLogFrame->setPalette(logPalette);
    m_launchLogFrame->setFixedHeight(panelLogHeight);
    auto *logLayout = new QVBoxLayout(m_launchLogFrame);
    logLayout->setContentsMargins(0, 0, 0, 0);
    m_launchLog = new RunLogText(8, m_launchLogFrame);
    m_launchLog->setPlaceholderText(noLaunchOutput);
    m_launchLog->setFont(Fonts::style(TextStyle::Caption2, QFont::Normal, FontDesign::Monospaced));
    m_launchLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Viewport and style sheet both give up their own background, so that the frame's faint tint
    // shows through behind the text.
    m_launchLog->viewport()->setAutoFillBackground(false);
    m_launchLog->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    logLayout->addWidget(m_launchLog);
    column->addWidget(m_launchLogFrame);
    return m_launchPanel;
}

QWidget *RecorderView::buildSteps()
{
    // rebuildRows() switches the pages by number: the list has to be added first (0) and the empty
    // page second (1).
    m_stepsStack = new QStackedWidget(this);

    auto *listPage = new QWidget(m_stepsStack);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(margin - 4, 6, margin - 4, 6);
    m_list = new StepList(listPage);
    listLayout->addWidget(m_list);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSpacing(2);
    m_list->setItemDelegate(new StepSelectionDelegate(m_list));
    // A drop moves list items; the steps follow the items' new order.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        // rowsMoved arrives while the view is still busy with the drop, and rebuildRows() clears
        // that very list. So the work waits for the event loop. If a drop of several rows queues
        // this more than once, the later calls find the order already taken over and change
        // nothing in it.
        QTimer::singleShot(0, this, [this] {
            QList<ShotStepItem> ordered;
            for (int row = 0; row < m_list->count(); ++row) {
                const QUuid id = m_list->item(row)->data(Qt::UserRole).toUuid();
                const auto found = std::find_if(m_steps.cbegin(), m_steps.cend(),
                                                [&](const ShotStepItem &step) { return step.id == id; });
                // An item without a step ends the reordering with m_steps as it was.
                if (found == m_steps.cend())
                    return;
                ordered.append(*found);
            }
            // The new order counts only if it holds as many steps as before, so a drop cannot lose
            // one: four rows for five steps leave m_steps alone, and the rebuild brings the list
            // back in line with it.
            if (ordered.size() == m_steps.size())
                m_steps = ordered;
            rebuildRows();
        });
    });
    // Gathers the row numbers before anything is removed, because removeSteps() rebuilds the list
    // and the selection goes with the old items. The shortcuts and the context menu share it, so
    // both act on the whole selection.
    const auto removeSelected = [this] {
        QList<int> rows;
        for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
            rows.append(index.row());
        removeSteps(rows);
    };
    // A Mac keyboard's usual delete key sends Backspace, while the standard Delete sequence means
    // forward delete; hence both. They work only with the focus inside the list, so the name field
    // in the footer keeps these keys for its text.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *shortcut = new QShortcut(key, m_list, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, removeSelected);
    }
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *remove = new QAction(QStringLiteral("Löschen"), m_list);
    connect(remove, &QAction::triggered, this, removeSelected);
    m_list->addAction(remove);
    m_stepsStack->addWidget(listPage);

    // In a scroll area, so that a tall launch log squeezes it without overlapping lines.
    auto *emptyScroll = new QScrollArea(m_stepsStack);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    emptyScroll->viewport()->setAutoFillBackground(false);
    auto *emptyPage = new QWidget(emptyScroll);
    auto *pageLayout = new QVBoxLayout(emptyPage);
    pageLayout->addStretch(1);
    m_empty = new QWidget(emptyPage);
    // The text's width plus the padding on both sides: 420 + 2 * 32 = 484.
    m_empty->setMaximumWidth(emptyWidth + 2 * emptyPadding);
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(emptyPadding, emptyPadding, emptyPadding, emptyPadding);
    column->setSpacing(12);
    m_emptySymbol = new SymbolView("dot.radiowaves.left.and.right", Colors::accent(this), emptySymbolSize, m_empty);
    column->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = Labels::plain(QStringLiteral("Bereit zum Aufnehmen"), m_empty);
    m_emptyTitle->setFont(Fonts::style(TextStyle::Title3, QFont::Bold));
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyText = Labels::plain(emptyText, m_empty);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    Labels::setStyle(m_emptyText, Fonts::style(TextStyle::Callout), Colors::secondaryLabel(this));
    // Centred in its column, the label would get one line's height: give it the lines of
    // the longest of its texts.
    m_emptyText->setFixedWidth(emptyWidth);
    QStringList texts{failedText, emptyText};
    if (const std::optional<StartBlock> blocked = startBlock(m_inputs.project))
        texts.append(blocked->sentence);
    int textHeight = 0;
    // heightForWidth() measures the text that the label holds at the moment, so each one is put in
    // for its turn. The font has to be set before this. The last text stays behind until the
    // constructor's showLaunch() leads to showEmptyState(), which sets the one that applies.
    for (const QString &text : std::as_const(texts)) {
        m_emptyText->setText(text);
        textHeight = std::max(textHeight, m_emptyText->heightForWidth(emptyWidth));
    }
    m_emptyText->setMinimumHeight(textHeight);
    column->addWidget(m_emptyText);
    if (m_inputs.project.bundleIdentifier) {
        QLabel *bundle = Labels::plain(*m_inputs.project.bundleIdentifier, m_empty);
        Labels::setStyle(bundle, Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced),
                         Colors::tertiaryLabel(this));
        column->addWidget(bundle, 0, Qt::AlignHCenter);
    }
    pageLayout->addWidget(m_empty, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    emptyScroll->setWidget(emptyPage);
    emptyPage->setAutoFillBackground(false); // setWidget() turned it on
    m_stepsStack->addWidget(emptyScroll);
    return m_stepsStack;
}

QWidget *RecorderView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(controlSpacing);

    auto *edit = new QHBoxLayout;
    edit->setSpacing(controlSpacing);
    m_addMenu = new QToolButton(footer);
    m_addMenu->setText(QStringLiteral("Schritt"));
    m_addMenu->setIcon(Symbols::icon("plus", Colors::accent(this), Symbols::sizeFor(Fonts::style(TextStyle::Body))));
    m_addMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addMenu->setPopupMode(QToolButton::InstantPopup);
    m_addMenu->setAutoRaise(true);
    m_addMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_addMenu);
    // Steps added by hand start with default values and are filled in within their row; a wait
    // starts at one second. They go to the end of the list, whatever is selected.
    menu->addAction(QStringLiteral("Tippen"), this, [this] { appendStep(TapStep{}); });
    menu->addAction(QStringLiteral("Text eingeben"), this, [this] { appendStep(TypeTextStep{}); });
    menu->addAction(QStringLiteral("Warten"), this, [this] { appendStep(WaitStep{1.0}); });
    menu->addAction(QStringLiteral("Wischen"), this, [this] { appendStep(SwipeStep{}); });
    m_addMenu->setMenu(menu);
    edit->addWidget(m_addMenu);
    m_clearButton = button(QStringLiteral("Liste leeren"), footer);
    ButtonColours::destructive(m_clearButton);
    // Asks first, because the cleared steps cannot be brought back: the taps behind them count as
    // consumed afterwards.
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        confirm(QStringLiteral("Alle Schritte löschen?"), QString(), QStringLiteral("Löschen"),
                [this] { clearSteps(); });
    });
    edit->addWidget(m_clearButton);
    edit->addStretch(1);
    m_resolverSpinner = new ActivitySpinner(spinnerSize, footer);
    edit->addWidget(m_resolverSpinner);
    m_resolverLabel = Labels::plain(QString(), footer);
    Labels::setStyle(m_resolverLabel, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    edit->addWidget(m_resolverLabel);
    column->addLayout(edit);

    auto *save = new QHBoxLayout;
    save->setSpacing(controlSpacing);
    m_stabilize = new QCheckBox(QStringLiteral("Identifier ermitteln (optional)"), footer);
    m_stabilize->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The resolver is called with a bundle identifier, so without one there is nothing to tick.
    // saveRecordedShot() tests it again before it dereferences it.
    m_stabilize->setEnabled(m_inputs.project.bundleIdentifier.has_value());
    m_stabilize->setToolTip(QStringLiteral(
        "Standard ist Replay über Koordinaten — läuft ohne App-Änderung. Optional sucht ein kurzer XCUITest-Lauf "
        "stabile accessibilityIdentifier, falls die App welche gesetzt hat, und bevorzugt die dann."));
    save->addWidget(m_stabilize);
    save->addStretch(1);
    // Only a suggestion: if the user empties the field, shotName() falls back to another name, so
    // a shot never goes out with an empty one.
    m_name = new QLineEdit(QStringLiteral("home"), footer);
    m_name->setPlaceholderText(QStringLiteral("Shot-Name"));
    m_name->setFixedWidth(nameWidth);
    save->addWidget(m_name);
    m_saveButton = button(QStringLiteral("Speichern"), footer);
    ButtonColours::prominent(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, &RecorderView::saveRecordedShot);
    save->addWidget(m_saveButton);
    column->addLayout(save);
    return footer;
}

// Does its work at the first showing only; a sheet that is hidden and shown again keeps its
// listener and its location. A location set before that first showing wins over the one from the
// inputs.
void RecorderView::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_listener->start();
    if (!m_location)
        setLocation(m_inputs.initialLocation);
}

// Turns the events not yet seen into steps. m_consumed counts how many of the listener's events
// are dealt with; that list is never trimmed, so the count is also the index of the next new one.
// It moves on while paused too, which is how those taps get lost on purpose.
void RecorderView::consumeRecorderEvents()
{
    const QList<RecorderTapEvent> &events = m_listener->events();
    const qsizetype count = events.size();
    if (m_consumed >= count)
        return;
    if (m_recording) {
        // From `consumed` on: several events delivered between two updates all count.
        for (qsizetype i = m_consumed; i < count; ++i) {
            const RecorderTapEvent &event = events.at(i);
            // The first tap after a start, a resume or a clearing has no predecessor and gets no
            // wait in front of it.
            if (m_lastEventAt) {
                // Measured between the arrival times that the listener's clock stamped. A gap of
                // 3.46 seconds, if above the threshold, puts a wait of 3.5 before the tap. A clock
                // set back gives a negative gap and so no wait.
                const double gap = double(m_lastEventAt->msecsTo(event.receivedAt)) / 1000;
                if (gap > waitThreshold)
                    m_steps.append(item(WaitStep{roundedGap(gap)}));
            }
            // The step keeps the normalised point, not the one in window points, so it does not
            // depend on the window's size. Identifier and label go along as they came, even when
            // empty.
            m_steps.append(item(TapStep{event.identifier, event.label, NormPoint{event.nx, event.ny}}));
            m_lastEventAt = event.receivedAt;
        }
        // Once for the whole batch, not per tap, since it builds each row anew.
        rebuildRows();
    }
    m_consumed = count; // taps made while paused are dropped for good
}

// When the app connects, the launch has done its job and the panel can go, though the script may
// still be running. When the connection is lost, only the header and the controls change; the
// recorded steps stay.
void RecorderView::connectionChanged()
{
    if (m_listener->isConnected() && m_launchRun) {
        // The app is up: the panel goes, the run ends by itself.
        LaneRunModel *run = m_launchRun.release();
        // The run is taken out of m_launchRun rather than destroyed, because it may still be
        // running. The sheet becomes its parent and deletes it at the latest; cancelLaunch() and
        // done() no longer reach it from here on.
        run->setParent(this);
        // A run that has already ended would send no further change, so it is disposed of at once.
        // deleteLater() is needed in the handler, which runs inside the run's own signal.
        if (run->isRunning())
            connect(run, &LaneRunModel::runningChanged, run, [run] {
                if (!run->isRunning())
                    run->deleteLater();
            });
        else
            run->deleteLater();
        // m_launchRun is already empty after the release, so this destroys nothing and only hides
        // the panel and refreshes the texts.
        setLaunchRun(nullptr);
    }
    if (m_listener->isConnected())
        setShowLaunchLog(false);
    showStatus();
}

// Picks the header's caption. showStatus() chooses the icon from the same conditions, so a new
// state needs a branch in both. A failure of the listener outranks a failed launch, since without
// the listener even a successful launch could not report a tap.
QString RecorderView::statusText() const
{
    const RecorderListener::Status &status = m_listener->status();
    // A failed start outranks waiting: no app is coming until the user starts again.
    if (launchFailed() && !m_listener->isConnected() && status.kind != ListenerStatus::Kind::Failed)
        return QStringLiteral("Start fehlgeschlagen — Grund im Protokoll, dann erneut App mit Recorder starten");
    switch (status.kind) {
    case ListenerStatus::Kind::Idle:
        return QStringLiteral("Listener startet…");
    case ListenerStatus::Kind::Listening:
        if (!m_listener->isConnected()) {
            if (const std::optional<StartBlock> blocked = startBlock(m_inputs.project))
                return blocked->shortText;
            return QStringLiteral("Warte auf die App — klick oben auf App mit Recorder starten");
        }
        return m_recording ? QStringLiteral("Nimmt auf — jeder Tap im Simulator wird als Schritt gespeichert")
                           : QStringLiteral("Angehalten — Taps im Simulator werden ignoriert");
    case ListenerStatus::Kind::Failed:
        return QStringLiteral("Listener-Fehler: ") + status.message;
    }
    return {};
}

// Brings caption, icon and pulse in line with the state and ends with showControls(), so its
// callers need not call that themselves. It also runs with each progress change of a launch, so it
// must stay cheap and free of side effects on the recording.
void RecorderView::showStatus()
{
    setCaption(statusText());
    const bool connected = m_listener->isConnected();
    const ListenerStatus::Kind kind = m_listener->status().kind;
    SymbolView *icon = iconView();
    icon->setSymbolSize(Symbols::sizeFor(Fonts::style(TextStyle::Title2)));
    if (connected && m_recording) {
        icon->setSymbol("record.circle.fill");
        icon->setColour(Colors::red());
    } else if (connected) {
        icon->setSymbol("pause.circle.fill");
        icon->setColour(Colors::orange());
    } else if (launchFailed() && kind != ListenerStatus::Kind::Failed) {
        icon->setSymbol("exclamationmark.triangle.fill");
        icon->setColour(Colors::red());
    } else if (kind == ListenerStatus::Kind::Listening) {
        icon->setSymbol("dot.radiowaves.left.and.right");
        icon->setColour(Colors::secondaryLabel(this));
    } else if (kind == ListenerStatus::Kind::Idle) {
        icon->setSymbol("circle.dashed");
        icon->setColour(Colors::secondaryLabel(this));
    } else {
        icon->setSymbol("exclamationmark.triangle.fill");
        icon->setColour(Colors::red());
    }
    if (connected && m_recording) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        // A stopped animation leaves the opacity where it was, at worst at 0.3, so it is set back
        // by hand. The cast holds because the constructor gave the icon exactly this effect.
        m_pulse->stop();
        static_cast<QGraphicsOpacityEffect *>(icon->graphicsEffect())->setOpacity(1);
    }
    showControls();
}

// Derives the buttons from the steps, the connection, the recording flag and the resolver.
// Anything that changes one of these has to end up here, or a button keeps its former state.
void RecorderView::showControls()
{
    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    const bool resolving = isResolving();
    m_pauseButton->setVisible(m_listener->isConnected());
    m_pauseButton->setEnabled(!resolving);
    // One button serves both states, so each branch sets text, icon, tooltip and colours. Without
    // the reset, the red fill of the paused state would stay on after resuming.
    if (m_recording) {
        m_pauseButton->setText(QStringLiteral("Pause"));
        m_pauseButton->setIcon(Symbols::icon("pause.fill", Colors::secondaryLabel(this), symbolSize));
        m_pauseButton->setToolTip(QStringLiteral("Aufnahme pausieren (Sim weiter nutzbar, ohne aufzunehmen)"));
        ButtonColours::reset(m_pauseButton);
    } else {
        m_pauseButton->setText(QStringLiteral("Aufnahme"));
        m_pauseButton->setIcon(Symbols::icon("record.circle", Qt::white, symbolSize));
        m_pauseButton->setToolTip(QStringLiteral("Aufnahme fortsetzen"));
        ButtonColours::set(m_pauseButton, Colors::red(), Qt::white);
    }
    m_locationButton->setIcon(m_location ? Symbols::icon("location.fill", Colors::accent(this), symbolSize)
                                         : Symbols::icon("location", Colors::accent(this), symbolSize));
    m_stepCount->setVisible(m_listener->status().kind == ListenerStatus::Kind::Listening);
    m_stepCount->setText(QString::number(m_steps.size()) + QStringLiteral(" Schritte"));
    m_clearButton->setEnabled(!m_steps.isEmpty());
    // Saving needs at least one step and no save under way; saveRecordedShot() checks the same
    // again for itself.
    m_saveButton->setEnabled(!m_steps.isEmpty() && !resolving);
}

// True for a run that has ended with anything but 0. A run that ended without an exit code counts
// as failed too, because an empty optional is unequal to 0. Without a run there is no failure, so
// hiding the panel also clears the failure from header and empty page.
bool RecorderView::launchFailed() const
{
    return m_launchRun && !m_launchRun->isRunning() && m_launchRun->progress().exitCode != 0;
}

void RecorderView::showEmptyState()
{
    if (!m_emptyTitle)
        return;
    const bool failed = launchFailed();
    // A project that cannot be started keeps its reason here, ahead of all else. Another text for
    // this label also belongs in the list that buildSteps() measures, or it may get too little
    // height.
    if (const std::optional<StartBlock> blocked = startBlock(m_inputs.project)) {
        m_emptySymbol->setSymbol("exclamationmark.triangle.fill");
        m_emptySymbol->setColour(Colors::orange());
        m_emptyTitle->setText(noStartTitle);
        m_emptyText->setText(blocked->sentence);
        return;
    }
    m_emptySymbol->setSymbol(failed ? Symbol("exclamationmark.triangle.fill") : Symbol("dot.radiowaves.left.and.right"));
    m_emptySymbol->setColour(failed ? Colors::red() : Colors::accent(this));
    m_emptyTitle->setText(failed ? QStringLiteral("Start fehlgeschlagen") : QStringLiteral("Bereit zum Aufnehmen"));
    m_emptyText->setText(failed ? failedText : emptyText);
}

bool RecorderView::isResolving() const
{
    return m_resolver->status().kind == StepResolver::Status::Kind::Running;
}

// Ends in showControls(), because pausing and saving depend on whether the resolver is running.
void RecorderView::showResolver()
{
    const bool resolving = isResolving();
    m_resolverSpinner->setVisible(resolving);
    m_resolverLabel->setVisible(resolving);
    m_resolverLabel->setText(m_resolver->status().text);
    showControls();
}

// Discards the rows and builds them again from m_steps, the one source of truth. Selection and
// focus in the list are lost with them. It is needed after each change in the number or order of
// steps; a change within one step goes through writeStep() without it.
void RecorderView::rebuildRows()
{
    m_list->clear();
    for (const ShotStepItem &step : std::as_const(m_steps)) {
        // The callbacks keep the id and not the row number, so they still find their step after
        // others were moved or removed.
        const QUuid id = step.id;
        auto *row = new StepEditorRow(
            step.step, [this, id](const ShotStep &changed) { writeStep(id, changed); },
            [this, id] { insertWait(id, false); }, [this, id] { insertWait(id, true); });
        auto *entry = new QListWidgetItem(m_list);
        entry->setData(Qt::UserRole, id);
        // As wide as the list, not as its longest label: a long label elides in its row.
        entry->setSizeHint(QSize(row->minimumSizeHint().width(), row->sizeHint().height()));
        m_list->setItemWidget(entry, row);
    }
    m_stepsStack->setCurrentIndex(m_steps.isEmpty() ? 1 : 0);
    showControls();
}

// The row widgets in the list's order. The cast holds because rebuildRows() puts nothing but a
// StepEditorRow into an item.
QList<StepEditorRow *> RecorderView::rows() const
{
    QList<StepEditorRow *> result;
    for (int row = 0; row < m_list->count(); ++row)
        result.append(static_cast<StepEditorRow *>(m_list->itemWidget(m_list->item(row))));
    return result;
}

// Stores an edit without rebuilding, since that would take away the very row the user is typing
// in. The row shows the change already, and the number of steps is the same. An unknown id changes
// nothing.
void RecorderView::writeStep(const QUuid &id, const ShotStep &step)
{
    for (ShotStepItem &item : m_steps) {
        if (item.id == id)
            item.step = step;
    }
}

void RecorderView::appendStep(const ShotStep &step)
{
    m_steps.append(item(step));
    rebuildRows();
    // The new step is the last one and could lie below the visible part of a long list. Recorded
    // taps come in without this scrolling.
    m_list->scrollToBottom();
}

void RecorderView::insertWait(const QUuid &beside, bool after)
{
    const auto found = std::find_if(m_steps.cbegin(), m_steps.cend(),
                                    [&](const ShotStepItem &step) { return step.id == beside; });
    if (found == m_steps.cend())
        return;
    // Worked out before the insertion, which invalidates the iterator. For a step at index 2, a
    // wait before it goes to 2 and moves the step to 3; a wait after it goes to 3.
    const qsizetype at = (found - m_steps.cbegin()) + (after ? 1 : 0);
    m_steps.insert(at, item(WaitStep{1.0}));
    rebuildRows();
    // The new row opens with a spring.
    QListWidgetItem *entry = m_list->item(int(at));
    const QSize full = entry->sizeHint();
    auto *spring = new SpringAnimation(insertSpring, 0, m_list);
    connect(spring, &QVariantAnimation::valueChanged, m_list, [this, entry, full](const QVariant &value) {
        if (m_list->row(entry) < 0)
            return;
        // The height follows the spring's value, but never falls below one pixel: a row of 48 has
        // 1 at the start, 24 at 0.5 and 48 at 1.
        entry->setSizeHint(QSize(full.width(), std::max(1, int(std::lround(full.height() * value.toDouble())))));
    });
    connect(spring, &QAbstractAnimation::finished, spring, &QObject::deleteLater);
    spring->animateTo(1);
}

// The listener keeps its events, so they are marked as consumed here and do not come back as
// steps. Without a last tap, the next one starts the new list without a wait.
void RecorderView::clearSteps()
{
    m_steps.clear();
    m_consumed = m_listener->events().size();
    m_lastEventAt.reset();
    rebuildRows();
}

// `to` is the index the step has afterwards, as it is taken out before it is put in: moving 0 to 2
// turns A B C D into B C A D. An index out of range or no real move does nothing.
void RecorderView::moveStep(int from, int to)
{
    if (from < 0 || from >= m_steps.size() || to < 0 || to >= m_steps.size() || from == to)
        return;
    ShotStepItem moved = m_steps.takeAt(from);
    m_steps.insert(to, std::move(moved));
    rebuildRows();
}

// Removes from the back, so that no removal shifts a row still to come: 1, 3, 1 is sorted to 3, 1,
// 1 and reduced to 3, 1. Without dropping duplicates, the second 1 would take the step that moved
// up. Rows out of range are skipped.
void RecorderView::removeSteps(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row >= 0 && row < m_steps.size())
            m_steps.removeAt(row);
    }
    rebuildRows();
}

void RecorderView::togglePause()
{
    m_recording = !m_recording;
    // Resuming starts afresh: taps up to now are passed over, and the time spent paused does not
    // turn into a wait. Otherwise a pause of 30 seconds would show up as a wait step before the
    // next tap.
    if (m_recording) {
        m_consumed = m_listener->events().size();
        m_lastEventAt.reset();
    }
    showStatus();
}

// The location is read when the launch script is built and when the shot is delivered. A launch
// already under way keeps the one it started with; an empty value takes the location away.
void RecorderView::setLocation(const std::optional<PlanLocation> &location)
{
    m_location = location;
    showControls();
}

QString RecorderView::shotName() const
{
    // Not trimmed: a name of blanks is the user's choice.
    return m_name->text().isEmpty() ? QStringLiteral("shot") : m_name->text();
}

SimulatorLocationSheet *RecorderView::openLocationSheet()
{
    // Without a location the sheet opens on the default coordinates, but m_location stays empty
    // until the sheet reports one.
    const PlanLocation shown = m_location.value_or(PlanLocation{defaultLatitude, defaultLongitude});
    auto *sheet = new SimulatorLocationSheet(
        shown.latitude, shown.longitude,
        [view = QPointer<RecorderView>(this)](double latitude, double longitude) {
            if (view)
                view->setLocation(PlanLocation{latitude, longitude});
        },
        [view = QPointer<RecorderView>(this)] {
            if (view)
                view->setLocation(std::nullopt);
        },
        this);
    // The sheet deletes itself on closing, so the returned pointer is good only while it is open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void RecorderView::saveRecordedShot()
{
    if (m_steps.isEmpty() || isResolving())
        return;
    // Stops recording first: if the resolver finds nothing, m_steps itself is delivered later, and
    // taps arriving in the meantime must not get into it.
    m_recording = false;
    showStatus();
    if (m_stabilize->isChecked() && m_inputs.project.bundleIdentifier) {
        // Runs on in the sheet's thread once the resolver is done. An empty result is no reason to
        // lose the recording: the steps then go out as recorded, with their coordinates.
        m_resolver->resolve(m_steps, *m_inputs.project.bundleIdentifier, SimPlatform::IOS)
            .then(this, [this](const std::optional<QList<ShotStepItem>> &resolved) {
                // A sheet closed meanwhile was discarded: its shot goes nowhere.
                if (!m_closed)
                    deliver(resolved.value_or(m_steps));
            });
        // The sheet stays open while the resolver works; deliver() closes it.
        return;
    }
    deliver(m_steps);
}

// The end of both ways to save. Name and location are read only now, so changes made to them while
// the resolver was running still count. The handler gets the shot before accept() closes the
// sheet.
void RecorderView::deliver(const QList<ShotStepItem> &steps)
{
    Shot shot;
    shot.name = shotName();
    shot.steps = steps;
    shot.location = m_location;
    if (m_inputs.onSave)
        m_inputs.onSave(shot);
    accept();
}

// Asks without blocking: open() returns at once, so whatever depends on the answer has to be in
// onConfirm. Only one question is open at a time; a new one closes the one before.
void RecorderView::confirm(const QString &title, const QString &text, const QString &action,
                           std::function<void()> onConfirm)
{
    if (m_confirm)
        m_confirm->close();
    QMessageBox *box = Confirmation::make(QMessageBox::Warning, title, text, this);
    QPushButton *destroy = Confirmation::addChoice(box, action, QMessageBox::DestructiveRole);
    // Only the named action counts; any other button leaves things as they are.
    connect(box, &QMessageBox::buttonClicked, this, [destroy, onConfirm = std::move(onConfirm)](auto *clicked) {
        if (clicked == destroy)
            onConfirm();
    });
    // Remembered so that done() can close the question together with the sheet.
    m_confirm = box;
    box->open();
}

void RecorderView::reject()
{
    // Without steps there is nothing to lose, so the sheet closes without a question. The Escape
    // key arrives here as well.
    if (m_steps.isEmpty()) {
        SheetDialog::reject();
        return;
    }
    // Calls the base class directly after the confirmation, because this class's own reject()
    // would see the steps and ask again.
    confirm(QStringLiteral("Aufnahme verwerfen?"),
            QStringLiteral("Die aufgenommenen Schritte gehen verloren, wenn du ohne Speichern schließt."),
            QStringLiteral("Verwerfen"), [this] { SheetDialog::reject(); });
}

void RecorderView::done(int result)
{
    // However the sheet goes, nothing of it runs on: no listener, no launch, and no
    // resolving save that would file the shot after the user left.
    m_closed = true;
    if (isResolving())
        m_resolver->cancel();
    // stop() reports the lost connection to connectionChanged(), which then only refreshes the
    // header. The run is therefore still in m_launchRun for the next lines to cancel.
    m_listener->stop();
    if (m_launchRun) {
        m_launchRun->cancel();
        setLaunchRun(nullptr);
    }
    if (m_confirm)
        m_confirm->close();
    SheetDialog::done(result);
}

void RecorderView::startAppWithRecorder()
{
    const XcodeProject &project = m_inputs.project;
    // Also guards the dereferenced project fields further down, for calls that do not come through
    // the button.
    if (startBlock(project))
        return;
    // A start also ends a pause, so the new app's taps are recorded right away. Steps already in
    // the list stay; the new taps follow them without a wait between.
    m_recording = true;
    m_lastEventAt.reset();
    m_consumed = m_listener->events().size(); // taps from before do not count
    // Only cancelled here; the old run is destroyed when setLaunchRun() puts the new one in its
    // place.
    if (m_launchRun)
        m_launchRun->cancel();

    const SimulatorLaunch::LaunchTarget target = SimulatorLaunch::launchTarget(project);
    try {
        RecorderDylib::writeSources();
    } catch (const Error &) {
        // The script's build of the library then fails, and the panel shows it.
    }
    // The listener took any free port, so the recorder library must be told the actual number. The
    // default steps in only while no port is bound.
    const quint16 port = m_listener->boundPort().value_or(RecorderDylib::defaultPort);
    const QString script = SimulatorLaunch::script(
        *project.xcodeprojPath, target.scheme, *project.bundleIdentifier, target.platform, m_inputs.configuration,
        m_inputs.launchEnvironment, m_inputs.launchArguments, m_location, RecorderDylib::injection(port));

    std::unique_ptr<LaneRunModel> run = SimulatorLaunch::launchRun(launchTitle(project), script, project.url);
    LaneRunProgress progress = run->progress();
    // The number of steps the last successful build took, as the measure for the progress bar. The
    // progress is a copy, so it has to be set back, and this happens before the run starts to
    // count.
    progress.expectedBuildSteps = RunCenter::rememberedBuildSteps(m_defaults, run->title());
    run->setProgress(progress);
    // The run owns the handler, so it holds the run weakly.
    run->setOnFinish([defaults = &m_defaults, weak = QPointer<LaneRunModel>(run.get())](int exitCode) {
        // Only a successful run is remembered: a build that broke off early would leave too low a
        // number, and the next bar would be full too soon.
        if (exitCode == 0 && weak)
            RunCenter::rememberBuildSteps(*defaults, weak->title(), weak->progress().buildSteps);
    });
    run->start();
    // The run already goes on when its signals get connected; nothing is lost, because
    // setLaunchRun() reads its current state right after connecting.
    setLaunchRun(std::move(run));
    setShowLaunchLog(false);
    showStatus();
}

// Takes over a run or, with none, clears the panel. The assignment destroys the run held before
// and its connections with it, but sends it no cancel; a caller that wants to end a running launch
// cancels it first.
void RecorderView::setLaunchRun(std::unique_ptr<LaneRunModel> run)
{
    m_launchRun = std::move(run);
    if (m_launchRun) {
        connect(m_launchRun.get(), &LaneRunModel::progressChanged, this, &RecorderView::showLaunch);
        connect(m_launchRun.get(), &LaneRunModel::runningChanged, this, &RecorderView::showLaunch);
    }
    showLaunch();
}

void RecorderView::cancelLaunch()
{
    if (!m_launchRun)
        return;
    m_launchRun->cancel();
    setLaunchRun(nullptr);
}

// Needs no cancel, since the cross is visible only once the run has ended. Dropping the run also
// takes the failure text out of header and empty page.
void RecorderView::hideLaunchPanel()
{
    setLaunchRun(nullptr);
}

void RecorderView::setShowLaunchLog(bool show)
{
    m_showLaunchLog = show;
    showLaunch();
}

// A zero exit code means only that the script is through; the panel stays until the app connects.
// An ending with code 65 is shown as "(Code 65)", one without a code by the bare text.
QString RecorderView::launchStatusText() const
{
    if (!m_launchRun)
        return {};
    if (m_launchRun->isRunning())
        return QStringLiteral("App wird gebaut und im Simulator gestartet…");
    const std::optional<qint32> exitCode = m_launchRun->progress().exitCode;
    if (exitCode == 0)
        return QStringLiteral("App gestartet — warte auf Verbindung…");
    QString text = QStringLiteral("Start fehlgeschlagen");
    if (exitCode)
        text += QStringLiteral(" (Code %1)").arg(*exitCode);
    return text;
}

// The share for the progress bar, or nothing when it is unknown. A fraction set by hand goes
// first, limited to 0 to 1. Otherwise the build steps are measured against the remembered number:
// 30 of 120 give 0.25, and 130 of 120 stop at 1 because a build can take more steps than the last
// one.
std::optional<double> RecorderView::launchFraction() const
{
    if (!m_launchRun)
        return std::nullopt;
    const LaneRunProgress &progress = m_launchRun->progress();
    if (progress.manualFraction)
        return std::min(std::max(*progress.manualFraction, 0.0), 1.0);
    if (progress.expectedBuildSteps && *progress.expectedBuildSteps >= 1)
        return std::min(double(progress.buildSteps) / *progress.expectedBuildSteps, 1.0);
    return std::nullopt;
}

void RecorderView::showLaunch()
{
    m_launchPanel->setVisible(m_launchRun != nullptr);
    // A start that failed or went changes what the header and the empty steps say.
    showEmptyState();
    showStatus();
    if (!m_launchRun)
        return;
    const bool running = m_launchRun->isRunning();
    const LaneRunProgress &progress = m_launchRun->progress();
    if (running) {
        m_launchIcon->setCurrentWidget(m_launchSpinner);
    } else {
        const bool succeeded = progress.exitCode == 0;
        m_launchResult->setSymbol(succeeded ? Symbol("checkmark.circle.fill") : Symbol("xmark.octagon.fill"));
        m_launchResult->setColour(succeeded ? Colors::accent(this) : Colors::red());
        m_launchIcon->setCurrentWidget(m_launchResult);
    }
    m_launchStatus->setText(launchStatusText());
    const std::optional<double> fraction = launchFraction();
    // With an unknown share there is no bar, only the spinner; after the end the result symbol
    // takes over, even if the bar was not full.
    m_launchBar->setVisible(running && fraction);
    if (fraction)
        m_launchBar->setFraction(*fraction);
    const QString summary = progress.summary().value_or(QString());
    m_launchSummary->setText(Labels::boundedMessage(summary));
    m_launchSummary->setVisible(!summary.isEmpty());
    m_launchLogButton->setText(m_showLaunchLog ? QStringLiteral("Protokoll aus") : QStringLiteral("Protokoll"));
    m_launchCancel->setVisible(running);
    m_launchHide->setVisible(!running);
    m_launchLogFrame->setVisible(m_showLaunchLog);
    // The log text is filled only while it is visible. Opening it goes through setShowLaunchLog(),
    // which calls this method, so it is up to date from the first moment.
    if (m_showLaunchLog)
        m_launchLog->setLines(progress.recentLines);
}

} // namespace tsn
