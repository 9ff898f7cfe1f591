// The cards of the agent pane's content: the project card, and the introduction card
// with one card per agent while the selected session has no terminal.
#include "app/agent/AgentTerminalPane.h"

#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/RichText.h"
#include "app/kit/Surface.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

// Layout measures for both cards, in device-independent pixels as Qt layouts use them. The
// paddings become the layouts' contents margins on all four sides, so they count towards a card's
// own size.
constexpr int projectCardRadius = 14;
constexpr int projectCardPadding = 14;
constexpr int projectCardSpacing = 12;
constexpr int projectIconWidth = 28;
constexpr int projectTextSpacing = 3;
constexpr int introCardRadius = 18;
constexpr int introCardPadding = 20;
constexpr int introCardSpacing = 16;
constexpr int agentRowSpacing = 14;
constexpr int agentCardRadius = 14;
constexpr int agentCardPadding = 16;
constexpr int agentCardSpacing = 10;
// Includes the padding: 130 less 2 × 16 leaves at least 98 pixels of height for the name, the text
// and the button.
constexpr int agentCardMinimumHeight = 130;
constexpr int agentCardMinimumGap = 4;
constexpr qreal agentCardOpacity = 0.45;

// What an agent's card shows besides the display name, which comes from the agent itself. The
// provider is later read as Latin-1, so it must not hold characters encoded as UTF-8.
struct AgentCardRow {
    ProjectAgent agent;
    Symbol symbol;
    const char *provider;
};

// The order matters twice: the intro card lays its cards out from left to right in it, and
// makeAgentCard() picks a row by position, Claude at 0 and the other agent at 1. A new agent needs
// a row here and a change to that choice.
const AgentCardRow agentCardRows[] = {
    {ProjectAgent::Claude, "sparkles", "Anthropic"},
    {ProjectAgent::Codex, "terminal.fill", "OpenAI"},
};

// Builds a wrapping label in one of the standard text styles. The parameter hides the function's
// name inside the body. A label that needs another weight or font design is styled directly by its
// maker instead.
QLabel *text(const QString &text, TextStyle style, const QColor &colour, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    Labels::setStyle(label, Fonts::style(style), colour);
    label->setWordWrap(true);
    return label;
}

// The window's background at 45 % in a rounded rectangle, behind an agent's card.
class AgentCardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read from the palette at each paint, so the card takes on a changed window colour with
        // its next repaint.
        QColor fill = palette().color(QPalette::Window);
        // Replaces the colour's alpha and leaves the palette itself untouched, since fill is a
        // copy.
        fill.setAlphaF(agentCardOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(Surface::shape(QRectF(rect()), agentCardRadius));
    }
};

} // namespace

