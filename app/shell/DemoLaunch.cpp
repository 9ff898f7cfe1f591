#include "app/shell/DemoLaunch.h"

#include "app/shell/SettingsStore.h"
#include "core/UserDefaults.h"

namespace tsn::DemoLaunch {

std::unique_ptr<UserDefaults> sandboxDefaults(const UserDefaults &user, const QString &workspace)
{
    std::unique_ptr<UserDefaults> sandbox = UserDefaults::inMemory();
    const QString settingsKeys[] = {
        SettingsStore::connectionModeKey, SettingsStore::parallelWorkersKey, SettingsStore::confirmBeforeUploadKey,
        SettingsStore::versionPreferenceKey, SettingsStore::telemetryOptOutKey, SettingsStore::masterLanguageKey,
        SettingsStore::useAgentKey, SettingsStore::agentKey, SettingsStore::localURLKey, SettingsStore::localModelKey,
        SettingsStore::ascBaseURLKey, SettingsStore::updateConfigURLKey, SettingsStore::telemetryEndpointKey,
    };
    for (const QString &key : settingsKeys) {
        if (user.contains(key))
            sandbox->setValue(key, user.value(key));
    }
    sandbox->setString(SettingsStore::projectsRootKey, workspace);
    sandbox->setBoolean(SettingsStore::onboardingCompletedKey, true);
    // The demo credentials open no account: asking for states would only fail.
    sandbox->setBoolean(SettingsStore::preloadStatusKey, false);
    return sandbox;
}

} // namespace tsn::DemoLaunch
