/*
 * Builds the sheet around a screenshot run and keeps it in step with the session. The constructor
 * creates the widgets once; from then on the session's signals lead to showPhase(), showNodes()
 * and showLines(), which read the current state from the session and not from signal arguments.
 * Badges and connectors are found again through m_rows, filled while the cards are built. Control
 * goes the other way through the buttons and the show, hide and close handlers, which call the
 * session's start() and cancel(). NodeConnector paints the animated line between two badges.
 */
#include "app/automation/AutomationRunView.h"

#include "app/automation/NodeBadge.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Spring.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/FractionBar.h"
#include "app/runs/RunLogText.h"
#include "core/LocaleDisplayName.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr int margin = 16; // the sheets' standard inset
constexpr int cardsSpacing = 18;
constexpr int cardPadding = 14;
constexpr int cardSpacing = 8;
constexpr int cardRadius = 16;
constexpr int rowPadding = 4;
constexpr int footerSpacing = 10;
constexpr int progressWidth = 240;
constexpr int logHeight = 160;
constexpr int logPadding = 8;
constexpr int spinnerSize = 16;
const QString noOutput = QStringLiteral("Noch keine Ausgabe…");
const Spring connectorSpring = Spring::fromResponse(0.5, 0.85);

using Kind = ScreenshotRunSession::Phase::Kind;

QPushButton *footerButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Blends channel by channel, alpha included: 0.2 towards 1.0 by 0.25 gives 0.4. `amount` has to
// lie between 0 and 1 to keep the channels within the two colours.
QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto channel = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

} // namespace

AutomationRunView::AutomationRunView(ScreenshotRunSession *session, QWidget *parent)
    : SheetDialog("camera.viewfinder", QStringLiteral("Automation · ") + session->project().name, QString(), parent),
      m_session(session)
{
    // As a child the session is deleted together with the sheet.
    m_session->setParent(this);
    setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);

    // While running, the spinner takes the icon's place in the header.
    m_spinner = new ActivitySpinner(spinnerSize, header());
    // The cast relies on the header's layout being a box layout. Spinner and icon sit side by side
    // in it; showPhase() shows one and hides the other, and a hidden widget takes no room.
    static_cast<QBoxLayout *>(header()->layout())->insertWidget(0, m_spinner, 0, Qt::AlignTop);
    m_spinner->hide();
    static_cast<QBoxLayout *>(header()->layout())->setAlignment(iconView(), Qt::AlignTop);

    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    // The cards take the spare height through the stretch of 1; the footer and the log do not
    // stretch.
    bodyLayout()->addWidget(buildCards(), 1);
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    bodyLayout()->addWidget(buildFooter());

    m_logFrame = new QWidget(this);
    m_logFrame->setAutoFillBackground(true);
    m_logFrame->setFixedHeight(logHeight);
    auto *logLayout = new QVBoxLayout(m_logFrame);
    logLayout->setContentsMargins(0, 0, 0, 0);
    m_log = new RunLogText(logPadding, m_logFrame);
    m_log->setPlaceholderText(noOutput);
    m_log->setFont(Fonts::style(TextStyle::Caption2, QFont::Normal, FontDesign::Monospaced));
    // The viewport and the editor stay transparent so that the shade showPhase() gives m_logFrame
    // is seen behind the text.
    m_log->viewport()->setAutoFillBackground(false);
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    logLayout->addWidget(m_log);
    bodyLayout()->addWidget(m_logFrame);
    m_logFrame->hide();

    connect(m_session, &ScreenshotRunSession::phaseChanged, this, &AutomationRunView::showPhase);
    // The text of a finished run contains the number of imported screenshots, so a new count has
    // to refresh the caption as well.
    connect(m_session, &ScreenshotRunSession::importedCountChanged, this, &AutomationRunView::showPhase);
    connect(m_session, &ScreenshotRunSession::nodesChanged, this, &AutomationRunView::showNodes);
    connect(m_session, &ScreenshotRunSession::recentLinesChanged, this, &AutomationRunView::showLines);
    // The signals only tell of changes, so the present state is fetched once here. This must come
    // last: showPhase() uses the spinner, the footer buttons, the progress bar and the log without
    // checking them for null.
    showPhase();
    showNodes();
    showLines();
}

