/*
 * Finds the scripts of a project folder and builds the command that runs one. Both steps use the
 * same extension table and the same executable check: list() admits a file that passes either
 * test, and commandLine() then decides whether it needs an interpreter. Nothing is cached between
 * them, so a file's permissions are read again when the command is built.
 */
#include "app/runs/ProjectScripts.h"

#include "core/support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tsn::ProjectScripts {

namespace {

// The kind of a file's extension; nothing when it has none of `kinds`.
const ScriptKind *kindOf(const QFileInfo &file)
{
    const QString suffix = file.suffix().toLower();
    const auto found = std::find_if(kinds.begin(), kinds.end(), [&suffix](const ScriptKind &kind) {
        // The length is passed along because a string_view need not end in a null character.
        return suffix == QLatin1String(kind.extension.data(), qsizetype(kind.extension.size()));
    });
    return found == kinds.end() ? nullptr : &*found;
}

} // namespace

QStringList list(const QString &projectFolder)
{
    const QDir folder(QDir(projectFolder).filePath(QStringLiteral("scripts")));
    // Without QDir::Hidden, dot files are skipped; NoSymLinks leaves links out, whatever
    // they point to.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    QList<QFileInfo> scripts;
    for (const QFileInfo &entry : entries) {
        if (!entry.exists() || !entry.isFile())
            continue;
        if (entry.isExecutable() || kindOf(entry))
            scripts.append(entry);
    }
    std::stable_sort(scripts.begin(), scripts.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return naturalLess(a.fileName(), b.fileName());
    });
    QStringList paths;
    for (const QFileInfo &script : std::as_const(scripts))
        paths.append(script.absoluteFilePath());
    return paths;
}

QString commandLine(const QString &script)
{
    const QString self = QStringLiteral("\"$1\"");
    const QFileInfo file(script);
    const ScriptKind *kind = kindOf(file);
    // The executable bit wins over the extension: an executable deploy.rb runs itself, while one
    // without the bit becomes ruby followed by "$1".
    if (!kind || file.isExecutable())
        return self;
    const QString interpreter = QString::fromLatin1(kind->interpreter.data(), qsizetype(kind->interpreter.size()));
    return shellQuote(interpreter) + QLatin1Char(' ') + self;
}

} // namespace tsn::ProjectScripts
