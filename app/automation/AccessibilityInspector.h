#pragma once
#include <QFuture>
#include <QString>
#include <optional>

namespace tsn {

class Desktop;
class ToolLocator;

// The name under which the system knows Apple's Accessibility Inspector.
inline const QString accessibilityInspectorName = QStringLiteral("Accessibility Inspector");

// The Accessibility Inspector of the selected Xcode: the parent of the developer folder
// that "xcode-select -p" prints, followed by "/Applications/Accessibility Inspector.app",
// when that exists. Nothing when xcode-select is not found (as on Linux), cannot be run,
// fails or prints nothing. Blocks until xcode-select ends (a few seconds at most): a
// worker's call, not the GUI thread's.
std::optional<QString> accessibilityInspectorPath(const ToolLocator &tools);

// Looks the inspector up on a worker, then on the GUI thread asks `desktop` to open it,
// or the application of that name when the lookup found none; on Linux the desktop starts
// no application. The future ends once the desktop was asked. GUI thread; `desktop` must
// outlive the lookup.
QFuture<void> openAccessibilityInspector(Desktop &desktop);

} // namespace tsn
