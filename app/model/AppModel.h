#pragma once
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/model/AppStatusLoader.h"
#include "app/model/SettingsStore.h"
#include "app/model/StoreMessages.h"
#include "app/model/StoreOperations.h"
#include "app/platform/NotificationCenter.h"
#include "core/HiddenProjectsStore.h"
#include "core/ProjectCache.h"
#include "core/ProjectChoices.h"
#include "core/XcodeProject.h"
#include "core/XcodeProjectScanner.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace tsn {

class AgentTerminalSessionStore;
class MarketingRunModel;
class MemorySecretStore;
class SecretStore;
class UserDefaults;

// The application's central model: the projects found under the projects folder, the
// selection in the sidebar and the main area shown, the App Store state of every project,
// the onboarding flag, and the long-lived services the screens use (settings,
// credentials, hidden projects, scanner, agent sessions, marketing runs, project cache).
// Made once at start; shows the cached projects and statuses at once and scans nothing
// until refresh() is called. Fields notify only when their value changes.
//
// In demo mode the model works on the generated demo workspace instead: demo credentials
// held in memory only (the secret store is neither read nor written), the demo statuses,
// no onboarding, nothing read from or written to the project cache, no status loads and
// no store operations.
// GUI thread only; `defaults` and `secrets` must outlive the model.
class AppModel : public QObject {
    Q_OBJECT
public:
    enum class Section { Projects, Connection, Settings };
    Q_ENUM(Section)
    enum class Mode { Normal, Demo };

private:
    Q_PROPERTY(tsn::AppModel::Section section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QList<tsn::XcodeProject> projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(std::optional<QString> selectedProjectID READ selectedProjectID WRITE setSelectedProjectID NOTIFY selectedProjectIDChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(QMap<QString, tsn::ASCAppStatus> statuses READ statuses NOTIFY statusesChanged)
    Q_PROPERTY(QMap<QString, QString> statusErrors READ statusErrors NOTIFY statusErrorsChanged)
    Q_PROPERTY(QSet<QString> loadingStatus READ loadingStatus NOTIFY loadingStatusChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(std::optional<tsn::SidebarItem> sidebarSelection READ sidebarSelection WRITE setSidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(std::optional<QString> defaultsWriteError READ defaultsWriteError NOTIFY defaultsWriteErrorChanged)
    Q_PROPERTY(QStringList setAsideNotices READ setAsideNotices NOTIFY setAsideNoticesChanged)

public:
    // Builds the services over `defaults` and `secrets`; the App Store Connect host is
    // the setting "asc.baseURL". Demo mode when the process was started with "--demo".
    AppModel(UserDefaults &defaults, SecretStore &secrets, QObject *parent = nullptr);
    // The same in the given mode. A demo model starts generating the demo workspace
    // (when it has none yet) off the GUI thread; its first scan waits for it.
    AppModel(UserDefaults &defaults, SecretStore &secrets, Mode mode, QObject *parent = nullptr);
    ~AppModel() override;

    // ---- Services, made once and never replaced ----
    SettingsStore &settings() { return m_settings; }
    ASCCredentialsStore &asc() { return m_asc; }
    HiddenProjectsStore &hidden() { return m_hidden; }
    AgentTerminalSessionStore &agentSessions() { return *m_agentSessions; }
    MarketingRunModel &marketingRun() { return *m_marketingRun; }
    // The in-process notifications of the application.
    NotificationCenter &notifications() { return m_notifications; }
    const ProjectCache &cache() const { return m_cache; }
    // The outcome texts of the store operations.
    StoreMessages &messages() { return m_messages; }

    // ---- Observed fields ----
    Section section() const { return m_section; }
    void setSection(Section section);
    const QList<XcodeProject> &projects() const { return m_projects; }
    std::optional<QString> selectedProjectID() const { return m_selectedProjectID; }
    void setSelectedProjectID(const std::optional<QString> &id);
    bool isScanning() const { return m_refreshPending; }
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool show);
    std::optional<SidebarItem> sidebarSelection() const { return m_sidebarSelection; }
    // Stores the value, then applies it to the section and the selected project, also
    // when it did not change.
    void setSidebarSelection(const std::optional<SidebarItem> &item);
    // The error of a write of the settings or caches that failed, to be shown once;
    // nothing when there is none to show. A run of failures gives one error.
    std::optional<QString> defaultsWriteError() const { return m_defaultsWriteError; }
    // The error was shown.
    void dismissDefaultsWriteError();
    // What the user is to be told about files of the application itself that could not
    // be read and were set aside (setAsideNotice() of core/support/Files.h), oldest first,
    // until they close the notice.
    const QStringList &setAsideNotices() const { return m_setAsideNotices; }
    void addSetAsideNotice(const QString &notice);
    void dismissSetAsideNotices();

    const QMap<QString, ASCAppStatus> &statuses() const { return m_status.statuses(); }
    const QMap<QString, QString> &statusErrors() const { return m_status.statusErrors(); }
    const QSet<QString> &loadingStatus() const { return m_status.loadingStatus(); }

    // Fixed for the life of the model.
    bool isDemo() const { return m_isDemo; }
    // The demo workspace in demo mode; empty otherwise.
    QString demoRoot() const { return m_demoRoot; }

    // ---- Projects and selection ----

    // `projects` without the hidden ones, unless hidden ones are shown; in list order.
    QList<XcodeProject> visibleProjects() const;
    // The project of selectedProjectID (hidden ones count); nothing when it is not listed.
    std::optional<XcodeProject> selectedProject() const;

    // Scans the projects folder off the GUI thread and shows what it finds; writes the
    // project cache, selects the first project when nothing is selected, and loads the
    // statuses when "asc.preloadStatusOnLaunch" is on. Refreshes may overlap: a scan
    // that a newer scan or rescan has overtaken is dropped, and its selection and status
    // load follow the newer list. The future finishes when the refresh has ended.
    QFuture<void> refresh();
    // Scans and stores the projects; leaves the scanning flag, the selection and the
    // statuses alone (called after automation runs).
    QFuture<void> rescanQuietly();
    // Records the onboarding as completed, hides it and starts the first refresh.
    void completeOnboarding();
    // Hides the project; when it was selected and hidden projects are not shown, the
    // first visible project (or nothing) becomes the selection.
    void hide(const QString &projectID);

    // ---- The platform each project is shown for ----

    // The user-defaults key of the platform chosen for the project.
    static QString platformChoiceKey(const QString &projectID)
    {
        return QStringLiteral("project.platform.") + projectID;
    }
    // The platform chosen for the project, when one was chosen and the project has it.
    std::optional<AppPlatform> chosenPlatform(const XcodeProject &project) const;
    // Stores `platform` as the project's choice and says so (platformChoiceChanged).
    void choosePlatform(const QString &projectID, AppPlatform platform);
    // The platform whose App Store status the sidebar and the project screen show for
    // the project: the chosen one, else its first platform, else none. The statuses of
    // a full load are asked for on it.
    std::optional<AppPlatform> shownPlatform(const XcodeProject &project) const;

    // ---- App Store states ----

    // Cancels the running full load and loads the status of every project again.
    void loadStatuses();
    // Loads one project's status again (on `platform`, else its first platform); the
    // future finishes when the answer has been applied.
    QFuture<void> refreshStatus(const XcodeProject &project, std::optional<AppPlatform> platform);
    // A refreshStatus() of the status key is still on its way.
    bool isRefreshingStatus(const QString &key) const { return m_status.isRefreshing(key); }
    // Nothing when no status is known for the project on its shownPlatform(); else
    // whether it was never released there.
    std::optional<bool> isUnreleased(const XcodeProject &project) const;

    // ---- Store operations (StoreOperations says what each one does) ----
    // They report only through messages() and throw nothing; in demo mode, without
    // credentials or without a bundle identifier they end at once and say nothing
    // (setLocalVersion needs neither). Each future finishes once the operation's
    // messages are final. `platform`: the project's first platform when not given.
    QFuture<void> downloadMetadata(const XcodeProject &project, std::optional<AppPlatform> platform);
    QFuture<void> uploadMetadata(const XcodeProject &project, std::optional<AppPlatform> platform,
                                 const std::optional<QString> &locale);
    QFuture<void> createVersion(const XcodeProject &project, const QString &version,
                                std::optional<AppPlatform> platform);
    QFuture<void> setLocalVersion(const XcodeProject &project, std::optional<AppPlatform> platform,
                                  const QString &version);
    QFuture<void> uploadScreenshots(const XcodeProject &project, std::optional<AppPlatform> platform,
                                    const std::optional<QString> &locale,
                                    StoreOperations::TextCallback onProgress = {},
                                    StoreOperations::FractionCallback onFraction = {});
    QFuture<void> downloadScreenshots(const XcodeProject &project, std::optional<AppPlatform> platform,
                                      StoreOperations::TextCallback onProgress = {});

Q_SIGNALS:
    void sectionChanged();
    void projectsChanged();
    void selectedProjectIDChanged();
    void isScanningChanged();
    void showHiddenChanged();
    void statusesChanged();
    void statusErrorsChanged();
    void loadingStatusChanged();
    void showOnboardingChanged();
    void sidebarSelectionChanged();
    void defaultsWriteErrorChanged();
    void setAsideNoticesChanged();
    void platformChoiceChanged(const QString &projectID);

private:
    void enterDemoMode();
    QFuture<void> scan(bool refresh);
    void applyScan(int request, const QList<XcodeProject> &scanned);
    void setProjects(const QList<XcodeProject> &projects);
    void setRefreshPending(bool pending);

    const bool m_isDemo;
    // Where a demo model keeps its credentials, so that no demo value reaches the
    // user's secret store, not even when the key screen saves.
    std::unique_ptr<MemorySecretStore> m_demoSecrets;

    // Services, in the order they are made.
    SettingsStore m_settings;
    ASCCredentialsStore m_asc;
    HiddenProjectsStore m_hidden;
    XcodeProjectScanner m_scanner;
    std::unique_ptr<AgentTerminalSessionStore> m_agentSessions;
    std::unique_ptr<MarketingRunModel> m_marketingRun;
    NotificationCenter m_notifications;
    ProjectCache m_cache;
    AppStatusLoader m_status;
    StoreMessages m_messages;
    // After the status and the messages, which its running operations still reach.
    StoreOperations m_store;

    Section m_section = Section::Projects;
    QList<XcodeProject> m_projects;
    std::optional<QString> m_selectedProjectID;
    bool m_showHidden = false;
    bool m_showOnboarding = false;
    std::optional<SidebarItem> m_sidebarSelection;
    std::optional<QString> m_defaultsWriteError;
    QStringList m_setAsideNotices;
    QString m_demoRoot;

    // Scans in flight: the newest one owns the list.
    int m_scanRequest = 0;
    // A refresh waits for its list: a refresh whose scan was overtaken leaves its
    // selection and status load to the scan that overtook it. Shown as isScanning.
    bool m_refreshPending = false;
    // The scanner is used by one worker at a time, and a demo workspace is generated on
    // it before the first scan; declared last, so that it is stopped before anything a
    // scan reaches.
    QThreadPool m_scanThread;
};

} // namespace tsn
