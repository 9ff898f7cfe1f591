#pragma once
#include <functional>

class QWidget;

namespace tsn {
struct SettingsTheme;

// Runs `apply` with the settings theme in effect for `widget` now, and again whenever it
// may have changed: a theme installed, changed or removed above the widget, the widget
// moved to another parent, polished before its window is first laid out, or shown
// (after a move of one of its ancestors). Themed widgets set their fonts, colours and spacings
// in `apply`; it runs for as long as the widget lives. Call it at the end of the
// constructor, once everything `apply` touches exists. GUI thread only.
void followTheme(QWidget *widget, std::function<void(const SettingsTheme &)> apply);

// The same for every environment value (Env<T>): runs `apply` now and whenever any value
// in effect for `widget` may have changed; `apply` reads the values it needs itself.
void followEnvironment(QWidget *widget, std::function<void()> apply);

} // namespace tsn
