#pragma once
#include <QString>
#include <QStringList>

namespace tsn {

// The shell through which the application starts the user's command-line tools (the
// agents, their live-session listing, the agent translator), so that the tools are found
// where the user's own terminal finds them: on the PATH that the user's start files set
// up, the files of a login shell and those of an interactive one.
//
// macOS: zsh as a login and interactive shell ("-l -i"), as Terminal starts it; it reads
// ~/.zprofile and ~/.zshrc. Linux: $SHELL when it is an executable file named bash, zsh,
// sh or dash, the shells known to take "-c SCRIPT NAME ARGS…" and to read the sh syntax of
// the scripts run through it; /bin/sh the same way where $SHELL is unset or empty; for
// any other shell (fish, csh …, or a path that is no executable file) /bin/sh as a login
// shell only, which reads ~/.profile, since that shell's own start files are not written
// for sh.
//
// zsh, sh and dash run as a login and interactive shell at once. bash cannot: as a login
// shell it reads ~/.bash_profile (else ~/.profile) and never ~/.bashrc, which only an
// interactive shell that is not a login shell reads. So bash starts as a login shell,
// and once its login files have set up the session it replaces itself with an
// interactive bash, which reads ~/.bashrc: the desktop session's start followed by the
// terminal's shell. A PATH line in any of ~/.bashrc, ~/.bash_profile or ~/.profile thus
// counts, as long as bash's own rules read that file (a ~/.bash_profile hides
// ~/.profile). The process id stays the same throughout. Reads only the environment and
// the file system.
struct LoginShell {
    QString program;
    QStringList options; // before "-c"
    // Not empty for bash: the options of the shell that the login shell replaces itself
    // with after its login files ("-i").
    QStringList interactiveRestart = {};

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