AutomationRunView::~AutomationRunView() = default;

QWidget *AutomationRunView::buildCards()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(cardsSpacing);
    for (const QString &language : m_session->plan().languages) {
        // buildCard() enters the language into m_rows, so a repeated code is found here: "de",
        // "en", "de" gives two cards. A second card would add its badges to the same row and upset
        // the match between badge index and shot index.
        if (m_rows.contains(language))
            continue; // one card per language code
        column->addWidget(buildCard(language, content));
    }
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
    return scroll;
}

QWidget *AutomationRunView::buildCard(const QString &language, QWidget *parent)
{
    auto *card = new SurfaceWidget(SurfaceStyle::glass(cardRadius), parent);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(cardSpacing);

    auto *title = new SymbolLabel("character.bubble", localeDisplayName(language), card);
    title->setTextFont(Fonts::style(TextStyle::Subheadline, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignLeft);

    auto *strip = new QScrollArea(card);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    auto *rowWidget = new QWidget(strip);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, rowPadding, 0, rowPadding);
    row->setSpacing(0);

    // Creates the language's entry. The reference stays valid because nothing else is inserted
    // into m_rows before the function returns.
    Row &entry = m_rows[language];
    const QList<Shot> &shots = m_session->plan().shots;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        // Three shots give badge, connector, badge, connector, badge. Connector i therefore stands
        // to the right of badge i, which showNodes() relies on, and a single shot has no
        // connector.
        if (i > 0) {
            auto *connector = new NodeConnector(rowWidget);
            // The line runs between the circles, not the titles.
            row->addWidget(connector, 0, Qt::AlignTop);
            connector->setContentsMargins(0, 0, 0, 0);
            entry.connectors.append(connector);
        }
        auto *badge = new NodeBadge(shots.at(i).name, RunNodeState::Pending, rowWidget);
        row->addWidget(badge, 0, Qt::AlignTop);
        entry.badges.append(badge);
    }
    row->addStretch(1);
    strip->setWidget(rowWidget);
    rowWidget->setAutoFillBackground(false); // the card shows through
    // With the vertical scroll bar switched off, the strip must be as high as its row. The size
    // hint is right only now that the badges are in the layout.
    strip->setFixedHeight(rowWidget->sizeHint().height());
    column->addWidget(strip);
    return card;
}

QWidget *AutomationRunView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(footerSpacing);

    m_logButton = footerButton(QStringLiteral("Protokoll"), footer);
    m_logButton->setFont(Fonts::style(TextStyle::Callout));
    connect(m_logButton, &QPushButton::clicked, this, [this] { setShowLog(!m_showLog); });
    row->addWidget(m_logButton);

    m_progressBar = new FractionBar(progressWidth, footer);
    m_progressBar->setMaximumWidth(progressWidth);
    // Bar and spacer share the free width until the bar reaches its maximum; the spacer takes the
    // rest and pushes the buttons to the right.
    row->addWidget(m_progressBar, 1);
    row->addStretch(1);

    m_finishButton = footerButton(QStringLiteral("Fertig"), footer);
    connect(m_finishButton, &QPushButton::clicked, this, &QDialog::accept);
    m_cancelButton = footerButton(QStringLiteral("Abbrechen"), footer);
    // Only asks the session to cancel; the sheet stays open and shows whatever phase the session
    // reports next.
    connect(m_cancelButton, &QPushButton::clicked, m_session, &ScreenshotRunSession::cancel);
    m_restartButton = footerButton(QStringLiteral("Erneut starten"), footer);
    connect(m_restartButton, &QPushButton::clicked, m_session, &ScreenshotRunSession::start);
    m_closeButton = footerButton(QStringLiteral("Schließen"), footer);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The four buttons share the row, and showPhase() decides which are visible.
    for (QPushButton *button : {m_finishButton, m_cancelButton, m_restartButton, m_closeButton})
        row->addWidget(button);
    return footer;
}

