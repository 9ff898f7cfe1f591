#pragma once
#include "core/AppPlatform.h"

#include <QLoggingCategory>
#include <QString>
#include <optional>

namespace tsn {

class ASCTransport;
struct ASCAppStatus;

// The debug lines of the status operation.
Q_DECLARE_LOGGING_CATEGORY(ascStatusLog)

// The status operation of the App Store Connect client over one transport.
class ASCStatusOperations {
public:
    explicit ASCStatusOperations(ASCTransport &transport) : m_transport(transport) {}

    // The live and the latest version of the app `bundleID` with their build numbers,
    // only those of `platform` when one is given. A build number that cannot be read
    // stays empty. Throws ASCError (missingKeyFile, invalidKey, http, appNotFound) and
    // tsn::Error for transport failures and answers that do not decode.
    ASCAppStatus appStatus(const QString &bundleID, std::optional<AppPlatform> platform);

private:
    // The build number of the version `versionID`; nothing when it cannot be read, for
    // whatever reason: a missing build number must not fail the status.
    std::optional<QString> buildVersion(const QString &versionID);

    ASCTransport &m_transport;
};

} // namespace tsn
