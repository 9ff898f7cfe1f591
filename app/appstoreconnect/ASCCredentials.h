#pragma once
#include <QString>

namespace tsn {

// The App Store Connect API key a request is signed with, as the user entered it (not
// trimmed). `p8Path` is the path of the ".p8" private-key file and may begin with "~".
// Never logged.
struct ASCCredentials {
    QString keyID;
    QString issuerID;
    QString p8Path;

    bool operator==(const ASCCredentials &) const = default;
};

// `path` with a leading "~" (alone or followed by "/") replaced by the home folder.
QString expandTilde(const QString &path);

} // namespace tsn
