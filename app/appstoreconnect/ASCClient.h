#pragma once
#include "app/appstoreconnect/ASCCredentials.h"
#include "app/appstoreconnect/ASCScreenshotOperations.h"
#include "app/appstoreconnect/ASCStoreTextOperations.h"
#include "app/appstoreconnect/ASCTransport.h"
#include "core/AppPlatform.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

struct ASCAppStatus;
struct ASCCreatedVersion;

// The client of the App Store Connect REST API: each call is one operation, run over a
// transport of its own (ASCTransport) with a token source for `credentials`. Made anew
// for every operation on the worker thread that runs it, and used only there; it keeps
// nothing between operations. Progress callbacks are called on that worker; they also
// receive the transport's retry lines.
//
// Failures are thrown: ASCError for the cases it names, tsn::Error (German message) for
// transport failures, timeouts, refused addresses, unreadable JSON and a cancellation.
// The operations are ASCStatusOperations, ASCVersionOperations, ASCScreenshotOperations
// and ASCStoreTextOperations, which say what each one does.
class ASCClient {
public:
    using Config = ASCTransport::Config;
    using Credentials = ASCCredentials;
    using ProgressCallback = ASCTransport::ProgressCallback;
    using FractionCallback = ASCTransport::FractionCallback;
    using ScreenshotUploadResult = ASCScreenshotOperations::UploadResult;
    using ScreenshotDownloadResult = ASCScreenshotOperations::DownloadResult;
    using UploadResult = ASCStoreTextOperations::UploadResult;
    using LocaleTexts = ASCStoreTextOperations::LocaleTexts;

    explicit ASCClient(Config config = {}) : m_config(std::move(config)) {}

    ASCAppStatus appStatus(const QString &bundleID, const Credentials &credentials,
                           std::optional<AppPlatform> platform);
    ASCCreatedVersion createVersion(const QString &bundleID, const QString &versionString,
                                    const Credentials &credentials,
                                    std::optional<AppPlatform> platform);
    ScreenshotUploadResult uploadScreenshots(const QString &bundleID,
                                             const QMap<QString, QStringList> &screenshots,
                                             const Credentials &credentials,
                                             std::optional<AppPlatform> platform,
                                             const ProgressCallback &onProgress,
                                             const FractionCallback &onFraction);
    ScreenshotDownloadResult downloadScreenshots(const QString &bundleID, bool preferLive,
                                                 const QString &into, const Credentials &credentials,
                                                 std::optional<AppPlatform> platform,
                                                 const ProgressCallback &onProgress);
    UploadResult uploadVersionMetadata(const QString &bundleID, const LocaleTexts &locales,
                                       const Credentials &credentials,
                                       std::optional<AppPlatform> platform,
                                       const ProgressCallback &onProgress);
    int downloadMetadata(const QString &bundleID, bool preferLive, const QString &into,
                         const Credentials &credentials, std::optional<AppPlatform> platform,
                         const ProgressCallback &onProgress);

private:
    Config m_config;
};

} // namespace tsn