// For 3 finished of 12 nodes a running session reads "Nimmt auf — 3 von 12 Screenshots fertig.";
// with none finished the text speaks of building and starting instead. A failed phase leaves the
// switch and shows its own message.
QString AutomationRunView::statusText(const ScreenshotRunSession &session)
{
    const ScreenshotRunSession::Phase &phase = session.phase();
    switch (phase.kind) {
    case Kind::Idle:
        return QStringLiteral("Bereit.");
    case Kind::Running:
        if (session.doneCount() == 0)
            return QStringLiteral("App und Runner werden gebaut und im Simulator gestartet…");
        return QStringLiteral("Nimmt auf — ") + QString::number(session.doneCount()) + QStringLiteral(" von ")
            + QString::number(session.nodes().size()) + QStringLiteral(" Screenshots fertig.");
    case Kind::Done:
        return QStringLiteral("Fertig — ") + QString::number(session.importedCount())
            + QStringLiteral(" Screenshots liegen jetzt unter „Vorbereitet“ und erscheinen in Medien.");
    case Kind::Failed:
        break;
    }
    return phase.message;
}

RunNodeState AutomationRunView::nodeState(const ScreenshotRunSession &session, const QString &language,
                                          const QString &shot)
{
    for (const ShotNode &node : session.nodes()) {
        if (node.language == language && node.shot == shot)
            return node.state;
    }
    return RunNodeState::Pending;
}

QList<QPushButton *> AutomationRunView::phaseButtons() const
{
    QList<QPushButton *> visible;
    for (QPushButton *button : {m_finishButton, m_cancelButton, m_restartButton, m_closeButton}) {
        // isHidden() and not isVisible(): the latter is false for every child while the sheet
        // itself is not on screen.
        if (!button->isHidden())
            visible.append(button);
    }
    return visible;
}

QList<NodeBadge *> AutomationRunView::badges(const QString &language) const
{
    // value() returns an empty row for an unknown language and, unlike operator[], adds no entry
    // to m_rows.
    return m_rows.value(language).badges;
}

QList<NodeConnector *> AutomationRunView::connectors(const QString &language) const
{
    return m_rows.value(language).connectors;
}

// QDialog's accept() and reject() both end in done(). Closing also hides the sheet, so hideEvent()
// calls cancel() again; the session has to put up with repeated calls, also when nothing is
// running.
void AutomationRunView::done(int result)
{
    // However the sheet closes, a run still going ends with it.
    m_session->cancel();
    SheetDialog::done(result);
}

bool AutomationRunView::event(QEvent *event)
{
    // The base class handles the event first, so the phase's colours are set last and win.
    // m_logFrame is null until the header, cards and footer exist, which keeps showPhase() from
    // running on a half-built sheet.
    const bool restyle = event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationFontChange;
    const bool handled = SheetDialog::event(event);
    // The common header paints its icon in the accent; the phase decides here.
    if (restyle && m_logFrame)
        showPhase();
    return handled;
}

void AutomationRunView::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // A sheet can be shown more than once, for example when its window is restored. The flag
    // limits the automatic start to the first time and is set before start(); later runs begin
    // with the restart button.
    if (!m_started) {
        m_started = true;
        m_session->start();
    }
}

// Spontaneous hide events come from the window system, as when the window is minimised, and leave
// the run going.
void AutomationRunView::hideEvent(QHideEvent *event)
{
    // The sheet taken away by its opener closes as well as one closed by the user.
    if (!event->spontaneous())
        m_session->cancel();
    SheetDialog::hideEvent(event);
}

