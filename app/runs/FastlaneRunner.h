#pragma once
#include "app/runs/ChildProcess.h"

#include <memory>

namespace tsn {

// The two kinds of child a run starts: a fastlane lane and a shell command line.
namespace FastlaneRunner {

// A started child; see ChildProcess for its events.
std::unique_ptr<ChildProcess> stream(ChildProcess::Spec spec);

// "/bin/sh -lc COMMAND" in `folder` (a login shell, so that the user's profile sets up
// PATH and the like before the command runs). `arguments` reach the command as "$1" …
// ("$0" is "sh"), so that values such as paths never have to be written into it.
ChildProcess::Spec shellSpec(const QString &commandLine, const QString &folder, const QStringList &arguments = {});
std::unique_ptr<ChildProcess> runShell(const QString &commandLine, const QString &folder);

// "/usr/bin/env fastlane ARGUMENTS" in `folder` with `environment` added.
ChildProcess::Spec fastlaneSpec(const QStringList &arguments, const QString &folder,
                                const QMap<QString, QString> &environment);

} // namespace FastlaneRunner

} // namespace tsn
