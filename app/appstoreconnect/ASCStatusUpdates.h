#pragma once
#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "core/ASCAppStatus.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <optional>

namespace tsn {

// The bookkeeping of the statuses shown per status key ("<project id>#<platform>"):
// one request token per key, so that the answer of a superseded status request is
// dropped, and the versions just created, which show as the latest version until App
// Store Connect lists them. Plain data, not persisted. GUI thread only.
struct ASCStatusUpdates {
    // Status key → token of the newest status request for it.
    QHash<QString, QUuid> requests;
    // Status key → version created there that App Store Connect has not yet reported
    // as the latest version.
    QHash<QString, ASCCreatedVersion> pendingCreations;

    // A new token for a status request of `key`; every older request of the key is stale.
    QUuid beginRequest(const QString &key);

    // Marks a status request of `key` running now as stale and keeps `created` pending
    // there. The status to show now: `current`'s live version with `created` as latest.
    ASCAppStatus registerCreatedVersion(const ASCCreatedVersion &created, const QString &key,
                                        const std::optional<ASCAppStatus> &current);

    // The status to show for an answer to the request `request` of `key`: nothing when a
    // newer request or a version registration superseded it; `fetched` itself unless a
    // created version is pending that it does not list as latest yet, which then shows
    // as latest in its place (without a build).
    std::optional<ASCAppStatus> resolve(const ASCAppStatus &fetched, const QString &key,
                                        const QUuid &request);

    bool isCurrent(const QUuid &request, const QString &key) const;
    bool hasPendingCreation(const QString &key) const;
};

} // namespace tsn
