/*
 * Runs each App Store Connect operation by building a fresh transport from the stored config and
 * the given credentials, then handing it to the operations class that does the work. The methods
 * differ only in which class they call and whether a progress callback goes along, so state such
 * as a token source lives no longer than one call. ASCAppStatus and ASCCreatedVersion are only
 * forward declared in the header, so their full definitions are included here, where they are
 * returned by value.
 */
#include "app/appstoreconnect/ASCClient.h"

#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "app/appstoreconnect/ASCStatusOperations.h"
#include "app/appstoreconnect/ASCVersionOperations.h"
#include "core/ASCAppStatus.h"

namespace tsn {

namespace {

// The callback may be left out: appStatus() and createVersion() do so and give the transport an
// empty one, so their retries are not reported to the caller.
ASCTransport transportFor(const ASCClient::Config &config, const ASCCredentials &credentials,
                          ASCTransport::ProgressCallback onProgress = {})
{
    // The token lifetime comes from the same config as the transport's other settings, so both
    // follow one configuration.
    return ASCTransport(config, ASCTokenSource(credentials, config.tokenLifetime), std::move(onProgress));
}

} // namespace

ASCAppStatus ASCClient::appStatus(const QString &bundleID, const Credentials &credentials,
                                  std::optional<AppPlatform> platform)
{
    ASCTransport transport = transportFor(m_config, credentials);
    // The operations object is a temporary that ends with this statement, while the transport is a
    // local that ends after it. Keep that order when changing these methods.
    return ASCStatusOperations(transport).appStatus(bundleID, platform);
}

ASCCreatedVersion ASCClient::createVersion(const QString &bundleID, const QString &versionString,
                                           const Credentials &credentials,
                                           std::optional<AppPlatform> platform)
{
    ASCTransport transport = transportFor(m_config, credentials);
    return ASCVersionOperations(transport).createVersion(bundleID, versionString, platform);
}

ASCClient::ScreenshotUploadResult
ASCClient::uploadScreenshots(const QString &bundleID, const QMap<QString, QStringList> &screenshots,
                             const Credentials &credentials, std::optional<AppPlatform> platform,
                             const ProgressCallback &onProgress, const FractionCallback &onFraction)
{
    // The callback is passed twice, here for the transport's own lines and below for those of the
    // operation. The fraction callback goes to the operation alone.
    ASCTransport transport = transportFor(m_config, credentials, onProgress);
    return ASCScreenshotOperations(transport).upload(bundleID, screenshots, platform, onProgress,
                                                     onFraction);
}

ASCClient::ScreenshotDownloadResult
ASCClient::downloadScreenshots(const QString &bundleID, bool preferLive, const QString &into,
                               const Credentials &credentials, std::optional<AppPlatform> platform,
                               const ProgressCallback &onProgress)
{
    ASCTransport transport = transportFor(m_config, credentials, onProgress);
    return ASCScreenshotOperations(transport).download(bundleID, preferLive, into, platform,
                                                       onProgress);
}

ASCClient::UploadResult ASCClient::uploadVersionMetadata(const QString &bundleID,
                                                         const LocaleTexts &locales,
                                                         const Credentials &credentials,
                                                         std::optional<AppPlatform> platform,
                                                         const ProgressCallback &onProgress)
{
    ASCTransport transport = transportFor(m_config, credentials, onProgress);
    return ASCStoreTextOperations(transport).upload(bundleID, locales, platform, onProgress);
}

int ASCClient::downloadMetadata(const QString &bundleID, bool preferLive, const QString &into,
                                const Credentials &credentials, std::optional<AppPlatform> platform,
                                const ProgressCallback &onProgress)
{
    ASCTransport transport = transportFor(m_config, credentials, onProgress);
    return ASCStoreTextOperations(transport).download(bundleID, preferLive, into, platform,
                                                      onProgress);
}

} // namespace tsn
