#pragma once
#include "core/ProjectChoices.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace tsn {

class UserDefaults;

// The application's settings over the user defaults. Every key is read once, when the
// store is made: a missing value, or one of the wrong kind, reads as its default. Every
// assignment is written at once, also when the value did not change; observers hear
// only of changes. A key written later by someone else is seen at the next start.
// GUI thread only; `defaults` must outlive the store.
class SettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString projectsRoot READ projectsRoot WRITE setProjectsRoot NOTIFY projectsRootChanged)
    Q_PROPERTY(tsn::ConnectionMode preferredConnectionMode READ preferredConnectionMode CONSTANT)
    Q_PROPERTY(int parallelWorkers READ parallelWorkers WRITE setParallelWorkers NOTIFY parallelWorkersChanged)
    Q_PROPERTY(bool confirmBeforeUpload READ confirmBeforeUpload WRITE setConfirmBeforeUpload NOTIFY confirmBeforeUploadChanged)
    Q_PROPERTY(tsn::VersionSource ascVersionPreference READ ascVersionPreference WRITE setAscVersionPreference NOTIFY ascVersionPreferenceChanged)
    Q_PROPERTY(bool preloadStatusOnLaunch READ preloadStatusOnLaunch WRITE setPreloadStatusOnLaunch NOTIFY preloadStatusOnLaunchChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted NOTIFY onboardingCompletedChanged)
    Q_PROPERTY(bool telemetryEnabled READ telemetryEnabled WRITE setTelemetryEnabled NOTIFY telemetryEnabledChanged)
    Q_PROPERTY(QString translationMasterLanguage READ translationMasterLanguage WRITE setTranslationMasterLanguage NOTIFY translationMasterLanguageChanged)
    Q_PROPERTY(bool translationUseAgent READ translationUseAgent WRITE setTranslationUseAgent NOTIFY translationUseAgentChanged)
    Q_PROPERTY(QString translationAgent READ translationAgent WRITE setTranslationAgent NOTIFY translationAgentChanged)
    Q_PROPERTY(QString translationLocalURL READ translationLocalURL WRITE setTranslationLocalURL NOTIFY translationLocalURLChanged)
    Q_PROPERTY(QString translationLocalModel READ translationLocalModel WRITE setTranslationLocalModel NOTIFY translationLocalModelChanged)
    Q_PROPERTY(QString ascBaseURL READ ascBaseURL WRITE setAscBaseURL NOTIFY ascBaseURLChanged)
    Q_PROPERTY(QString updateConfigURL READ updateConfigURL WRITE setUpdateConfigURL NOTIFY updateConfigURLChanged)
    Q_PROPERTY(QString telemetryEndpoint READ telemetryEndpoint WRITE setTelemetryEndpoint NOTIFY telemetryEndpointChanged)

