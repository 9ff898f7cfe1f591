#pragma once
#include "core/AppPlatform.h"

#include <QString>
#include <optional>

namespace tsn {

class ASCTransport;
struct ASCCreatedVersion;

// The version creation of the App Store Connect client over one transport.
class ASCVersionOperations {
public:
    explicit ASCVersionOperations(ASCTransport &transport) : m_transport(transport) {}

    // Creates the App Store version `versionString` (sent as given) of the app
    // `bundleID` for `platform`; without one, for the platform of the app's first listed
    // version, else iOS. Throws ASCError (missingKeyFile, invalidKey, http, appNotFound,
    // httpBody when App Store Connect refuses it) and tsn::Error for transport failures,
    // unreadable answers and an answer without the new version's identifier.
    ASCCreatedVersion createVersion(const QString &bundleID, const QString &versionString,
                                    std::optional<AppPlatform> platform);

private:
    ASCTransport &m_transport;
};

} // namespace tsn
