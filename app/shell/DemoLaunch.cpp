/*
 * Copies a fixed list of settings from the user's defaults, which are only read, into a new store
 * in memory that the caller owns.
 */
#include "app/shell/DemoLaunch.h"

#include "app/model/SettingsStore.h"
#include "core/UserDefaults.h"

namespace tsn::DemoLaunch {

std::unique_ptr<UserDefaults> sandboxDefaults(const UserDefaults &user)
{
    std::unique_ptr<UserDefaults> sandbox = UserDefaults::inMemory();
    const QString settingsKeys[] = {
        SettingsStore::connectionModeKey, SettingsStore::parallelWorkersKey, SettingsStore::confirmBeforeUploadKey,
        SettingsStore::versionPreferenceKey, SettingsStore::telemetryOptOutKey, SettingsStore::masterLanguageKey,
        SettingsStore::useAgentKey, SettingsStore::agentKey, SettingsStore::localURLKey, SettingsStore::localModelKey,
        SettingsStore::ascBaseURLKey, SettingsStore::updateConfigURLKey, SettingsStore::telemetryEndpointKey,
    };
    // A setting the user never stored stays absent in the copy too.
    for (const QString &key : settingsKeys) {
        if (user.contains(key))
            sandbox->setValue(key, user.value(key));
    }
    // This key is not in the list above, so the user's own value does not reach the demo.
    sandbox->setBoolean(SettingsStore::onboardingCompletedKey, true);
    return sandbox;
}

} // namespace tsn::DemoLaunch
