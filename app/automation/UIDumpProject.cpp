/*
 * Builds a list of relative paths and contents, three fixed templates plus one UI test, and writes
 * it in that order below a root folder. The two public functions differ only in the test they
 * append.
 */
#include "app/automation/UIDumpProject.h"

#include "app/automation/AutomationTemplates.h"
#include "core/support/Folders.h"

#include <utility>

namespace tsn::UIDumpProject {

namespace {

void write(const QString &root, const QList<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[path, text] : files)
        writeFileCreatingFolder(root + QLatin1Char('/') + path, text);
}

QList<std::pair<QString, QByteArray>> fixedFiles()
{
    QList<std::pair<QString, QByteArray>> files;
    // The template name is the project path behind "UIDump/", so "App/App.swift" is read from
    // "UIDump/App/App.swift".
    for (const QString &path : {projectFile, schemeFile, hostAppFile})
        files.append({path, automationTemplate(QStringLiteral("UIDump/") + path)});
    return files;
}

} // namespace

void writeScreenshotRunner(const QString &testSource, const QString &root)
{
    write(root, fixedFiles() << std::pair{screenshotTestFile, testSource.toUtf8()});
}

void writeDriver(const QString &root)
{
    write(root, fixedFiles() << std::pair{driverTestFile, automationTemplate(QStringLiteral("UIDump/") + driverTestFile)});
}

} // namespace tsn::UIDumpProject
