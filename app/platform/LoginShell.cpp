#include "app/platform/LoginShell.h"

#include <QFileInfo>

namespace tsn {

namespace {

const QString fallbackShell = QStringLiteral("/bin/sh");
const QStringList loginAndInteractive{QStringLiteral("-l"), QStringLiteral("-i")};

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
    if (file.isAbsolute() && file.isFile() && file.isExecutable() && known.contains(file.fileName()))
        return {shell, loginAndInteractive};
    return {fallbackShell, {QStringLiteral("-l")}};
#endif
}

QStringList LoginShell::arguments(const QString &script, const QString &name, const QStringList &parameters) const
{
    QStringList result = options;
    result << QStringLiteral("-c") << script;
    if (!name.isEmpty() || !parameters.isEmpty())
        result << name << parameters;
    return result;
}

} // namespace tsn
