#pragma once
#include "app/appstoreconnect/ASCStatusUpdates.h"
#include "core/ASCAppStatus.h"
#include "core/AppPlatform.h"
#include "core/ProjectCache.h"
#include "core/XcodeProject.h"
#include "core/support/CancelToken.h"
#include "core/support/Outcome.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tsn {

class ASCCredentialsStore;
class SettingsStore;
struct ASCCredentials;

// The App Store state of every project, per status key ("<project id>#<platform>", or
// the bare id for a project without a platform), with a loading flag and an error text
// per key. Loads all projects at once (at most four requests at a time) or one project
// again, on worker threads; whichever request was made last for a key owns it, so
// answers that a newer request overtook are dropped. Writes the statuses to the project
// cache so that the next start shows them at once.
//
// A failed request removes the key's status (unless a created version is pending) and
// records the error text under the key, whether a full load or a single refresh made it. A version created but not yet reported by App Store Connect keeps
// showing as the latest one (ASCStatusUpdates). GUI thread only; `credentials` and
// `settings` must outlive the loader.
class AppStatusLoader : public QObject {
    Q_OBJECT
public:
    // How many status requests of a full load may wait for App Store Connect at once.
    static constexpr int maxRequestsInFlight = 4;

    AppStatusLoader(ASCCredentialsStore &credentials, const SettingsStore &settings,
                    ProjectCache cache, QObject *parent = nullptr);
    // Waits for the requests still running; their answers are not applied.
    ~AppStatusLoader() override;

    // `platform` when given, else the project's first platform, else nothing.
    static std::optional<AppPlatform> platformFor(const XcodeProject &project,
                                                  std::optional<AppPlatform> platform = std::nullopt);
    static QString statusKey(const QString &projectID, std::optional<AppPlatform> platform);
    // The key of the project's first platform.
    static QString statusKey(const XcodeProject &project);

    // The platform whose status stands for a project wherever one status is shown for it
    // (the sidebar's groups, the project screen), which a full load asks for. Without a
    // chooser: the project's first platform.
    using PlatformChooser = std::function<std::optional<AppPlatform>(const XcodeProject &project)>;
    void setPlatformChooser(PlatformChooser chooser) { m_chooser = std::move(chooser); }
    // The status key of that platform.
    QString shownStatusKey(const XcodeProject &project) const;

    const QMap<QString, ASCAppStatus> &statuses() const { return m_statuses; }
    const QMap<QString, QString> &statusErrors() const { return m_statusErrors; }
    const QSet<QString> &loadingStatus() const { return m_loadingStatus; }
    const ASCStatusUpdates &statusUpdates() const { return m_updates; }

    // Shows `statuses` (the cached ones at start) without writing them anywhere.
    void setStatuses(const QMap<QString, ASCAppStatus> &statuses);

    // Cancels the running full load and loads the status of every project of `projects`
    // that has a bundle identifier, under its shownStatusKey(). Without
    // credentials the statuses are emptied and nothing is asked. Returns at once.
    // Until the secret store has answered, the load waits for the credentials.
    void loadAll(const QList<XcodeProject> &projects);
    // Loads the status of one project on `platform` (else its first platform) again.
    // Nothing happens without credentials or a bundle identifier. The future finishes
    // once the answer is applied (or dropped).
    QFuture<void> refresh(const XcodeProject &project, std::optional<AppPlatform> platform);
    // A single refresh of `key` is on its way and still owns the key (no newer request
    // took it over). A full load's request does not count.
    bool isRefreshing(const QString &key) const;
    // Shows `created` as the latest version under `key` at once and keeps it there until
    // a status fetch lists it; status requests of the key still running are dropped.
    // Clears the key's error and writes the statuses to the cache.
    void showCreatedVersion(const ASCCreatedVersion &created, const QString &key);

    // Nothing when no status is known under the project's shownStatusKey(); else
    // whether the app has never been released (no live version).
    std::optional<bool> isUnreleased(const XcodeProject &project) const;

Q_SIGNALS:
    void statusesChanged();
    void statusErrorsChanged();
    void loadingStatusChanged();

private:
    struct Request;
    struct Load;
    using Answer = Outcome<ASCAppStatus>; // nothing: the request failed

    void startNext(const std::shared_ptr<Load> &load);
    void take(const std::shared_ptr<Load> &load, const Request &request, const Answer &answer);
    void finish(const Load &load);
    // Asks App Store Connect on a worker; the answer holds the error text on failure.
    QFuture<Answer> fetch(const Request &request, const ASCCredentials &credentials,
                          const QUrl &baseUrl, const CancelToken &cancel);

    void setStatus(const QString &key, const std::optional<ASCAppStatus> &status);
    void setError(const QString &key, const std::optional<QString> &error);
    void setLoading(const QSet<QString> &keys, bool loading);
    void setStatusErrors(const QMap<QString, QString> &errors);
    void setLoadingStatus(const QSet<QString> &loading);
    void saveStatuses() const;

    ASCCredentialsStore &m_credentials;
    const SettingsStore &m_settings;
    ProjectCache m_cache;
    QMap<QString, ASCAppStatus> m_statuses;
    QMap<QString, QString> m_statusErrors;
    QSet<QString> m_loadingStatus;
    ASCStatusUpdates m_updates;
    PlatformChooser m_chooser;
    std::shared_ptr<Load> m_load; // the newest full load
    // The token of the single refresh of each key whose answer is still awaited.
    QHash<QString, QUuid> m_refreshing;
    // The projects of a full load asked for before the secret store answered.
    std::optional<QList<XcodeProject>> m_waitingLoad;
    // Cancelled when the loader goes: every request in flight is aborted.
    CancelToken m_closing;
    // Status requests mostly wait for the network: a pool of their own keeps the shared
    // one free.
    QThreadPool m_workers;
};

} // namespace tsn
