#pragma once
#include <QString>

namespace tsn {

// A version just created in App Store Connect, as its answer described it.
struct ASCCreatedVersion {
    QString id;      // the new version's resource identifier
    QString appID;
    QString version; // its version number
    QString state;   // its App Store state

    bool operator==(const ASCCreatedVersion &) const = default;
};

} // namespace tsn
