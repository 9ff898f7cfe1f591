/*
 * Looks up a bare program name in a list of folders, in order, then among fixed fallback paths,
 * and takes the first executable file. The Xcode lookups use the same search with one fallback,
 * and requireXcodeTool() turns a miss into an exception.
 */
#include "app/platform/ToolLocator.h"

#include "core/support/Error.h"

#include <QDir>
#include <QFileInfo>

namespace tsn {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

ToolLocator::ToolLocator(QStringList searchPath) : m_searchPath(std::move(searchPath)) {}

std::optional<QString> ToolLocator::find(const QString &name, const QStringList &fallbackPaths) const
{
    // A slash could lead out of the folder searched, as in "../tool".
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString &folder : m_searchPath) {
        // QDir reads an empty name as the current folder, which must not be searched by accident.
        if (folder.isEmpty())
            continue;
        const QString candidate = QDir(folder).filePath(name);
        if (isExecutableFile(candidate))
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    for (const QString &path : fallbackPaths) {
        // Fallbacks are returned exactly as given, without the cleaning done above.
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> ToolLocator::findXcodeTool(const QString &name) const
{
    return find(name, {QStringLiteral("/usr/bin/") + name});
}

QString ToolLocator::requireXcodeTool(const QString &name) const
{
    if (std::optional<QString> path = findXcodeTool(name))
        return *path;
    throw Error(missingXcodeToolMessage(name));
}

QString ToolLocator::missingXcodeToolMessage(const QString &name)
{
    return name + QStringLiteral(" wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS).");
}

QStringList ToolLocator::environmentSearchPath()
{
    return qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace tsn
