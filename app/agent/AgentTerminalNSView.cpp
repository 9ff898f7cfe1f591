/*
 * Runs an agent's command in a terminal and tells the session what happens there. The first show
 * event starts the process; output then passes through dataReceived(), which feeds the terminal,
 * calls the output callback and arms a timer. When the timer fires, the visible text is searched
 * for the interrupt hint, and a change of the result is reported. Wheel movement over the
 * alternate screen goes to the agent as mouse reports or page keys.
 */
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentLaunchCommand.h"
#include "app/agent/ScreenshotTemplates.h"

#include <QRegularExpression>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// An agent's interrupt hint ("esc to interrupt", "ctrl+c to cancel", any letter case).
// Unicode word characters, as the agents' own terminal libraries count them: "äesc" is
// no hint.
const QRegularExpression &interruptHint()
{
    // Matches "Esc to interrupt", "escape to stop" and "ctrl + c to cancel". The pattern is
    // static, so it is built once and not on every check.
    static const QRegularExpression pattern(
        QStringLiteral("(?i)\\b(?:esc(?:ape)?|ctrl\\s*\\+?\\s*c)\\s+to\\s+(?:interrupt|cancel|stop)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isControlCharacter(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

AgentTerminalNSView::AgentTerminalNSView(AgentLaunchConfiguration configuration, QWidget *parent)
    : TerminalView(parent), m_configuration(std::move(configuration))
{
    m_activityCheck.setSingleShot(true);
    m_activityCheck.setTimerType(Qt::PreciseTimer);
    m_activityCheck.setInterval(activityCheckMilliseconds);
    connect(&m_activityCheck, &QTimer::timeout, this, &AgentTerminalNSView::checkWorkingState);
}

void AgentTerminalNSView::sendLine(const QString &text)
{
    sendText(typedLine(text));
    // With this view as the context object, the timer's call is dropped when the view is deleted
    // first.
    QTimer::singleShot(returnDelayMilliseconds, Qt::PreciseTimer, this, &AgentTerminalNSView::insertNewline);
}

// Works through the UTF-16 units one by one: a tab between "a" and "b" gives "a b", and an escape
// followed by "[A" leaves the plain characters "[A". A CR LF pair becomes two blanks.
QString AgentTerminalNSView::typedLine(const QString &text)
{
    QString typed;
    typed.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\r' || unit == u'\n' || unit == u'\t')
            typed += u' ';
        else if (!isControlCharacter(unit))
            typed += c;
    }
    return typed;
}

void AgentTerminalNSView::clearCallbacks()
{
    m_onOutput = nullptr;
    m_onWorkingChange = nullptr;
    m_onFirstOutput = nullptr;
    m_onTermination = nullptr;
}

void AgentTerminalNSView::dataReceived(const QByteArray &data)
{
    // The terminal takes the chunk in first, so that the handlers and the later check find it on
    // the screen.
    TerminalView::dataReceived(data);
    // Copies: a callback may replace the callbacks while it runs.
    if (const OutputHandler handler = m_onOutput)
        handler(data);
    scheduleActivityCheck();
    if (!data.isEmpty() && !m_receivedFirstOutput) {
        // Set before the call, so output that arrives while the handler runs does not report a
        // second first output. It is also set when no handler is installed: one installed later is
        // not called.
        m_receivedFirstOutput = true;
        if (const FirstOutputHandler handler = m_onFirstOutput)
            handler();
    }
}

void AgentTerminalNSView::processEnded(std::optional<int> exitCode)
{
    TerminalView::processEnded(exitCode);
    if (const TerminationHandler handler = m_onTermination)
        handler(exitCode ? std::optional<qint32>(qint32(*exitCode)) : std::nullopt);
}

void AgentTerminalNSView::showEvent(QShowEvent *event)
{
    TerminalView::showEvent(event);
    startProcessIfNeeded();
}

void AgentTerminalNSView::startProcessIfNeeded()
{
    if (m_didStart)
        return;
    // Set before the start, so a further show event cannot start a second process.
    m_didStart = true;
    // The first prompt of these workflows sends the agent to the templates folder: it
    // holds this build's templates before the agent starts. A folder that cannot be
    // written is found by the agent, which says so in the terminal.
    if (m_configuration.launchMode == AgentLaunchMode::NewConversation
        && m_configuration.workflow != AgentWorkflow::Metadata)
        ScreenshotTemplates::install(m_configuration.screenshotTemplatesFolder);
    const AgentLaunchCommand command(m_configuration);
    start(command.program(), command.shellArguments(), std::nullopt, command.workingFolder());
    setFocus(Qt::OtherFocusReason);
}

// A pending check is not pushed back, otherwise steady output could postpone it without end.
// Chunks at 0, 60 and 90 ms lead to one check at about 100 ms.
void AgentTerminalNSView::scheduleActivityCheck()
{
    if (!m_activityCheck.isActive())
        m_activityCheck.start();
}

void AgentTerminalNSView::checkWorkingState()
{
    QStringList lines = QString::fromUtf8(activeBufferText()).split(u'\n');
    const qsizetype shown = rows();
    // Only the last screenful counts, so a hint that has scrolled away does not read as working:
    // of 60 lines at 24 rows the first 36 go.
    if (lines.size() > shown)
        lines.remove(0, lines.size() - shown);
    // The pattern's \s also matches a line break, so a hint wrapped over two lines is still found.
    const bool working = interruptHint().match(lines.join(u'\n')).hasMatch();
    if (working == m_reportedWorking)
        return;
    m_reportedWorking = working;
    if (const WorkingHandler handler = m_onWorkingChange)
        handler(working);
}

void AgentTerminalNSView::wheelEvent(QWheelEvent *event)
{
    const QPointF position = event->position();
    const double delta = event->angleDelta().y() / 120.0; // in notches: one notch is 1
    if (!QRectF(rect()).contains(position) || !isAlternateScreen() || delta == 0) {
        TerminalView::wheelEvent(event);
        return;
    }
    event->accept();
    if (mouseMode() != MouseMode::Off) {
        const int button = delta > 0 ? 4 : 5;
        // Maps the pointer to a zero-based cell: x = 455 in a width of 1000 with 80 columns gives
        // 36. The clamp keeps the right and bottom edges, which would give 80, inside the grid.
        const int column = std::clamp(int(columns() * position.x() / std::max(1, width())), 0, columns() - 1);
        const int row = std::clamp(int(rows() * position.y() / std::max(1, height())), 0, rows() - 1);
        // Part of a notch still sends one report, and fast movement is capped: 0.3 notches give 1,
        // 5 notches give 3.
        const int count = std::clamp(int(std::ceil(std::abs(delta))), 1, maxWheelReports);
        for (int i = 0; i < count; ++i)
            reportMouseWheel(button, event->modifiers(), column, row);
        return;
    }
    // Movement within the interval is swallowed, since the event is already accepted; a trackpad's
    // stream of small steps would otherwise page far too quickly.
    if (m_lastPageScroll.isValid() && m_lastPageScroll.nsecsElapsed() < qint64(pageScrollMilliseconds) * 1000000)
        return;
    m_lastPageScroll.start();
    sendBytes(delta > 0 ? QByteArrayLiteral("\x1b[5~") : QByteArrayLiteral("\x1b[6~"));
}

} // namespace tsn
