// The status operation of ASCClient: the live and the latest version of an app.
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/ASCApiModels.h"
#include "core/ASCAppStatus.h"

#include <QUrl>

namespace tsn {

namespace {

// The build number of the version `versionID`; nothing when it cannot be read, for
// whatever reason: a missing build number must not fail the status.
std::optional<QString> buildVersion(ASCClient &client, const QString &versionID,
                                    const QString &token)
{
    if (versionID.isEmpty())
        return std::nullopt;
    // The identifier comes from the server: encoded, it stays one path segment.
    const QString path = QLatin1String("/v1/appStoreVersions/")
        + QString::fromLatin1(QUrl::toPercentEncoding(versionID)) + QLatin1String("/build");
    try {
        const QJsonObject answer = client.getJSON(
            path, {{QStringLiteral("fields[builds]"), QStringLiteral("version")}}, token);
        const ASCApiModels::SingleBuildResponse build =
            ASCApiModels::SingleBuildResponse::decode(answer);
        if (build.data && build.data->attributes)
            return build.data->attributes->version;
    } catch (const Error &) {
    }
    return std::nullopt;
}

} // namespace

QString ASCClient::platformValue(AppPlatform platform)
{
    return platform == AppPlatform::MacOS ? QStringLiteral("MAC_OS") : QStringLiteral("IOS");
}

ASCAppStatus ASCClient::appStatus(const QString &bundleID, const Credentials &credentials,
                                  std::optional<AppPlatform> platform)
{
    const QString token = makeToken(credentials, QDateTime::currentDateTimeUtc());
    // Every status request goes to the network: a cached answer would hide a new state.
    const QJsonObject apps = getJSON(QStringLiteral("/v1/apps"), appsQuery(bundleID, platform),
                                     token, CachePolicy::IgnoreLocalCache);

    const std::optional<QString> filter =
        platform ? std::optional(platformValue(*platform)) : std::nullopt;
    const QStringList summary = ASCApiModels::versionSummary(apps);
    qCDebug(ascStatusLog, "appStatus bundle=%s filter=%s versionen=%lld [%s]",
            qUtf8Printable(bundleID), qUtf8Printable(filter.value_or(QStringLiteral("-"))),
            qint64(summary.size()), qUtf8Printable(summary.join(QLatin1String(", "))));

    ASCApiModels::Evaluation evaluation;
    try {
        evaluation = ASCApiModels::evaluate(apps, filter);
    } catch (const ASCModelError &) {
        throw ASCError::appNotFound();
    }

    ASCAppStatus status = evaluation.status;
    if (evaluation.liveVersionID) {
        status.liveBuild = buildVersion(*this, *evaluation.liveVersionID, token);
        status.latestBuild = evaluation.latestVersionID == evaluation.liveVersionID
            ? status.liveBuild
            : buildVersion(*this, *evaluation.latestVersionID, token);
    } else if (evaluation.latestVersionID) {
        status.latestBuild = buildVersion(*this, *evaluation.latestVersionID, token);
    }
    return status;
}

} // namespace tsn
