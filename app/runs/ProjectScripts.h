#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace tsn {

// The project's own scripts: the files in its folder "scripts" that the automation pane
// offers to run, and the shell command line that runs one of them.
namespace ProjectScripts {

// An extension (compared in lower case) that makes a file a script even when it is not
// executable, and the program such a file runs through then.
struct ScriptKind {
    std::string_view extension;
    std::string_view interpreter;
};

inline constexpr std::array<ScriptKind, 6> kinds{{
    {"sh", "sh"},
    {"zsh", "zsh"},
    {"bash", "bash"},
    {"command", "sh"}, // a shell script that the Finder opens in a terminal
    {"rb", "ruby"},
    {"py", "python3"},
}};

// The scripts in "<projectFolder>/scripts", as absolute paths: regular files that are
// executable or have the extension of one of `kinds`; hidden files, folders and symbolic links are
// left out. Sorted by file name in the file browser's order (stable). Empty when the
// folder cannot be listed. Reads the disk at every call.
QStringList list(const QString &projectFolder);

// The shell command line that runs `script` when its path is passed to the shell as
// "$1" (LaneRunModel::shell's arguments): the path itself is never written into the
// command. An executable file runs itself; a file that is not executable runs through
// the interpreter of its extension (`kinds`), found on the search path of the login
// shell. The interpreter's name is quoted for the shell as well.
QString commandLine(const QString &script);

} // namespace ProjectScripts

} // namespace tsn
