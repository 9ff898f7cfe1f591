/*
 * Holds the settings in plain fields that mirror keys in the user defaults. The constructor fills
 * the fields from the store; after that the getters answer from memory and never go back to it.
 * Every setter passes through assign(), which updates the field, writes the key and then signals a
 * change. Most values are stored as they are, but the version preference is stored as its raw
 * value and the telemetry switch inverted, so constructor and setter have to agree on the form for
 * each key.
 */
#include "app/model/SettingsStore.h"

#include "app/appstoreconnect/ASCTransport.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace tsn {

namespace {

// The store holds 64-bit integers, and a plain cast could turn a huge one into an unrelated
// number. Clamping keeps its direction: 5000000000 becomes 2147483647. Values below 1 pass
// through, since a lower limit is the getter's matter.
int storedInteger(const UserDefaults &defaults, const QString &key, int fallback)
{
    const std::optional<qint64> stored = defaults.optionalInteger(key);
    if (!stored)
        return fallback;
    return int(std::clamp<qint64>(*stored, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

// Fills the fields directly and not through assign(), so loading neither writes a key nor emits a
// signal. An enum text that fromRawValue() does not know falls back through value_or() just like a
// missing one. The opt-out key is negated on the way in: with nothing stored it reads false, so
// telemetry starts enabled.
SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent),
      m_defaults(defaults),
      m_projectsRoot(defaults.string(projectsRootKey, QDir::homePath() + QLatin1String("/workspace"))),
      m_preferredConnectionMode(
          fromRawValue<ConnectionMode>(defaults.string(connectionModeKey)).value_or(ConnectionMode::Browser)),
      m_parallelWorkers(storedInteger(defaults, parallelWorkersKey, 3)),
      m_confirmBeforeUpload(defaults.boolean(confirmBeforeUploadKey, true)),
      m_ascVersionPreference(fromRawValue<VersionSource>(defaults.string(versionPreferenceKey))
                                 .value_or(VersionSource::EditableThenLive)),
      m_preloadStatusOnLaunch(defaults.boolean(preloadStatusKey, true)),
      m_onboardingCompleted(defaults.boolean(onboardingCompletedKey, false)),
      m_telemetryEnabled(!defaults.boolean(telemetryOptOutKey, false)),
      m_translationMasterLanguage(defaults.string(masterLanguageKey, QStringLiteral("de-DE"))),
      m_translationUseAgent(defaults.boolean(useAgentKey, false)),
      m_translationAgent(defaults.string(agentKey, QStringLiteral("claude"))),
      m_translationLocalURL(defaults.string(localURLKey, QStringLiteral("http://127.0.0.1:8080/v1"))),
      m_translationLocalModel(defaults.string(localModelKey)),
      m_ascBaseURL(defaults.string(ascBaseURLKey, ASCTransport::defaultBaseUrl().toString())),
      m_updateConfigURL(defaults.string(updateConfigURLKey)),
      m_telemetryEndpoint(defaults.string(telemetryEndpointKey))
{
}

// The limit applies only on reading. After setParallelWorkers(0) the field and the key hold 0
// while this returns 1, so code inside the class should ask here and not read the field.
int SettingsStore::parallelWorkers() const
{
    // The settings screen stores what the user enters; fewer than one worker would
    // run nothing at all.
    return std::max(1, m_parallelWorkers);
}

// The stored form is a parameter of its own because it need not equal the field's value, as with
// the inverted switch. T is deduced from both field and value, so the two must have the same type.
template <typename T>
void SettingsStore::assign(T &field, const T &value, const QString &key, const QJsonValue &stored,
                           void (SettingsStore::*changed)())
{
    // Has to be taken before the assignment; afterwards the two would be equal and no change would
    // ever be signalled.
    const bool differs = !(field == value);
    field = value;
    // An unchanged value is written again too: the write is what makes it last.
    m_defaults.setValue(key, stored);
    // Emitted last, so an observer that reads the getter already gets the new value, and the write
    // has been handed to the defaults. A signal is an ordinary member function, which is why it
    // can be called through a pointer.
    if (differs)
        Q_EMIT(this->*changed)();
}

void SettingsStore::setProjectsRoot(const QString &value)
{
    assign(m_projectsRoot, value, projectsRootKey, value, &SettingsStore::projectsRootChanged);
}

// A number below 1 is stored as entered and raised only by parallelWorkers().
void SettingsStore::setParallelWorkers(int value)
{
    assign(m_parallelWorkers, value, parallelWorkersKey, value, &SettingsStore::parallelWorkersChanged);
}

void SettingsStore::setConfirmBeforeUpload(bool value)
{
    assign(m_confirmBeforeUpload, value, confirmBeforeUploadKey, value,
           &SettingsStore::confirmBeforeUploadChanged);
}

// rawValue() must give the text that fromRawValue() accepts in the constructor, or the choice
// would be lost at the next start.
void SettingsStore::setAscVersionPreference(VersionSource value)
{
    assign(m_ascVersionPreference, value, versionPreferenceKey, rawValue(value),
           &SettingsStore::ascVersionPreferenceChanged);
}

void SettingsStore::setPreloadStatusOnLaunch(bool value)
{
    assign(m_preloadStatusOnLaunch, value, preloadStatusKey, value,
           &SettingsStore::preloadStatusOnLaunchChanged);
}

void SettingsStore::setOnboardingCompleted(bool value)
{
    assign(m_onboardingCompleted, value, onboardingCompletedKey, value,
           &SettingsStore::onboardingCompletedChanged);
}

// The field and the comparison use "enabled", the key holds "opted out": switching telemetry off
// stores true. Dropping the negation here or in the constructor alone would flip the user's choice
// at each start.
void SettingsStore::setTelemetryEnabled(bool value)
{
    assign(m_telemetryEnabled, value, telemetryOptOutKey, !value,
           &SettingsStore::telemetryEnabledChanged);
}

void SettingsStore::setTranslationMasterLanguage(const QString &value)
{
    assign(m_translationMasterLanguage, value, masterLanguageKey, value,
           &SettingsStore::translationMasterLanguageChanged);
}

void SettingsStore::setTranslationUseAgent(bool value)
{
    assign(m_translationUseAgent, value, useAgentKey, value, &SettingsStore::translationUseAgentChanged);
}

void SettingsStore::setTranslationAgent(const QString &value)
{
    assign(m_translationAgent, value, agentKey, value, &SettingsStore::translationAgentChanged);
}

// Until something is stored, the constructor's fallback is a loopback address, which means a
// server on this same machine.
void SettingsStore::setTranslationLocalURL(const QString &value)
{
    assign(m_translationLocalURL, value, localURLKey, value, &SettingsStore::translationLocalURLChanged);
}

void SettingsStore::setTranslationLocalModel(const QString &value)
{
    assign(m_translationLocalModel, value, localModelKey, value,
           &SettingsStore::translationLocalModelChanged);
}

void SettingsStore::setAscBaseURL(const QString &value)
{
    assign(m_ascBaseURL, value, ascBaseURLKey, value, &SettingsStore::ascBaseURLChanged);
}

// The constructor passes no default of its own for this key, unlike for ascBaseURL, so no host is
// built in here.
void SettingsStore::setUpdateConfigURL(const QString &value)
{
    assign(m_updateConfigURL, value, updateConfigURLKey, value, &SettingsStore::updateConfigURLChanged);
}

// Independent of telemetryEnabled: changing the host leaves the user's opt-out as it is, and the
// other way round.
void SettingsStore::setTelemetryEndpoint(const QString &value)
{
    assign(m_telemetryEndpoint, value, telemetryEndpointKey, value,
           &SettingsStore::telemetryEndpointChanged);
}

} // namespace tsn
