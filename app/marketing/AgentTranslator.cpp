/*
 * Runs an agent's command-line tool through a login shell and returns what it prints.
 * availability() asks the shell whether it can find the tool, and run() sends one prompt; both
 * build a BlockingProcess::Spec with its own deadline, wait for the result and translate the way
 * the process ended into an Availability or an Error. No state is kept between calls apart from
 * the configuration.
 */
#include "app/marketing/AgentTranslator.h"
#include "app/runs/BlockingProcess.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace tsn {

namespace {

// The tool's command that answers one prompt given as its last argument.
QString promptCommand(MarketingAgentKind kind)
{
    switch (kind) {
    case MarketingAgentKind::Claude:
        return QStringLiteral("claude -p");
    case MarketingAgentKind::Codex:
        return QStringLiteral("codex exec");
    }
    Q_UNREACHABLE();
    return {};
}

QString failureMessage(AgentTranslator::Failure failure)
{
    switch (failure) {
    case AgentTranslator::Failure::NotFound:
        return QStringLiteral("Die Shell für das Agent-Werkzeug konnte nicht gestartet werden.");
    case AgentTranslator::Failure::EmptyOutput:
        return QStringLiteral("Das Agent-Werkzeug hat keine Antwort geliefert.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

AgentTranslator::Error::Error(Failure failure) : tsn::Error(failureMessage(failure)), m_failure(failure) {}

AgentTranslator::Availability AgentTranslator::availability(MarketingAgentKind kind, const CancelToken &cancel) const
{
    const LoginShell shell = m_config.shell.value_or(LoginShell::user());
    BlockingProcess::Spec spec(m_config.availabilityDeadline);
    spec.program = shell.program;
    // The answer is the exit status of "command -v", so its output is thrown away. The tool's name
    // goes into the script unquoted and must therefore remain a plain word.
    spec.arguments = shell.arguments(QStringLiteral("command -v ") + rawValue(kind) + QStringLiteral(" >/dev/null 2>&1"));
    spec.keepStandardOutput = false;
    spec.cancel = cancel;
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    if (result.end == BlockingProcess::End::TimedOut)
        return Availability::NoAnswer;
    // A failed start and a cancelled check both end up as Missing here; a timeout has been told
    // apart above.
    return result.succeeded() ? Availability::Available : Availability::Missing;
}

QString AgentTranslator::noAnswerMessage(MarketingAgentKind kind) const
{
    return BlockingProcess::timedOutMessage(QStringLiteral("der Login-Shell"), m_config.availabilityDeadline,
                                            QStringLiteral("die Suche nach ") + rawValue(kind));
}

QString AgentTranslator::run(MarketingAgentKind kind, const QString &prompt, const CancelToken &cancel) const
{
    // The folder is removed when this object goes out of scope, on a throw as well as on return.
    // BlockingProcess::run() blocks, so the folder exists for as long as the call waits.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tsn-agent-XXXXXX"));
    if (!folder.isValid())
        throw Error(Failure::NotFound);

    // The prompt is the script's $1 (with "tsn" as $0): the shell never reads it as code.
    const LoginShell shell = m_config.shell.value_or(LoginShell::user());
    BlockingProcess::Spec spec(m_config.runDeadline);
    spec.program = shell.program;
    // For Claude the script is: exec claude -p "$1". The quotes keep a prompt with spaces or line
    // breaks one argument, and exec puts the tool in the shell's place instead of running it as a
    // further child.
    spec.arguments = shell.arguments(QStringLiteral("exec ") + promptCommand(kind) + QStringLiteral(" \"$1\""),
                                     QStringLiteral("tsn"), {prompt});
    spec.workingDirectory = folder.path();
    spec.cancel = cancel;
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    if (result.end == BlockingProcess::End::FailedToStart)
        throw Error(Failure::NotFound);
    // Whatever was printed before the deadline or the cancellation is discarded, so a partial
    // answer is not taken for a whole one.
    if (result.end == BlockingProcess::End::TimedOut || result.end == BlockingProcess::End::Cancelled)
        throw Error(Failure::EmptyOutput);

    // Stateless makes a UTF-8 sequence cut off at the end count as an error. The decoding happens
    // on conversion to QString, so output must be a QString, not auto, before hasError() is asked.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString output = decoder.decode(result.standardOutput);
    if (decoder.hasError() || output.trimmed().isEmpty())
        throw Error(Failure::EmptyOutput);
    return output;
}

} // namespace tsn
