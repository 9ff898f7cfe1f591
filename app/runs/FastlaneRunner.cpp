/*
 * Builds the launch settings for a shell command or a fastlane call and starts children from them.
 * The two spec functions only fill in a ChildProcess::Spec and run nothing; stream() turns a spec
 * into a started child that the caller owns.
 */
#include "app/runs/FastlaneRunner.h"

namespace tsn::FastlaneRunner {

std::unique_ptr<ChildProcess> stream(ChildProcess::Spec spec)
{
    auto child = std::make_unique<ChildProcess>(std::move(spec));
    child->start();
    return child;
}

ChildProcess::Spec shellSpec(const QString &commandLine, const QString &folder, const QStringList &arguments)
{
    QStringList shellArguments{QStringLiteral("-lc"), commandLine};
    // The shell takes the first word after the command as "$0"; without "sh" in front, the first
    // argument would land there and "$1" would be the second.
    if (!arguments.isEmpty())
        shellArguments += QStringList{QStringLiteral("sh")} + arguments;
    return {QStringLiteral("/bin/sh"),
            shellArguments,
            folder,
            {},
            QStringLiteral("Konnte den Befehl nicht starten")};
}

std::unique_ptr<ChildProcess> runShell(const QString &commandLine, const QString &folder)
{
    return stream(shellSpec(commandLine, folder));
}

ChildProcess::Spec fastlaneSpec(const QStringList &arguments, const QString &folder,
                                const QMap<QString, QString> &environment)
{
    return {QStringLiteral("/usr/bin/env"), QStringList{QStringLiteral("fastlane")} + arguments, folder,
            environment, QStringLiteral("Konnte fastlane nicht starten")};
}

} // namespace tsn::FastlaneRunner
