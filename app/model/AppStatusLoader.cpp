/*
 * Fetches App Store statuses on worker threads and applies the answers on the loader's own thread,
 * where the maps, flags and counters are changed without locks. A request first gets a token for
 * its status key, then runs through fetch(), and its answer is dropped when a newer token holds
 * the key. A full load moves from loadAll() through startNext() and take() to finish(), and its
 * state lives in a shared Load that the pending continuations keep alive after a newer load
 * replaces it. Single refreshes bypass the Load but share the tokens, so both kinds of request can
 * overlap on one key.
 */
#include "app/model/AppStatusLoader.h"

#include "app/appstoreconnect/ASCClient.h"
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/model/SettingsStore.h"
#include "core/support/AssignIfChanged.h"
#include "core/support/CancelToken.h"

#include <QtConcurrentRun>
#include <utility>

namespace tsn {

namespace {

// `map` with `value` under `key`, or without `key` when there is no value.
template <typename Value>
QMap<QString, Value> withEntry(QMap<QString, Value> map, const QString &key,
                               const std::optional<Value> &value)
{
    // The map is a by-value copy, so the caller's member stays untouched and the setter can still
    // compare old with new before it signals.
    if (value)
        map.insert(key, *value);
    else
        map.remove(key);
    return map;
}

} // namespace

// What a worker needs to ask for one status, plus the token that later tells whether the answer
// still counts for the key.
struct AppStatusLoader::Request {
    QString key;
    QString bundleID;
    std::optional<AppPlatform> platform;
    QUuid token;
};

// One full load: its requests in project order, the next one to start, how many are
// in flight, and the values every request uses.
struct AppStatusLoader::Load {
    QList<Request> requests;
    qsizetype next = 0;
    int inFlight = 0;
    CancelToken cancel;
    // Credentials and address are taken once per load, so a change of settings midway does not
    // split one load between two accounts or hosts.
    ASCCredentials credentials;
    QUrl baseUrl;