// Builds the card without a parent, so the caller has to place it in a layout or give it one. It
// also sets m_projectTitle and m_projectPath, which stay null until this has run.
SurfaceWidget *AgentTerminalPane::makeProjectCard()
{
    auto *card = new SurfaceWidget(SurfaceStyle::glass(projectCardRadius));
    card->setObjectName(QStringLiteral("projectCard"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(projectCardPadding, projectCardPadding, projectCardPadding, projectCardPadding);
    row->setSpacing(projectCardSpacing);

    auto *icon = new SymbolView("folder.badge.gearshape", Colors::accent(this),
                                Symbols::sizeFor(Fonts::style(TextStyle::Title3)), card);
    icon->setFixedWidth(projectIconWidth);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(projectTextSpacing);
    // Created empty: updateProjectCardTexts() is the one place that composes the title and the
    // path, at build time and afterwards.
    m_projectTitle = text(QString(), TextStyle::Headline, Colors::label(this), card);
    m_projectTitle->setObjectName(QStringLiteral("projectTitle"));
    texts->addWidget(m_projectTitle);
    m_projectPath = Labels::plain(QString(), card);
    Labels::setStyle(m_projectPath, Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced),
                     Colors::secondaryLabel(this));
    m_projectPath->setObjectName(QStringLiteral("projectPath"));
    // Lets the user select the path and copy it, by mouse or by keyboard.
    m_projectPath->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_projectPath->setCursor(Qt::IBeamCursor);
    m_projectPath->setWordWrap(true);
    texts->addWidget(m_projectPath);
    QLabel *hint = Labels::plain(QString(), card);
    Labels::setStyle(hint, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    hint->setObjectName(QStringLiteral("projectHint"));
    // The text set below is markup converted from inline Markdown, where the backticks mark the
    // command; the explicit format spares QLabel from guessing whether it is rich text.
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setText(RichText::fromInlineMarkdown(QStringLiteral(
        "Der Agent startet in diesem Ordner und erhält den Hinweis auf `tessarin specs`. Weiterer Zugriff folgt "
        "den Berechtigungsdialogen des jeweiligen CLI.")));
    texts->addWidget(hint);
    // The stretch gives the texts all the width that the fixed icon column leaves, which is also
    // the width they wrap to.
    row->addLayout(texts, 1);

    updateProjectCardTexts();
    return card;
}

// Needs the labels of makeProjectCard(), which it uses without a null check, so it must not be
// called before the card is built.
void AgentTerminalPane::updateProjectCardTexts()
{
    m_projectTitle->setText(QStringLiteral("Projektkontext: ") + m_project.name);
    m_projectPath->setText(projectFolder());
}

SurfaceWidget *AgentTerminalPane::makeIntroCard()
{
    auto *card = new SurfaceWidget(SurfaceStyle::glass(introCardRadius));
    card->setObjectName(QStringLiteral("introCard"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(introCardPadding, introCardPadding, introCardPadding, introCardPadding);
    column->setSpacing(introCardSpacing);

    QLabel *title = Labels::plain(QStringLiteral("Agent im Projekt"), card);
    Labels::setStyle(title, Fonts::style(TextStyle::Title2, QFont::Bold), Colors::label(this));
    column->addWidget(title);
    column->addWidget(text(QStringLiteral("Starte das offizielle Claude-Code- oder Codex-Terminal direkt im Projekt. "
                                          "Beim ersten Mal führt das CLI selbst durch die Anmeldung mit dem eigenen "
                                          "Konto."),
                           TextStyle::Body, Colors::secondaryLabel(this), card));

    auto *agents = new QHBoxLayout;
    agents->setSpacing(agentRowSpacing);
    // Equal stretch shares the width evenly as far as the cards' minimum widths allow: an intro
    // card 654 wide leaves 614 inside its padding, and 600 after the gap, so 300 for each of the
    // two. Top alignment keeps each card at its own height instead of stretching it to the taller
    // one.
    for (const AgentCardRow &row : agentCardRows)
        agents->addWidget(makeAgentCard(row.agent, card), 1, Qt::AlignTop);
    column->addLayout(agents);

    auto *privacy = new SymbolLabel("lock.shield.fill",
                                    QStringLiteral("Tessarin Studio greift nicht auf Login- oder Sitzungstokens zu. Abo "
                                                   "und Nutzung bleiben direkt beim gewählten Anbieter."),
                                    card);
    privacy->setTextFont(Fonts::style(TextStyle::Callout));
    privacy->setColour(Colors::secondaryLabel(this));
    privacy->textLabel()->setWordWrap(true);
    column->addWidget(privacy);
    return card;
}

QWidget *AgentTerminalPane::makeAgentCard(ProjectAgent agent, QWidget *parent)
{
    // Every agent other than Claude gets the second row, so a further enum value would show the
    // wrong symbol and provider without any error.
    const AgentCardRow &row = agentCardRows[agent == ProjectAgent::Claude ? 0 : 1];
    auto *card = new AgentCardFrame(parent);
    card->setObjectName(QStringLiteral("agentCard-") + rawValue(agent));
    card->setMinimumHeight(agentCardMinimumHeight);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(agentCardPadding, agentCardPadding, agentCardPadding, agentCardPadding);
    column->setSpacing(agentCardSpacing);

    auto *name = new SymbolLabel(row.symbol, displayName(agent), card);
    name->setTextFont(Fonts::style(TextStyle::Headline));
    name->setColour(Colors::accent(this));
    column->addWidget(name, 0, Qt::AlignLeft);
    column->addWidget(text(QStringLiteral("Anmeldung und Abrechnung direkt über %1.").arg(QLatin1String(row.provider)),
                           TextStyle::Caption, Colors::secondaryLabel(this), card));
    // Takes up the height left over when the minimum height exceeds the content, which keeps the
    // button at the card's lower edge; it never shrinks below 4 pixels.
    column->addSpacerItem(new QSpacerItem(0, agentCardMinimumGap, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *start = new QPushButton(QStringLiteral("Mit ") + displayName(agent) + QStringLiteral(" starten"), card);
    start->setObjectName(QStringLiteral("start-") + rawValue(agent));
    // Keeps Return from triggering a start by way of the auto-default button when the pane sits
    // inside a dialog.
    start->setAutoDefault(false);
    // The agent is captured by value because the click comes long after this function has
    // returned. With the pane as context, the connection ends when the pane is destroyed.
    connect(start, &QPushButton::clicked, this, [this, agent] { requestStart(agent); });
    column->addWidget(start, 0, Qt::AlignLeft);
    return card;
}

// Starts nothing itself: it stores a request, and storing it opens the launch dialog, where the
// user chooses how to begin. The selection is read at the click, not when the card was built, so
// the request follows the session selected by then.
void AgentTerminalPane::requestStart(ProjectAgent agent)
{
    // The workspace pointer turns null once the workspace is destroyed; without a workspace or a
    // selected session the click has no effect.
    AgentTerminalSession *selected = m_workspace ? m_workspace->selectedSession() : nullptr;
    if (!selected)
        return;
    PendingAgentLaunch request;
    request.agent = agent;
    request.workflow = selected->selectedWorkflow();
    request.automaticApprovals = selected->automaticApprovals();
    // Naming the session makes the launch restart it in place; a request without an id would add a
    // new session.
    request.sessionID = selected->id();
    setPendingLaunch(request);
}

} // namespace tsn
