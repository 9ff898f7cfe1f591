/*
 * Chooses a shell and builds the argument list that runs a script through it. user() hands the
 * environment's SHELL to forShell(), which settles the program and its options; arguments() then
 * puts the script behind "-c". With interactiveRestart set, the script instead travels as a
 * parameter of a short first script that replaces the shell with the second one.
 */
#include "app/platform/LoginShell.h"

#include "core/support/Text.h"

#include <QFileInfo>

namespace tsn {

namespace {

const QString fallbackShell = QStringLiteral("/bin/sh");
const QString login = QStringLiteral("-l");
const QStringList loginAndInteractive{login, QStringLiteral("-i")};

} // namespace

LoginShell LoginShell::user() { return forShell(qEnvironmentVariable("SHELL")); }

LoginShell LoginShell::forShell(const QString &shell)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(shell);
    return {QStringLiteral("/bin/zsh"), loginAndInteractive};
#else
    if (shell.isEmpty())
        return {fallbackShell, loginAndInteractive};
    const QFileInfo file(shell);
    static const QStringList known{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("sh"),
                                   QStringLiteral("dash")};
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable() || !known.contains(file.fileName()))
        return {fallbackShell, {login}};
    if (file.fileName() == QLatin1String("bash"))
        return {shell, {login}, {QStringLiteral("-i")}};
    return {shell, loginAndInteractive};
#endif
}

QStringList LoginShell::arguments(const QString &script, const QString &name, const QStringList &parameters) const
{
    QStringList result = options;
    if (interactiveRestart.isEmpty()) {
        result << QStringLiteral("-c") << script;
        // An empty name still goes in when there are parameters: the first word after the script
        // becomes $0, so without it the first parameter would be lost from $1.
        if (!name.isEmpty() || !parameters.isEmpty())
            result << name << parameters;
        return result;
    }
    // The login shell's script passes the real one on untouched as its $1, and its own $0
    // and the parameters after it; the shell it becomes runs it with them.
    QStringList restart{shellQuote(program)};
    for (const QString &option : interactiveRestart)
        restart << shellQuote(option);
    const QString trampoline = QStringLiteral("exec ") + restart.join(u' ') + QStringLiteral(" -c \"$1\" \"$0\" \"${@:2}\"");
    // With name n and parameters a and b, the first shell gets $0=n, $1=script, $2=a, $3=b and
    // runs exec bash -i -c script n a b.
    result << QStringLiteral("-c") << trampoline << (name.isEmpty() ? program : name) << script << parameters;
    return result;
}

} // namespace tsn
