/*
 * Supplies the recorder's two source texts, puts them on disk and describes where the library
 * built from them belongs. writeSources() prepares the folder and passes each text to
 * writeIfChanged(), while injection() only assembles paths and settings, without touching the
 * disk.
 */
#include "app/automation/RecorderDylib.h"

#include "app/automation/AutomationTemplates.h"
#include "app/platform/ApplicationSupport.h"
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "core/support/Folders.h"

#include <QDir>

namespace tsn::RecorderDylib {

QString directory()
{
    return ApplicationSupport::subfolder(QStringLiteral("RecorderDylib"));
}

QByteArray swiftSource()
{
    return automationTemplate(QStringLiteral("RecorderDylib/") + swiftSourceName);
}

QByteArray starterSource()
{
    return automationTemplate(QStringLiteral("RecorderDylib/") + starterSourceName);
}

void writeSources(const QString &folder)
{
    // createFolders() returns the failure as text; it becomes an exception here, before either
    // source is written.
    if (const std::optional<QString> failure = createFolders(folder))
        throw Error(*failure);
    writeIfChanged(swiftSource(), QDir(folder).filePath(swiftSourceName));
    writeIfChanged(starterSource(), QDir(folder).filePath(starterSourceName));
}

void writeIfChanged(const QByteArray &text, const QString &path)
{
    // Missing, unreadable or different: written.
    const std::optional<QByteArray> current = readFile(path, FileKind::Other);
    // An empty file still counts as read, so it is compared like any other content.
    if (current && *current == text)
        return;
    writeFileCreatingFolder(path, text);
}

RecorderInjection injection(quint16 port, const QString &folder)
{
    return {folder, QDir(folder).filePath(libraryName), port, target};
}

} // namespace tsn::RecorderDylib
