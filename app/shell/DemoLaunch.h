#pragma once
#include <QString>
#include <memory>

namespace tsn {

class UserDefaults;

// How the application object keeps a demo launch ("--demo") apart from the user's own
// work: the model runs on user defaults in memory that start from the user's settings,
// with the demo workspace as its projects folder, the onboarding taken as done and no
// App Store states loaded at launch. Nothing the demo changes reaches the user's defaults.
namespace DemoLaunch {

// The model's user defaults for a demo on the workspace at `workspace`.
std::unique_ptr<UserDefaults> sandboxDefaults(const UserDefaults &user, const QString &workspace);

} // namespace DemoLaunch

} // namespace tsn
