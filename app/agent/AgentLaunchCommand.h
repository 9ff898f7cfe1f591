#pragma once
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/platform/LoginShell.h"

#include <QString>
#include <QStringList>

namespace tsn {

class UserDefaults;

// The child process that runs an agent: the user's shell (LoginShell: zsh on macOS, $SHELL
// on Linux), started so that it reads the user's login and interactive start files, runs a
// guard script that checks that the agent's tool is installed (for a resumed Codex session also starts the local Codex
// server) and then replaces itself with the tool.
// The tool's arguments, the German first prompt included, reach it through "$@" as the
// script's positional parameters, so the shell never parses them. Computed from the
// configuration alone, without side effects.
class AgentLaunchCommand {
public:
    // The user-defaults key of the screenshot templates folder, and its default.
    static inline const QString screenshotTemplatesFolderKey = QStringLiteral("agents.screenshotTemplatesFolder");
    static inline const QString defaultScreenshotTemplatesFolder = QStringLiteral("~/.tessarin/screenshot-templates/");

    explicit AgentLaunchCommand(AgentLaunchConfiguration configuration, LoginShell shell = LoginShell::user());

    // The shell's program, and its arguments: LoginShell::arguments() of guardScript(),
    // named "tessarin-agent", with cliArguments() as its parameters.
    QString program() const { return m_shell.program; }
    QStringList shellArguments() const;
    QString guardScript() const;
    QStringList cliArguments() const;
    // The permission part of cliArguments().
    QStringList approvalArguments() const;
    // The conversation part of cliArguments().
    QStringList modeArguments() const;
    // The first message of a new conversation.
    QString initialPrompt() const;
    // The project's folder: the shell's working folder.
    QString workingFolder() const;

    // True for a conversation id of the form 8-4-4-4-12 hexadecimal digits. Any other id
    // never reaches an agent: it could pass itself off as an option ("--permission-mode").
    static bool isConversationID(const QString &id);
    // The templates folder from `defaults` (nothing: the default), "~" expanded, made
    // absolute against the home folder, with a trailing "/".
    static QString screenshotTemplatesFolder(const UserDefaults *defaults);

private:
    // The configuration's conversation id when it has the valid form.
    std::optional<QString> conversationID() const;

    AgentLaunchConfiguration m_configuration;
    LoginShell m_shell;
};

} // namespace tsn