    bool allStarted() const { return next == requests.size(); }
};

AppStatusLoader::AppStatusLoader(ASCCredentialsStore &credentials, const SettingsStore &settings,
                                 ProjectCache cache, QObject *parent)
    : QObject(parent), m_credentials(credentials), m_settings(settings), m_cache(cache)
{
    // Enough for a full load, the leftovers of a cancelled one and single refreshes.
    m_workers.setMaxThreadCount(4 * maxRequestsInFlight);
}

AppStatusLoader::~AppStatusLoader()
{
    // Both cancellations must come before the wait: the first makes queued requests of the load
    // return without asking, the second aborts those already talking to the network. Without them
    // waitForDone() would sit through each remaining request.
    if (m_load)
        m_load->cancel.cancel();
    m_closing.cancel();
    m_workers.waitForDone();
}

std::optional<AppPlatform> AppStatusLoader::platformFor(const XcodeProject &project,
                                                        std::optional<AppPlatform> platform)
{
    if (platform)
        return platform;
    if (!project.platforms.isEmpty())
        return project.platforms.first();
    return std::nullopt;
}

QString AppStatusLoader::statusKey(const QString &projectID, std::optional<AppPlatform> platform)
{
    return platform ? projectID + u'#' + rawValue(*platform) : projectID;
}

QString AppStatusLoader::statusKey(const XcodeProject &project)
{
    return statusKey(project.id, platformFor(project));
}

QString AppStatusLoader::shownStatusKey(const XcodeProject &project) const
{
    // The chooser's answer is taken as it is: when it returns nothing, the key is the bare project
    // id even for a project that has platforms.
    return statusKey(project.id, m_chooser ? m_chooser(project) : platformFor(project));
}

void AppStatusLoader::setStatuses(const QMap<QString, ASCAppStatus> &statuses)
{
    if (assignIfChanged(m_statuses, statuses))
        Q_EMIT statusesChanged();
}

void AppStatusLoader::loadAll(const QList<XcodeProject> &projects)
{
    if (!m_credentials.isLoaded()) {
        // Until the secret store has answered, missing credentials are not known to be
        // missing: emptying the statuses now would wipe the cached ones at every start.
        const bool waiting = m_waitingLoad.has_value();
        // A repeated call before the credentials arrive replaces the waiting list but adds no
        // second connection, so one load runs, with the newest projects.
        m_waitingLoad = projects;
        if (!waiting) {
            connect(
                &m_credentials, &ASCCredentialsStore::loaded, this,
                [this] { loadAll(*std::exchange(m_waitingLoad, std::nullopt)); },
                Qt::SingleShotConnection);
        }
        return;
    }

    if (m_load)
        m_load->cancel.cancel();
    // Errors go before the credentials check, so that none stays on screen when the statuses are
    // emptied.
    setStatusErrors({});
    if (!m_credentials.isConfigured()) {
        setStatuses({});
        return;
    }

    auto load = std::make_shared<Load>();
    load->credentials = m_credentials.credentials();
    load->baseUrl = QUrl(m_settings.ascBaseURL());
    QSet<QString> keys;
    for (const XcodeProject &project : projects) {
        if (!project.bundleIdentifier || project.bundleIdentifier->isEmpty())
            continue;
        const std::optional<AppPlatform> platform = m_chooser ? m_chooser(project) : platformFor(project);
        const QString key = statusKey(project.id, platform);
        // Tokens are taken for all requests now, not when each one starts: an older answer
        // arriving while this request is still queued has already lost the key.
        load->requests.append({key, *project.bundleIdentifier, platform, m_updates.beginRequest(key)});
        keys.insert(key);
    }
    if (load->requests.isEmpty())
        return;
    setLoading(keys, true);
    m_load = load;
    // With 10 projects this starts 4 and leaves next at 4; from then on take() starts one more for
    // each answer, so no more than 4 of this load are in flight.
    while (load->inFlight < maxRequestsInFlight && !load->allStarted())
        startNext(load);
}

void AppStatusLoader::startNext(const std::shared_ptr<Load> &load)
{
    const Request request = load->requests.at(load->next++);
    ++load->inFlight;
    // Passing `this` as context brings the answer back to the loader's thread, and the captured
    // `load` keeps the counters valid until then.
    fetch(request, load->credentials, load->baseUrl, load->cancel)
        .then(this, [this, load, request](const Answer &answer) { take(load, request, answer); });
}

void AppStatusLoader::take(const std::shared_ptr<Load> &load, const Request &request,
                           const Answer &answer)
{
    // Counted down for cancelled and overtaken answers too, or the load would never reach
    // finish().
    --load->inFlight;
    const bool cancelled = load->cancel.isCancelled();
    if (!cancelled) {
        const QString &key = request.key;
        if (m_updates.isCurrent(request.token, key)) {
            // A success has no error to clear: loadAll() emptied the errors, and an overtaken
            // request cannot set one.
            if (answer.value) {
                setStatus(key, m_updates.resolve(*answer.value, key, request.token));
            } else {
                if (!m_updates.hasPendingCreation(key))
                    setStatus(key, std::nullopt);
                // The screen of a project whose request this load took over waits for
                // this answer: without the text its card would show "–" and no reason.
                setError(key, answer.error);
            }
            setLoading({key}, false);
        }
        if (!load->allStarted())
            startNext(load);
    }
    // A load of 10 cancelled with 4 in flight starts no more, so it ends when those 4 have
    // returned, although next is still 4.
    if (load->inFlight == 0 && (cancelled || load->allStarted()))
        finish(*load);
}

void AppStatusLoader::finish(const Load &load)
{
    // Also after a cancellation: what was applied so far is what the next start shows.
    saveStatuses();
    // Flags of requests never applied; a key that a newer request took over keeps its flag.
    QSet<QString> keys;
    // A project left out of the newer load has no newer token, so its key is still current here
    // and its flag is lowered.
    for (const Request &request : load.requests) {
        if (m_updates.isCurrent(request.token, request.key))
            keys.insert(request.key);
    }
    setLoading(keys, false);
}

QFuture<void> AppStatusLoader::refresh(const XcodeProject &project, std::optional<AppPlatform> platform)
{
    if (!m_credentials.isConfigured() || !project.bundleIdentifier
        || project.bundleIdentifier->isEmpty())
        return QtFuture::makeReadyFuture();

    const std::optional<AppPlatform> resolved = platformFor(project, platform);
    Request request{statusKey(project.id, resolved), *project.bundleIdentifier, resolved, {}};
    request.token = m_updates.beginRequest(request.key);
    m_refreshing.insert(request.key, request.token);
    setLoading({request.key}, true);
    // The fresh CancelToken means a full load does not cancel this request; it only takes over the
    // key, and the answer is then dropped.
    return fetch(request, m_credentials.credentials(), QUrl(m_settings.ascBaseURL()), CancelToken())
        .then(this, [this, request](const Answer &answer) {
            const QString &key = request.key;
            if (answer.value) {
                const std::optional<ASCAppStatus> shown =
                    m_updates.resolve(*answer.value, key, request.token);
                // An empty result leaves status, error and cache as they are.
                if (shown) {
                    setStatus(key, shown);
                    setError(key, std::nullopt);
                    saveStatuses();
                }
            } else if (m_updates.isCurrent(request.token, key)) {
                if (!m_updates.hasPendingCreation(key))
                    setStatus(key, std::nullopt);
                setError(key, answer.error);
            }
            // If refresh B of the same key began after A, A's answer finds B's token here and must
            // leave the entry, or isRefreshing() would turn false while B is running.
            if (m_refreshing.value(key) == request.token)
                m_refreshing.remove(key);
            if (m_updates.isCurrent(request.token, key))
                setLoading({key}, false);
        });
}

bool AppStatusLoader::isRefreshing(const QString &key) const
{
    const auto found = m_refreshing.constFind(key);
    // The entry alone is not enough: a full load may have taken the key while the refresh is still
    // on its way.
    return found != m_refreshing.cend() && m_updates.isCurrent(*found, key);
}

void AppStatusLoader::showCreatedVersion(const ASCCreatedVersion &created, const QString &key)
{
    std::optional<ASCAppStatus> current;
    if (const auto found = m_statuses.constFind(key); found != m_statuses.cend())
        current = *found;
    setStatus(key, m_updates.registerCreatedVersion(created, key, current));
    setError(key, std::nullopt);
    saveStatuses();
}

std::optional<bool> AppStatusLoader::isUnreleased(const XcodeProject &project) const
{
    const auto status = m_statuses.constFind(shownStatusKey(project));
    if (status == m_statuses.cend())
        return std::nullopt;
    // A known status without a live version gives true, which callers must keep apart from the
    // empty result above.
    return !status->liveVersion.has_value();
}

QFuture<AppStatusLoader::Answer> AppStatusLoader::fetch(const Request &request,
                                                        const ASCCredentials &credentials,
                                                        const QUrl &baseUrl, const CancelToken &cancel)
{
    // Everything is captured by value because the worker may outlive the caller's objects. The
    // token copies share their state, which is how a later cancel() reaches the worker.
    return QtConcurrent::run(&m_workers, [request, credentials, baseUrl, cancel,
                                          closing = m_closing]() -> Answer {
        // A newer load took over before this request got a thread: do not ask at all.
        if (cancel.isCancelled())
            return {};
        return outcomeOf([&] {
            ASCClient::Config config;
            config.baseUrl = baseUrl;
            config.cancel = closing; // at the end, a request in flight is aborted
            return ASCClient(config).appStatus(request.bundleID, credentials, request.platform);
        });
    });
}

void AppStatusLoader::setStatus(const QString &key, const std::optional<ASCAppStatus> &status)
{
    setStatuses(withEntry(m_statuses, key, status));
}

void AppStatusLoader::setError(const QString &key, const std::optional<QString> &error)
{
    setStatusErrors(withEntry(m_statusErrors, key, error));
}

void AppStatusLoader::setLoading(const QSet<QString> &keys, bool loading)
{
    // The whole set is changed on a copy and assigned once, so a load of many keys gives one
    // signal at most.
    QSet<QString> flags = m_loadingStatus;
    if (loading)
        flags.unite(keys);
    else
        flags.subtract(keys);
    setLoadingStatus(flags);
}

void AppStatusLoader::setStatusErrors(const QMap<QString, QString> &errors)
{
    if (assignIfChanged(m_statusErrors, errors))
        Q_EMIT statusErrorsChanged();
}

void AppStatusLoader::setLoadingStatus(const QSet<QString> &loading)
{
    if (assignIfChanged(m_loadingStatus, loading))
        Q_EMIT loadingStatusChanged();
}

void AppStatusLoader::saveStatuses() const
{
    // Writes the whole map, so keys that the last request did not touch keep their known status in
    // the cache.
    m_cache.saveStatuses(m_statuses);
}

} // namespace tsn
