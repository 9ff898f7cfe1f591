/*
 * Copies templates from the application's Qt resources into a folder: install goes through
 * fileNames, gets each file's bytes from content and writes those that differ from the disk.
 * Problems come back as one message, not as exceptions.
 */
#include "app/agent/ScreenshotTemplates.h"

#include "core/support/Files.h"

#include <QDir>
#include <QFile>

namespace tsn {

QStringList ScreenshotTemplates::fileNames()
{
    return {QStringLiteral("README.md"), QStringLiteral("TSNScreenshotDriver.swift"),
            QStringLiteral("TSNScreenshotSeed.swift"), QStringLiteral("tessarin-screenshots.json")};
}

QByteArray ScreenshotTemplates::content(const QString &fileName)
{
    QFile file(QStringLiteral(":/agent/screenshot-templates/") + fileName);
    // A name without a resource gives empty bytes, the same result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QString> ScreenshotTemplates::install(const QString &folder)
{
    const QString where = QDir::cleanPath(folder);
    QString error;
    if (!createFolder(where, &error))
        return QStringLiteral("Der Vorlagenordner %1 konnte nicht angelegt werden: %2")
            .arg(QDir::toNativeSeparators(where), error);
    QStringList failures;
    for (const QString &name : fileNames()) {
        const QString path = where + QLatin1Char('/') + name;
        const QByteArray bytes = content(name);
        if (readFile(path, FileKind::Other) == bytes)
            continue; // current: no write, the file keeps its time
        // A failed write is noted and the loop goes on, so one blocked file doesn't hold back the
        // rest; the message lists each as "README.md (reason)".
        if (!writeFileAtomically(path, bytes, &error, WriteOptions::inside(where)))
            failures.append(name + QStringLiteral(" (") + error + QLatin1Char(')'));
    }
    if (failures.isEmpty())
        return std::nullopt;
    return QStringLiteral("Vorlagen in %1 nicht aktualisiert: %2")
        .arg(QDir::toNativeSeparators(where), failures.join(QStringLiteral(", ")));
}

} // namespace tsn
