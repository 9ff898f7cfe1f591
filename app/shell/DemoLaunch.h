#pragma once
#include <QString>
#include <memory>

namespace tsn {

class UserDefaults;

// How the application object keeps a demo launch ("--demo") apart from the user's own
// work: the model runs on user defaults in memory that start from the user's settings,
// with the onboarding taken as done. Nothing the demo changes reaches the user's defaults;
// the workspace, credentials and states of the demo are the model's own.
namespace DemoLaunch {

// The model's user defaults for a demo.
std::unique_ptr<UserDefaults> sandboxDefaults(const UserDefaults &user);

} // namespace DemoLaunch

} // namespace tsn