public:
    static inline const QString projectsRootKey = QStringLiteral("projects.root");
    static inline const QString connectionModeKey = QStringLiteral("asc.connectionMode");
    static inline const QString parallelWorkersKey = QStringLiteral("screenshots.parallelWorkers");
    static inline const QString confirmBeforeUploadKey = QStringLiteral("upload.confirmBeforeUpload");
    static inline const QString versionPreferenceKey = QStringLiteral("asc.versionPreference");
    static inline const QString preloadStatusKey = QStringLiteral("asc.preloadStatusOnLaunch");
    static inline const QString onboardingCompletedKey = QStringLiteral("app.onboardingCompleted");
    // Stored inverted: true means the user switched usage statistics off.
    static inline const QString telemetryOptOutKey = QStringLiteral("telemetry_opt_out");
    static inline const QString masterLanguageKey = QStringLiteral("translation.masterLanguage");
    static inline const QString useAgentKey = QStringLiteral("translation.useAgent");
    static inline const QString agentKey = QStringLiteral("translation.agent");
    static inline const QString localURLKey = QStringLiteral("translation.localURL");
    static inline const QString localModelKey = QStringLiteral("translation.localModel");
    // Hosts of the outside services; an empty update or telemetry host switches that
    // service off.
    static inline const QString ascBaseURLKey = QStringLiteral("asc.baseURL");
    static inline const QString updateConfigURLKey = QStringLiteral("update.configURL");
    static inline const QString telemetryEndpointKey = QStringLiteral("telemetry.endpoint");

    // Reads every key; writes nothing.
    explicit SettingsStore(UserDefaults &defaults, QObject *parent = nullptr);

    UserDefaults &defaults() const { return m_defaults; }

    // The folder the project scan walks; a stored "~" is kept as it is.
    QString projectsRoot() const { return m_projectsRoot; }
    // Only read: nothing in the application writes it.
    ConnectionMode preferredConnectionMode() const { return m_preferredConnectionMode; }
    // The number of parallel simulator workers; a stored value below 1 reads as 1.
    int parallelWorkers() const;
    bool confirmBeforeUpload() const { return m_confirmBeforeUpload; }
    VersionSource ascVersionPreference() const { return m_ascVersionPreference; }
    bool preloadStatusOnLaunch() const { return m_preloadStatusOnLaunch; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool telemetryEnabled() const { return m_telemetryEnabled; }
    QString translationMasterLanguage() const { return m_translationMasterLanguage; }
    bool translationUseAgent() const { return m_translationUseAgent; }
    QString translationAgent() const { return m_translationAgent; }
    QString translationLocalURL() const { return m_translationLocalURL; }
    QString translationLocalModel() const { return m_translationLocalModel; }
    QString ascBaseURL() const { return m_ascBaseURL; }
    QString updateConfigURL() const { return m_updateConfigURL; }
    QString telemetryEndpoint() const { return m_telemetryEndpoint; }

    // Each stores the value as given (no range or format check) and writes it.
    void setProjectsRoot(const QString &value);
    void setParallelWorkers(int value);
    void setConfirmBeforeUpload(bool value);
    void setAscVersionPreference(VersionSource value);
    void setPreloadStatusOnLaunch(bool value);
    void setOnboardingCompleted(bool value);
    void setTelemetryEnabled(bool value);
    void setTranslationMasterLanguage(const QString &value);
    void setTranslationUseAgent(bool value);
    void setTranslationAgent(const QString &value);
    void setTranslationLocalURL(const QString &value);
    void setTranslationLocalModel(const QString &value);
    void setAscBaseURL(const QString &value);
    void setUpdateConfigURL(const QString &value);
    void setTelemetryEndpoint(const QString &value);

Q_SIGNALS:
    void projectsRootChanged();
    void parallelWorkersChanged();
    void confirmBeforeUploadChanged();
    void ascVersionPreferenceChanged();
    void preloadStatusOnLaunchChanged();
    void onboardingCompletedChanged();
    void telemetryEnabledChanged();
    void translationMasterLanguageChanged();
    void translationUseAgentChanged();
    void translationAgentChanged();
    void translationLocalURLChanged();
    void translationLocalModelChanged();
    void ascBaseURLChanged();
    void updateConfigURLChanged();
    void telemetryEndpointChanged();

private:
    template <typename T>
    void assign(T &field, const T &value, const QString &key, const QJsonValue &stored,
                void (SettingsStore::*changed)());

    UserDefaults &m_defaults;
    QString m_projectsRoot;
    ConnectionMode m_preferredConnectionMode;
    int m_parallelWorkers;
    bool m_confirmBeforeUpload;
    VersionSource m_ascVersionPreference;
    bool m_preloadStatusOnLaunch;
    bool m_onboardingCompleted;
    bool m_telemetryEnabled;
    QString m_translationMasterLanguage;
    bool m_translationUseAgent;
    QString m_translationAgent;
    QString m_translationLocalURL;
    QString m_translationLocalModel;
    QString m_ascBaseURL;
    QString m_updateConfigURL;
    QString m_telemetryEndpoint;
};

} // namespace tsn
