#pragma once
#include <QString>
#include <QStringList>

namespace tsn {

// The shell through which the application starts the user's command-line tools (the
// agents, their live-session listing, the agent translator), so that the tools are found
// where the user's own terminal finds them: the user's login shell, started as a login
// and interactive shell, which reads the start files where users put their PATH
// (~/.profile and through it ~/.bashrc, ~/.zprofile and ~/.zshrc …).
//
// macOS: zsh, as Terminal starts it. Linux: $SHELL when it is an executable file named
// bash, zsh, sh or dash, the shells known to take "-l -i -c SCRIPT NAME ARGS…" and to read
// the sh syntax of the scripts run through it; /bin/sh the same way where $SHELL is unset
// or empty; for any other shell (fish, csh …, or a path that is no executable file)
// /bin/sh as a login shell only, which reads ~/.profile, since that shell's own start
// files are not written for sh. Reads only the environment and the file system.
struct LoginShell {
    QString program;
    QStringList options; // before "-c"

    // The user's: from the environment's SHELL.
    static LoginShell user();
    // For a SHELL of `shell` (empty: unset).
    static LoginShell forShell(const QString &shell);

    // Runs `script` with `name` as $0 and `parameters` as $1 …: they reach the script as
    // they are and are never parsed by the shell. Without a name the shell names it.
    QStringList arguments(const QString &script, const QString &name = {}, const QStringList &parameters = {}) const;

    bool operator==(const LoginShell &) const = default;
};

} // namespace tsn
