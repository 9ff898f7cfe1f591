/*
 * Turns a launch configuration into the shell script and the argument list that start an agent.
 * shellArguments() joins the two: guardScript() checks for the tool and ends in exec, and
 * cliArguments() supplies what "$@" expands to there. The arguments combine a permission part and
 * a conversation part, except for a resumed Codex session and for attaching to a Claude
 * conversation, which have forms of their own. Both halves test for the resumed Codex session,
 * since the script must start the server that the arguments connect to, so the two tests have to
 * stay alike.
 */
#include "app/agent/AgentLaunchCommand.h"
#include "core/UserDefaults.h"
#include "core/support/Uuid.h"

#include <QDir>

namespace tsn {

namespace {

const QString scriptName = QStringLiteral("tessarin-agent");

// The hint becomes part of a single-quoted printf format in guardScript(). A text here must
// therefore hold no single quote, which would end the shell string, and no percent sign or
// backslash, which printf would interpret.
QString installHint(ProjectAgent agent)
{
    switch (agent) {
    case ProjectAgent::Claude:
        return QStringLiteral("Installiere zuerst Claude Code und starte die Anmeldung einmal im Terminal.");
    case ProjectAgent::Codex:
        return QStringLiteral("Installiere zuerst die Codex CLI und melde dich dort mit ChatGPT an.");
    }
    return {};
}

// The first sentence ends after the project's path; each text begins with its full stop.
// Where a piece ends with a backtick the templates folder follows, then the second piece.
QString workflowText(AgentWorkflow workflow, const QString &templatesFolder)
{
    // Project and Screenshots name the templates folder between backticks; Metadata does not use
    // it. The texts may hold backticks, quotes and line breaks freely, because they travel as an
    // argument and not as script text.
    switch (workflow) {
    case AgentWorkflow::Project:
        return QStringLiteral(
        ".\n"
        "Lies zuerst die vorhandenen Projekt- und Agent-Anweisungen, begrüße den Nutzer kurz und frage, wobei "
        "du helfen sollst. Nimm keine Änderungen vor, bevor das Ziel klar ist. Falls es um "
        "App-Store-Screenshots geht, führe zuerst `tessarin specs` aus und nutze die wiederverwendbare "
        "TSN-Harness (`tessarin screenshots run|validate` plus die Vorlagen unter `")
            + templatesFolder
            + QStringLiteral(
        "`, Muster „Seed + echte UI navigieren\") statt einer eigenen Pipeline, und arbeite dialogorientiert. "
        "Soll die lokale App-Version gesetzt werden, nutze `tessarin version set <version> --project . "
        "[--from <alt>]` (schreibt MARKETING_VERSION gezielt in die project.pbxproj; stehen mehrere Werte "
        "drin, etwa bei abweichenden Plattform-Versionen, gib mit --from den zu ersetzenden an) statt die "
        "pbxproj von Hand zu editieren.");
    case AgentWorkflow::Metadata:
        return QStringLiteral(
        ".\n"
        "Führe den Nutzer dialogorientiert durch die App-Store-Metadaten. Lies zuerst nur die Projekt- und "
        "Agent-Anweisungen, die tatsächlichen Funktionen der App sowie vorhandene Texte unter "
        "`fastlane/metadata*`. Führe danach `tessarin metadata show --project .` aus. Falls mehrere "
        "Plattform- oder Metadatenordner existieren, kläre zuerst, welche Plattform bearbeitet werden soll.\n"
        "Frage anschließend nach Ziel, Zielgruppe, Tonalität und gewünschten Sprachen. Schlage auf Basis der "
        "belegbaren Projektinformationen konkrete Texte oder Überarbeitungen vor und lasse den Nutzer sie pro "
        "Sprache und Feld auswählen, ergänzen oder ablehnen. Erfinde keine Funktionen, Preise, "
        "Datenschutzangaben oder Auszeichnungen. Beachte die App-Store-Zeichenlimits und ändere "
        "Review-Kontaktdaten oder Zugangsdaten nur auf ausdrücklichen Wunsch. Brauchst du eine neue "
        "ASC-Sprache lokal, lege sie mit `tessarin locale add <code> --project . [--from <quell-locale>]` an "
        "(erzeugt metadata[_ios]/<code>/ und screenshots[_ios]/<code>/, damit TSN sie sofort sieht). Schreibe "
        "bestätigte Inhalte bevorzugt mit `tessarin metadata set`; verändere keine nicht bestätigten Felder "
        "und lade nichts selbst zu App Store Connect hoch. Nutze für weitere Aktionen die normalen "
        "Berechtigungsdialoge deines CLI.");
    case AgentWorkflow::Screenshots:
        return QStringLiteral(
        ".\n"
        "Führe den Nutzer dialogorientiert zur Screenshot-Automation. Verschaffe dir zuerst nur lesend einen "
        "Überblick über Projekt, vorhandene Tests, Screenshot-Skripte und Agent-Anweisungen. Führe dann "
        "`tessarin specs` (Geräte-, Größen-, Ablage- und Namensregeln) und `tessarin screenshots validate "
        "--project .` (prüft vorhandene Screenshots gegen die Specs) aus.\n"
        "Baue KEINE eigene Screenshot-Pipeline. Nutze die wiederverwendbare TSN-Harness: `tessarin "
        "screenshots run --project .` orchestriert Sim→UDID, Statusbar, xcodebuild test, Export, "
        "Einsortieren, Größen-Check und Auswahl projektübergreifend gleich. Projekt-seitig brauchst du nur "
        "Seed-Daten und die Navigation durch die ECHTE UI, nach den Vorlagen unter `")
            + templatesFolder
            + QStringLiteral(
        "` (TSNScreenshotDriver, TSNScreenshotSeed, tessarin-screenshots.json, README.md). Default-Muster ist "
        "„Seed + echte UI navigieren\", nicht nachgebaute Fixture-Views (die driften von der App ab und "
        "verstecken Fehler); Fixture-Views nur als Fallback für real schwer erreichbare Zustände. Lies die "
        "README dort und arbeite ihre Adoptionsschritte ab.\n"
        "Frage den Nutzer ausdrücklich, ob er passende Testdaten möchte. Die Testdaten SIND der "
        "deterministische Seed, mit dem die echte UI gezeigt wird: leite aus den vorhandenen Projektdaten "
        "konkrete, realistische Vorschläge ab und lasse ihn jeden auswählen, ergänzen oder ablehnen. Kläre "
        "danach Screens, Sprachen, Geräte und Zustände schrittweise. Die Sprach-Ordner MÜSSEN exakte "
        "ASC-Locale-Codes sein (de-DE, en-GB, ru — nicht ru-RU), sonst überspringt der Upload sie. Brauchst "
        "du eine neue Sprache, lege sie mit `tessarin locale add <code> --project . [--from <quell-locale>]` "
        "an (erzeugt alle Ablagen, damit TSN sie sofort sieht) statt Ordner von Hand zu basteln. "
        "Implementiere oder ändere erst etwas, nachdem die Auswahl bestätigt ist. Nutze für weitere Aktionen "
        "die normalen Berechtigungsdialoge deines CLI.");
    }
    return {};
}

} // namespace

AgentLaunchCommand::AgentLaunchCommand(AgentLaunchConfiguration configuration, LoginShell shell)
    : m_configuration(std::move(configuration)), m_shell(std::move(shell))
{
}

QStringList AgentLaunchCommand::shellArguments() const
{
    return m_shell.arguments(guardScript(), scriptName, cliArguments());
}

QString AgentLaunchCommand::guardScript() const
{
    const ProjectAgent agent = m_configuration.agent;
    // The raw value serves as the command to run and, in AgentConversationStore, as the key of the
    // stored conversation, so changing it affects both.
    const QString command = rawValue(agent);
    // The script stops with status 127, the shell's customary status for a command that was not
    // found, after printing the hint in the terminal.
    QString script = QStringLiteral("if ! command -v ") + command
        + QStringLiteral(" >/dev/null 2>&1; then\n  printf '\\nTessarin Studio: ") + displayName(agent)
        + QStringLiteral(" wurde nicht gefunden.\\n") + installHint(agent)
        + QStringLiteral("\\n'\n  exit 127\nfi\n");
    if (agent == ProjectAgent::Codex && m_configuration.launchMode == AgentLaunchMode::ResumeLatest) {
        script += QStringLiteral("if ! codex app-server daemon start; then\n"
                                 "  printf '\\nTessarin Studio: Der lokale Codex-Server konnte nicht gestartet "
                                 "werden.\\n'\n"
                                 "  exit 1\n"
                                 "fi");
    }
    // The leading line break is needed because the server block ends in "fi" without one. exec
    // puts the tool in the shell's place, so the exit status of the process is the tool's own. The
    // quotes around $@ keep each argument whole, even the prompt with its spaces and line breaks.
    return script + QStringLiteral("\nexec ") + command + QStringLiteral(" \"$@\"");
}

QStringList AgentLaunchCommand::cliArguments() const
{
    const AgentLaunchMode mode = m_configuration.launchMode;
    if (m_configuration.agent == ProjectAgent::Codex && mode == AgentLaunchMode::ResumeLatest)
        return QStringList{QStringLiteral("--remote"), QStringLiteral("unix://"), QStringLiteral("--cd"), workingFolder()}
        + modeArguments();
    if (m_configuration.agent == ProjectAgent::Claude && mode == AgentLaunchMode::Attach) {
        // Without a valid id an Attach launch goes on to the last line, where modeArguments() adds
        // nothing, so the arguments are the approval ones alone.
        if (const auto id = conversationID())
            return {QStringLiteral("attach"), *id};
    }
    // The options come first because the conversation part can end in the prompt, a positional
    // argument, or begin with a subcommand.
    return approvalArguments() + modeArguments();
}

QStringList AgentLaunchCommand::approvalArguments() const
{
    const bool automatic = m_configuration.automaticApprovals;
    switch (m_configuration.agent) {
    case ProjectAgent::Claude:
        // The mode is named in both cases, so the launch does not depend on a default set in the
        // user's own Claude configuration.
        return {QStringLiteral("--permission-mode"), automatic ? QStringLiteral("auto") : QStringLiteral("manual")};
    case ProjectAgent::Codex:
        if (automatic)
            return {QStringLiteral("--approve-for-me")};
        // The inner quotes belong to the value: no shell strips them, and Codex reads what follows
        // "-c" as key=value with a TOML value, here a string.
        return {QStringLiteral("--sandbox"),           QStringLiteral("workspace-write"),
                QStringLiteral("--ask-for-approval"),  QStringLiteral("on-request"),
                QStringLiteral("-c"),                  QStringLiteral("approvals_reviewer=\"user\"")};
    }
    return {};
}

QStringList AgentLaunchCommand::modeArguments() const
{
    const bool claude = m_configuration.agent == ProjectAgent::Claude;
    // An id of invalid form counts as none from here on, so each case below needs to handle just a
    // valid id or no id.
    const std::optional<QString> id = conversationID();
    switch (m_configuration.launchMode) {
    case AgentLaunchMode::NewConversation:
        // With an id, Claude creates the conversation under it, so the caller knows the id before
        // the tool has started. For Codex an id has no effect on a new conversation.
        if (id && claude)
            return {QStringLiteral("--session-id"), *id, initialPrompt()};
        return {initialPrompt()};
    case AgentLaunchMode::ResumeLatest:
        if (!claude) // a conversation the user chose, else the last one
            return {QStringLiteral("resume"), id.value_or(QStringLiteral("--last"))};
        if (id)
            return {QStringLiteral("--resume"), *id};
        // Without an id Claude Code shows its own list of conversations to choose from, whereas
        // Codex above takes the last one.
        return {QStringLiteral("--resume")};
    case AgentLaunchMode::Attach:
        return {};
    }
    return {};
}

QString AgentLaunchCommand::initialPrompt() const
{
    // The workflow text supplies the full stop: for a project "Foo" in /p/Foo the prompt begins
    // "Du arbeitest über Tessarin Studio im Projekt „Foo“ unter /p/Foo." and the instructions
    // follow on the next line.
    return QStringLiteral("Du arbeitest über Tessarin Studio im Projekt „") + m_configuration.project.name
        + QStringLiteral("“ unter ") + workingFolder()
        + workflowText(m_configuration.workflow, m_configuration.screenshotTemplatesFolder);
}

QString AgentLaunchCommand::workingFolder() const { return m_configuration.project.url; }

bool AgentLaunchCommand::isConversationID(const QString &id) { return uuidFromText(id).has_value(); }

QString AgentLaunchCommand::screenshotTemplatesFolder(const UserDefaults *defaults)
{
    QString folder = defaults ? defaults->string(screenshotTemplatesFolderKey) : QString();
    // The blank test comes before the expansion because the default itself begins with "~/".
    if (folder.trimmed().isEmpty())
        folder = defaultScreenshotTemplatesFolder;
    // Just "~" and "~/…" are expanded; "~name" is taken as an ordinary folder name. With the home
    // folder /home/a, "~/shots" loses its first character and becomes /home/a/shots.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    // absoluteFilePath() leaves an absolute path alone and puts the home folder before a relative
    // one: "shots" also gives /home/a/shots. cleanPath() drops a trailing "/", so the slash is
    // added after it; the test keeps the root folder from becoming "//".
    folder = QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(folder));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

std::optional<QString> AgentLaunchCommand::conversationID() const
{
    const std::optional<QString> &id = m_configuration.conversationID;
    return id && isConversationID(*id) ? id : std::nullopt;
}

} // namespace tsn
