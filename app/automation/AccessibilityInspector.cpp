/*
 * Finds the Accessibility Inspector inside the selected Xcode and has the desktop open it. The
 * blocking lookup runs on a worker, and its optional path is handed to a continuation on the
 * application's thread, which opens the path or falls back to the name.
 */
#include "app/automation/AccessibilityInspector.h"

#include "app/platform/Desktop.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/BlockingProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace tsn {

std::optional<QString> accessibilityInspectorPath(const ToolLocator &tools)
{
    const std::optional<QString> xcodeSelect = tools.findXcodeTool(QStringLiteral("xcode-select"));
    if (!xcodeSelect)
        return std::nullopt;
    // It only prints a setting. Past the deadline the inspector is opened by its name.
    BlockingProcess::Spec spec(std::chrono::seconds(10));
    spec.program = *xcodeSelect;
    spec.arguments = {QStringLiteral("-p")};
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    // Only what it printed counts, as with the tool's own callers: not its exit status.
    if (result.end != BlockingProcess::End::Exited)
        return std::nullopt;
    const QString developerFolder = QString::fromUtf8(result.standardOutput).trimmed();
    if (developerFolder.isEmpty())
        return std::nullopt;
    // "/Applications/Xcode.app/Contents/Developer" becomes "/Applications/Xcode.app/Contents" and
    // then ".../Contents/Applications/Accessibility Inspector.app".
    const QString candidate = QDir::cleanPath(developerFolder + QStringLiteral("/..")) + QStringLiteral("/Applications/")
                              + accessibilityInspectorName + QStringLiteral(".app");
    if (!QFileInfo::exists(candidate))
        return std::nullopt;
    return candidate;
}

QFuture<void> openAccessibilityInspector(Desktop &desktop)
{
    // The worker makes its own ToolLocator, so nothing is shared between the threads. `desktop` is
    // captured by reference and touched only in the continuation, which the application object as
    // context brings to its thread.
    return QtConcurrent::run([] { return accessibilityInspectorPath(ToolLocator()); })
        .then(QCoreApplication::instance(), [&desktop](const std::optional<QString> &path) {
            if (path)
                desktop.openApplication(*path);
            else
                desktop.openApplicationNamed(accessibilityInspectorName);
        });
}

} // namespace tsn
