/*
 * Turns a session's state into a status text, symbol and colour, and runs the row that shows how
 * much context the agent has left. The pane hands a session to follow(), which copies its current
 * figures into the widgets and enables the buttons to match; the button handlers later act on the
 * session remembered there. That pointer is null before the first session and turns null when the
 * session is destroyed, so each handler tests it first. Refresh and compact act on the session,
 * while clear only leaves the session's id with the pane.
 */
#include "app/agent/AgentContextBar.h"

#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalPane.h"
#include "app/agent/AgentTerminalSession.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolLabel.h"
#include "app/runs/PlainSymbolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tsn {

namespace {

constexpr int sideMargin = 16;
constexpr int verticalMargin = 7;
constexpr int spacing = 10;
constexpr int levelBarHeight = 6;

QPushButton *captionButton(const QString &text, const QString &help, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(Fonts::style(TextStyle::Caption));
    button->setToolTip(help);
    // Inside a dialog an auto-default button can be triggered by Return, which must not start a
    // compact or clear.
    button->setAutoDefault(false);
    return button;
}

} // namespace

AgentStatusLook AgentStatusLook::of(const AgentTerminalState &state)
{
    const QString agent = state.agent() ? displayName(*state.agent()) : QString();
    switch (state.phase()) {
    case AgentTerminalState::Phase::Starting:
        return {agent + QStringLiteral(" startet…"), "hourglass", Tone::Secondary};
    case AgentTerminalState::Phase::Running:
        return {agent + QStringLiteral(" läuft"), "bolt.circle.fill", Tone::Tint};
    case AgentTerminalState::Phase::Finished:
        // An absent exit code does not compare equal to 0, so a session that ended without one
        // takes the warning below and reads "Beendet (Code –)".
        if (state.exitCode() == 0)
            return {QStringLiteral("Sitzung beendet"), "checkmark.circle.fill", Tone::Secondary};
        return {QStringLiteral("Beendet (Code ")
                    + (state.exitCode() ? QString::number(*state.exitCode()) : QStringLiteral("–"))
                    + QLatin1Char(')'),
                "exclamationmark.triangle.fill", Tone::Orange};
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a phase is added.
    case AgentTerminalState::Phase::Idle: break;
    }
    return {QStringLiteral("Bereit"), "circle", Tone::Secondary};
}

// The look stores a tone and the colour is worked out per call, so comparing two looks never
// depends on a widget.
QColor AgentStatusLook::colour(const QWidget *widget) const
{
    switch (tone) {
    case Tone::Tint: return Colors::accent(widget);
    case Tone::Orange: return Colors::orange();
    case Tone::Secondary: break;
    }
    return Colors::secondaryLabel(widget);
}

AgentContextBar::AgentContextBar(AgentTerminalPane &pane, QWidget *parent) : QWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("context"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sideMargin, verticalMargin, sideMargin, verticalMargin);
    row->setSpacing(spacing);
    const QFont caption = Fonts::style(TextStyle::Caption);

    m_title = new SymbolLabel("gauge.with.dots.needle.33percent", QStringLiteral("Kontext"), this);
    m_title->setTextFont(caption);
    m_title->setColour(Colors::secondaryLabel(this));
    row->addWidget(m_title);

    m_level = new QProgressBar(this);
    // QProgressBar ignores a value outside its range: a figure of 101 would leave the old bar
    // standing beside a new text.
    m_level->setRange(0, 100);
    m_level->setTextVisible(false);
    m_level->setFixedSize(levelBarWidth, levelBarHeight);
    row->addWidget(m_level);
    m_levelText = Labels::plain(QString(), this);
    m_levelText->setFont(caption);
    // As wide as the widest figure, so that the row keeps still as the figure changes.
    m_levelText->setMinimumWidth(std::max(m_levelText->fontMetrics().horizontalAdvance(levelText(100)),
                                          m_levelText->fontMetrics().horizontalAdvance(levelText(std::nullopt))));
    row->addWidget(m_levelText);

    // No session is known yet, so the help names a placeholder agent until follow() puts in the
    // selected one.
    m_refresh = new PlainSymbolButton("arrow.clockwise", refreshHelp(ProjectAgent::Claude), this);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_session)
            m_session->refreshContext();
    });
    row->addWidget(m_refresh);
    row->addStretch(1);

    m_compact = captionButton(QStringLiteral("Compact"),
                              QStringLiteral("Unterhaltung zusammenfassen und Kontext freigeben"), this);
    connect(m_compact, &QPushButton::clicked, this, &AgentContextBar::compact);
    row->addWidget(m_compact);
    m_clear = captionButton(QStringLiteral("Clear"),
                            QStringLiteral("Eine neue Unterhaltung beginnen; die bisherige bleibt resumierbar"), this);
    ButtonColours::destructive(m_clear);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_pane.setPendingClearSessionID(m_session->id());
    });
    row->addWidget(m_clear);
}

// Null only drops the session: the widgets keep what they last showed, but the buttons then do
// nothing.
void AgentContextBar::follow(AgentTerminalSession *session)
{
    m_session = session;
    if (!session)
        return;
    const std::optional<int> percent = session->contextRemainingPercent();
    m_level->setValue(percent.value_or(0));
    // Starts from the parent's palette, not the level bar's own, so an earlier tint cannot linger.
    // After a red 12, a missing figure brings the normal highlight back.
    QPalette palette = m_level->parentWidget()->palette();
    if (const QColor tint = levelColour(percent, this); tint.isValid())
        palette.setColor(QPalette::Highlight, tint);
    m_level->setPalette(palette);
    m_levelText->setText(levelText(percent));
    Labels::setColour(m_levelText, percent ? Colors::label(this) : Colors::secondaryLabel(this));

    const bool running = session->state().isRunning();
    m_refresh->setEnabled(running);
    m_refresh->setHelp(refreshHelp(session->selectedAgent()));
    m_compact->setEnabled(running);
    // Clear needs only a terminal view, so it stays available after the agent has ended, unlike
    // refresh and compact.
    m_clear->setEnabled(session->terminalView());
}

void AgentContextBar::compact()
{
    // Checked again at the click, since the enabled state dates from the last follow() and the
    // session may have ended since.
    if (!m_session || !m_session->state().isRunning())
        return;
    if (AgentTerminalNSView *view = m_session->terminalView())
        view->sendLine(QStringLiteral("/compact"));
}

QColor AgentContextBar::levelColour(std::optional<int> percent, const QWidget *widget)
{
    if (!percent)
        return {};
    // The lower limit has to be tested first, or 15 would come out orange. 15 gives red, 16 and 30
    // orange, 31 the accent.
    if (*percent <= 15)
        return Colors::red();
    if (*percent <= 30)
        return Colors::orange();
    return Colors::accent(widget);
}

QString AgentContextBar::levelText(std::optional<int> percent)
{
    return percent ? QString::number(*percent) + QStringLiteral(" % verfügbar") : QStringLiteral("Noch keine Daten");
}

QString AgentContextBar::refreshHelp(ProjectAgent agent)
{
    return QStringLiteral("Kontextdaten über ") + displayName(agent) + QStringLiteral(" aktualisieren");
}

} // namespace tsn
