#include "app/agent/AgentTerminalSession.h"
#include "app/agent/AgentLaunchCommand.h"
#include "app/agent/AgentTerminalNSView.h"
#include "core/support/AssignIfChanged.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// The agents' figures ("72% context left", "40 % Remaining", "35% used"). Digits, blanks
// and letter case in the Unicode sense, as the agents' own regular-expression engines
// take them.
const QRegularExpression &remainingContext()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?i)(\\d{1,3})(?:\\.\\d+)?\\s*%\\s*(?:context\\s*)?(?:left|remaining|until\\s+auto-compact)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &usedContext()
{
    static const QRegularExpression pattern(QStringLiteral("(?i)(\\d{1,3})(?:\\.\\d+)?\\s*%\\s*(?:context\\s*)?used"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr char16_t escape = 0x1B;
constexpr char16_t bell = 0x07;

// `text` without what the regular expression
//   \x1B(?:\[[0-?]*[ -/]*[@-~]|\][^\x07]*(?:\x07|\x1B\\))
// finds in it from left to right: control sequences (escape, "[", parameter bytes,
// intermediate bytes, a final byte) and operating-system commands (escape, "]", then up
// to the first bell, or where no bell follows, up to the last escape and backslash).
// Written out by hand: the expression takes many times longer over a screenful of
// escape-laden output, and runs for every chunk with a percent sign.
QString withoutEscapeSequences(const QString &text)
{
    const qsizetype size = text.size();
    const qsizetype lastStringTerminator = text.lastIndexOf(u"\x1b\\");
    qsizetype nextBell = -2; // not looked for yet; -1: none
    // One past the sequence that starts with the escape at `at`; -1 when none does.
    const auto sequenceEnd = [&](qsizetype at) -> qsizetype {
        if (at + 1 >= size)
            return -1;
        const char16_t kind = text.at(at + 1).unicode();
        qsizetype i = at + 2;
        if (kind == u'[') {
            while (i < size && text.at(i).unicode() >= 0x30 && text.at(i).unicode() <= 0x3F)
                ++i;
            while (i < size && text.at(i).unicode() >= 0x20 && text.at(i).unicode() <= 0x2F)
                ++i;
            return i < size && text.at(i).unicode() >= 0x40 && text.at(i).unicode() <= 0x7E ? i + 1 : -1;
        }
        if (kind != u']')
            return -1;
        if (nextBell != -1 && nextBell < i)
            nextBell = text.indexOf(QChar(bell), i);
        if (nextBell >= 0)
            return nextBell + 1;
        return lastStringTerminator >= i ? lastStringTerminator + 2 : -1;
    };

    QString plain;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(QChar(escape)); at >= 0; at = text.indexOf(QChar(escape), at + 1)) {
        const qsizetype end = sequenceEnd(at);
        if (end < 0)
            continue;
        if (copied == 0)
            plain.reserve(size);
        plain += QStringView(text).mid(copied, at - copied);
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return text;
    plain += QStringView(text).mid(copied);
    return plain;
}

// The number in capture group 1 of the last match of one of the figure patterns in
// `text`, rounded; nothing without a match or when the group is no decimal number.
//
// Each match holds exactly one percent sign, with only digits, full stops and blanks
// between its start and the sign. So, going from the last percent sign backwards, the
// first stretch (from the start of the run of such characters before a sign to the next
// sign) that holds a match holds the match a search through the whole text finds last.
// Searching the stretches keeps the cost in proportion to the text, however many signs
// it has.
std::optional<int> lastMatchInteger(const QRegularExpression &pattern, const QString &text)
{
    if (!pattern.isValid())
        return std::nullopt;
    const auto mayPrecedeSign = [](QChar c) { return c.isDigit() || c == u'.' || c.isSpace(); };
    qsizetype stretchEnd = text.size();
    for (qsizetype sign = text.lastIndexOf(u'%'); sign >= 0;) {
        qsizetype start = sign;
        while (start > 0 && mayPrecedeSign(text.at(start - 1)))
            --start;
        const QRegularExpressionMatch match = pattern.match(text.mid(start, stretchEnd - start));
        if (match.hasMatch()) {
            if (match.capturedStart(1) < 0)
                return std::nullopt;
            bool isNumber = false;
            const double value = match.captured(1).toDouble(&isNumber);
            return isNumber ? std::optional(int(std::lround(value))) : std::nullopt;
        }
        stretchEnd = sign;
        sign = sign > 0 ? text.lastIndexOf(u'%', sign - 1) : -1;
    }
    return std::nullopt;
}

// The text's characters from the blank (U+0020) up, tabs and line feeds; the other
// control characters, carriage returns included, are dropped.
bool isReadable(QChar c) { return c.unicode() >= 0x20 || c == u'\t' || c == u'\n'; }

// The last `count` characters (grapheme clusters) of `text`.
QString lastCharacters(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype boundary = finder.toPreviousBoundary();
        if (boundary < 0)
            break;
        start = boundary;
    }
    return text.mid(start);
}

} // namespace

AgentTerminalSession::AgentTerminalSession(qint64 ordinal, const UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_ordinal(ordinal), m_defaults(defaults)
{
}

AgentTerminalSession::~AgentTerminalSession() { releaseTerminalView(); }

QString AgentTerminalSession::title() const { return displayName(m_selectedAgent) + u' ' + QString::number(m_ordinal); }

AgentTerminalNSView *AgentTerminalSession::terminalView() const { return m_terminalView; }

void AgentTerminalSession::setSelectedAgent(ProjectAgent agent)
{
    if (assignIfChanged(m_selectedAgent, agent))
        Q_EMIT selectedAgentChanged();
}

void AgentTerminalSession::setSelectedWorkflow(AgentWorkflow workflow)
{
    if (assignIfChanged(m_selectedWorkflow, workflow))
        Q_EMIT selectedWorkflowChanged();
}

void AgentTerminalSession::setAutomaticApprovals(bool automatic)
{
    if (assignIfChanged(m_automaticApprovals, automatic))
        Q_EMIT automaticApprovalsChanged();
}

void AgentTerminalSession::setUsesSavedPermissions(bool saved)
{
    if (assignIfChanged(m_usesSavedPermissions, saved))
        Q_EMIT usesSavedPermissionsChanged();
}

void AgentTerminalSession::setState(const AgentTerminalState &state)
{
    if (assignIfChanged(m_state, state))
        Q_EMIT stateChanged();
    if (const StateHandler handler = m_onStateChange)
        handler(m_state);
}

void AgentTerminalSession::setContextRemainingPercent(std::optional<int> percent)
{
    if (assignIfChanged(m_contextRemainingPercent, percent))
        Q_EMIT contextRemainingPercentChanged();
}

void AgentTerminalSession::setIsWorking(bool working)
{
    if (assignIfChanged(m_isWorking, working))
        Q_EMIT isWorkingChanged();
}

void AgentTerminalSession::launch(const XcodeProject &project, AgentLaunchMode launchMode,
                                  const std::optional<QString> &conversationID)
{
    m_conversationID = conversationID && AgentLaunchCommand::isConversationID(*conversationID) ? conversationID
                                                                                                : std::nullopt;
    const ProjectAgent agent = m_selectedAgent;
    setUsesSavedPermissions(launchMode == AgentLaunchMode::ResumeLatest && agent == ProjectAgent::Codex);
    setState(AgentTerminalState::starting(agent));
    setIsWorking(false);
    setContextRemainingPercent(std::nullopt);
    m_transcript.clear();
    releaseTerminalView();

    const QUuid token = QUuid::createUuid();
    AgentLaunchConfiguration configuration;
    configuration.agent = agent;
    configuration.workflow = m_selectedWorkflow;
    configuration.project = project;
    configuration.launchMode = launchMode;
    configuration.automaticApprovals = m_automaticApprovals;
    configuration.conversationID = m_conversationID;
    configuration.screenshotTemplatesFolder = AgentLaunchCommand::screenshotTemplatesFolder(m_defaults);
    auto *view = new AgentTerminalNSView(std::move(configuration));

    // The callbacks hold the session weakly; all but the output also check that they
    // belong to the current launch.
    const QPointer<AgentTerminalSession> self(this);
    const auto current = [self, token] { return self && self->m_sessionID == token; };
    view->setOnOutput([self](const QByteArray &chunk) {
        if (self)
            self->handleOutput(chunk);
    });
    view->setOnWorkingChange([self, current](bool working) {
        if (current())
            self->setIsWorking(working);
    });
    view->setOnFirstOutput([self, current, agent] {
        if (current() && self->m_state.phase() == AgentTerminalState::Phase::Starting)
            self->setState(AgentTerminalState::running(agent));
    });
    view->setOnTermination([self, current, agent](std::optional<qint32> exitCode) {
        if (!current())
            return;
        self->setIsWorking(false);
        self->setState(AgentTerminalState::finished(agent, exitCode));
    });

    m_terminalView = view;
    m_sessionID = token;
    Q_EMIT terminalViewChanged();
}

void AgentTerminalSession::stop()
{
    m_sessionID.reset();
    const bool hadView = m_terminalView;
    releaseTerminalView();
    if (hadView)
        Q_EMIT terminalViewChanged();
    setIsWorking(false);
    setState(AgentTerminalState::idle());
}

void AgentTerminalSession::releaseTerminalView()
{
    AgentTerminalNSView *view = m_terminalView;
    m_terminalView = nullptr;
    if (!view)
        return;
    view->clearCallbacks();
    if (view->isRunning())
        view->terminate();
    // Later: the view may be inside one of its own callbacks right now.
    view->deleteLater();
}

QString AgentTerminalSession::readableTranscriptTail(int maxCharacters) const
{
    const QString text = withoutEscapeSequences(QString::fromUtf8(m_transcript));
    QString line;
    line.reserve(text.size());
    bool blankPending = false;
    for (const QChar c : text) {
        if (!isReadable(c))
            continue;
        if (c.isSpace()) {
            blankPending = !line.isEmpty();
            continue;
        }
        if (blankPending) {
            line += u' ';
            blankPending = false;
        }
        line += c;
    }
    return lastCharacters(line, maxCharacters);
}

void AgentTerminalSession::refreshContext()
{
    if (!m_state.isRunning() || !m_terminalView)
        return;
    m_terminalView->sendLine(m_selectedAgent == ProjectAgent::Claude ? QStringLiteral("/context")
                                                                      : QStringLiteral("/status"));
}

void AgentTerminalSession::handleOutput(const QByteArray &chunk)
{
    m_transcript.append(chunk);
    if (m_transcript.size() > transcriptCapacity)
        m_transcript.remove(0, m_transcript.size() - transcriptCapacity);
    if (chunk.contains('%'))
        updateContextRemainingPercent();
}

void AgentTerminalSession::updateContextRemainingPercent()
{
    const QString text = withoutEscapeSequences(QString::fromUtf8(m_transcript.right(contextWindowBytes)));
    std::optional<int> percent;
    if (const auto remaining = lastMatchInteger(remainingContext(), text))
        percent = std::clamp(*remaining, 0, 100);
    else if (const auto used = lastMatchInteger(usedContext(), text))
        percent = std::clamp(100 - *used, 0, 100);
    else
        return;
    setContextRemainingPercent(percent);
}

} // namespace tsn
