/*
 * Answers a status query with one app request, evaluates the versions in the answer, and then
 * looks up the builds of the live and the latest version. The build lookups go through one helper
 * that turns a failed or incomplete answer into an empty value, whereas a failure of the app
 * request or of the evaluation ends the query.
 */
#include "app/appstoreconnect/ASCStatusOperations.h"

#include "app/appstoreconnect/ASCApiModels.h"
#include "app/appstoreconnect/ASCLookup.h"
#include "core/ASCAppStatus.h"

namespace tsn {

Q_LOGGING_CATEGORY(ascStatusLog, "tessarin.asc-status")

std::optional<QString> ASCStatusOperations::buildVersion(const QString &versionID)
{
    // An empty id would leave an empty segment in the path, so no request is made for it.
    if (versionID.isEmpty())
        return std::nullopt;
    const QString path = QLatin1String("/v1/appStoreVersions/") + ASCTransport::segment(versionID)
        + QLatin1String("/build");
    // Request and decoding share one handler: an Error from either leads to the empty result at
    // the end, unless throwIfCancelled throws.
    try {
        const QJsonObject answer =
            m_transport.getJSON(path, {{QStringLiteral("fields[builds]"), QStringLiteral("version")}});
        const ASCApiModels::SingleBuildResponse build =
            ASCApiModels::SingleBuildResponse::decode(answer);
        if (build.data && build.data->attributes)
            return build.data->attributes->version;
    } catch (const Error &) {
        // A cancelled operation ends here too; its status is dropped.
        m_transport.throwIfCancelled();
    }
    return std::nullopt;
}

ASCAppStatus ASCStatusOperations::appStatus(const QString &bundleID,
                                            std::optional<AppPlatform> platform)
{
    // Every status request goes to the network: a cached answer would hide a new state.
    const QJsonObject apps =
        m_transport.getJSON(QStringLiteral("/v1/apps"), ASCLookup::appsQuery(bundleID, platform),
                            ASCTransport::CachePolicy::IgnoreLocalCache);

    const std::optional<QString> filter =
        platform ? std::optional(ASCLookup::platformValue(*platform)) : std::nullopt;
    const QStringList summary = ASCApiModels::versionSummary(apps);
    qCDebug(ascStatusLog, "appStatus bundle=%s filter=%s versionen=%lld [%s]",
            qUtf8Printable(bundleID), qUtf8Printable(filter.value_or(QStringLiteral("-"))),
            qint64(summary.size()), qUtf8Printable(summary.join(QLatin1String(", "))));

    ASCApiModels::Evaluation evaluation;
    // Only ASCModelError is translated here; any other exception passes through unchanged.
    try {
        evaluation = ASCApiModels::evaluate(apps, filter);
    } catch (const ASCModelError &) {
        throw ASCError::appNotFound();
    }

    ASCAppStatus status = evaluation.status;
    if (evaluation.liveVersionID) {
        status.liveBuild = buildVersion(*evaluation.liveVersionID);
        // One version that is both live and latest costs a single build request: ids "A" and "A"
        // reuse the first result, "A" and "B" ask twice.
        status.latestBuild = evaluation.latestVersionID == evaluation.liveVersionID
            ? status.liveBuild
            : buildVersion(*evaluation.latestVersionID);
    } else if (evaluation.latestVersionID) {
        // Without a live version only the latest one is looked up, and liveBuild stays as the
        // evaluation left it.
        status.latestBuild = buildVersion(*evaluation.latestVersionID);
    }
    return status;
}

} // namespace tsn