void AutomationRunView::setShowLog(bool show)
{
    if (m_showLog == show)
        return;
    m_showLog = show;
    m_logButton->setText(show ? QStringLiteral("Protokoll aus") : QStringLiteral("Protokoll"));
    m_logFrame->setVisible(show);
    // Opening the log jumps to its end, where the latest lines are.
    if (show)
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

// Brings caption, header icon, buttons, colours and progress in line with the phase. It is also
// run after a palette or font change, so it sets everything anew and must not depend on the phase
// having changed.
void AutomationRunView::showPhase()
{
    const Kind kind = m_session->phase().kind;
    setCaption(statusText(*m_session));

    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Title2));
    SymbolView *icon = iconView();
    switch (kind) {
    case Kind::Idle:
        icon->setSymbol("camera.viewfinder");
        icon->setColour(Colors::secondaryLabel(this));
        break;
    // The icon is hidden while running, so its old symbol does not matter.
    case Kind::Running:
        break;
    case Kind::Done:
        icon->setSymbol("checkmark.circle.fill");
        icon->setColour(Colors::accent(this));
        break;
    case Kind::Failed:
        icon->setSymbol("xmark.octagon.fill");
        icon->setColour(Colors::red());
        break;
    }
    icon->setSymbolSize(symbolSize);
    icon->setVisible(kind != Kind::Running);
    m_spinner->setVisible(kind == Kind::Running);

    // Idle and Done offer "Fertig", Running offers "Abbrechen", and Failed offers "Erneut starten"
    // with "Schließen".
    m_finishButton->setVisible(kind == Kind::Idle || kind == Kind::Done);
    m_cancelButton->setVisible(kind == Kind::Running);
    m_restartButton->setVisible(kind == Kind::Failed);
    m_closeButton->setVisible(kind == Kind::Failed);
    m_restartButton->setEnabled(m_session->project().bundleIdentifier.has_value());
    ButtonColours::prominent(m_finishButton);
    ButtonColours::prominent(m_restartButton);
    ButtonColours::destructive(m_cancelButton);

    // The frame fills itself with its Window colour, here black at 4 % opacity, so the log area is
    // slightly darker than the sheet whatever colour lies beneath.
    QPalette logPalette = m_logFrame->palette();
    QColor shade(Qt::black);
    shade.setAlphaF(0.04f);
    logPalette.setColor(QPalette::Window, shade);
    m_logFrame->setPalette(logPalette);
    QPalette textPalette = m_log->palette();
    textPalette.setColor(QPalette::Text, Colors::label(this));
    textPalette.setColor(QPalette::PlaceholderText, Colors::secondaryLabel(this));
    m_log->setPalette(textPalette);
    showProgress();
}

// Reads every badge's state from the session again, since the signal does not say which node
// changed. Badge i belongs to shot i because buildCard() added them in plan order.
void AutomationRunView::showNodes()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QList<Shot> &shots = m_session->plan().shots;
        const Row &row = it.value();
        for (qsizetype i = 0; i < row.badges.size() && i < shots.size(); ++i) {
            const RunNodeState state = nodeState(*m_session, it.key(), shots.at(i).name);
            row.badges.at(i)->setState(state);
            // With three shots, connectors 0 and 1 follow badges 0 and 1; the last badge has no
            // line to its right.
            if (i + 1 < shots.size() && i < row.connectors.size())
                row.connectors.at(i)->setLit(state == RunNodeState::Done);
        }
    }
    // The caption counts finished nodes, so it changes here even when the phase does not.
    setCaption(statusText(*m_session));
    showProgress();
}

void AutomationRunView::showLines() { m_log->setLines(m_session->recentLines()); }

void AutomationRunView::showProgress()
{
    const double progress = m_session->progress();
    m_progressBar->setFraction(progress);
    // A run that has made no progress yet shows no bar, only the spinner and the caption.
    m_progressBar->setVisible(m_session->phase().kind == Kind::Running && progress > 0);
}

NodeConnector::NodeConnector(QWidget *parent) : QWidget(parent), m_tint(new SpringAnimation(connectorSpring, 0, this))
{
    setFixedSize(connectorWidth, NodeBadge::circleSize);
    // Each step of the spring repaints the line; qOverload<>() picks the update() that takes no
    // arguments.
    connect(m_tint, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// isLit() changes at once while the colour follows with the animation, so tintAmount() may still
// be near 0 just after. Setting the same value again does not disturb an animation under way.
void NodeConnector::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    m_tint->animateTo(lit ? 1 : 0);
}

// A spring can swing past its target; 1.02 is cut to 1 so that mixed() stays between its two
// colours.
double NodeConnector::tintAmount() const { return std::clamp(m_tint->value(), 0.0, 1.0); }

// The colours are looked up at each paint, so a changed palette shows at the next repaint without
// further work.
QColor NodeConnector::colour() const { return mixed(Colors::quaternaryLabel(this), Colors::accent(this), tintAmount()); }

void NodeConnector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centred on the badges' circles, which the connector is as high as.
    painter.fillRect(QRectF(0, (height() - connectorHeight) / 2.0, width(), connectorHeight), colour());
}

} // namespace tsn
