/*
 * Decides which fetched status may be shown for a key. Each request stores a fresh token, and an
 * answer counts only while its token is still the stored one. Registering a created version
 * replaces the token too, and that version then overlays later answers until one of them lists it
 * as the latest.
 */
#include "app/appstoreconnect/ASCStatusUpdates.h"

namespace tsn {

namespace {

// `live`'s live version with `created` as the latest one, whose build is not known yet.
ASCAppStatus withCreatedAsLatest(const std::optional<ASCAppStatus> &live,
                                 const ASCCreatedVersion &created)
{
    ASCAppStatus status;
    status.appID = created.appID;
    if (live) {
        status.liveVersion = live->liveVersion;
        status.liveBuild = live->liveBuild;
    }
    status.latestVersion = created.version;
    status.latestState = created.state;
    return status;
}

} // namespace

QUuid ASCStatusUpdates::beginRequest(const QString &key)
{
    const QUuid token = QUuid::createUuid();
    requests.insert(key, token);
    return token;
}

ASCAppStatus ASCStatusUpdates::registerCreatedVersion(const ASCCreatedVersion &created,
                                                      const QString &key,
                                                      const std::optional<ASCAppStatus> &current)
{
    // The token is not handed out, so resolve rejects every answer for this key until the next
    // beginRequest.
    beginRequest(key);
    // Replaces an earlier pending creation of the key; only the newest is overlaid.
    pendingCreations.insert(key, created);
    return withCreatedAsLatest(current, created);
}

std::optional<ASCAppStatus> ASCStatusUpdates::resolve(const ASCAppStatus &fetched,
                                                      const QString &key, const QUuid &request)
{
    if (!isCurrent(request, key))
        return std::nullopt;
    const auto pending = pendingCreations.constFind(key);
    if (pending == pendingCreations.cend())
        return fetched;
    // With 2.1 pending, a fetched latest of 2.0 keeps the entry and shows 2.1 beside the fetched
    // live version; a fetched 2.1 clears the entry and is shown with its own state and build.
    if (fetched.latestVersion == pending->version) {
        pendingCreations.erase(pending);
        return fetched;
    }
    return withCreatedAsLatest(fetched, *pending);
}

bool ASCStatusUpdates::isCurrent(const QUuid &request, const QString &key) const
{
    const auto stored = requests.constFind(key);
    // A key that never had a request has no token, so nothing is current for it.
    return stored != requests.cend() && *stored == request;
}

bool ASCStatusUpdates::hasPendingCreation(const QString &key) const
{
    return pendingCreations.contains(key);
}

} // namespace tsn
