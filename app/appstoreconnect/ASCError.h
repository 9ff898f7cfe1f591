#pragma once
#include "core/support/Error.h"

#include <QByteArray>

namespace tsn {

// The App Store Connect client's own failures, with their German messages. Transport,
// timeout and JSON failures are plain tsn::Error.
class ASCError : public Error {
public:
    enum class Kind { MissingKeyFile, Http, HttpBody, InvalidKey, AppNotFound, NoEditableVersion, KeyRefused };

    // "p8-Datei nicht gefunden: <path>" (the path after "~" expansion).
    static ASCError missingKeyFile(const QString &path);
    // "App Store Connect antwortete mit HTTP <status>"; status 0 for a non-HTTP answer.
    static ASCError http(int status);
    // As http(), followed by ": " and what the answer `body` says, on one line and in a
    // few hundred characters at most: the "title" and "detail" of the store's errors
    // document, else an excerpt of the body; nothing when it is no UTF-8 text.
    static ASCError httpBody(int status, const QByteArray &body);
    // The answer 401 to a call that carried the token: the service refused the key. Says
    // what to check (key ID, issuer ID, the .p8 file, the key's access) and, after it,
    // what the answer `body` says, as httpBody() reads it. Status 401.
    static ASCError keyRefused(const QByteArray &body);
    static ASCError invalidKey();
    static ASCError appNotFound();
    static ASCError noEditableVersion();

    Kind kind() const { return m_kind; }
    // The HTTP status of Http, HttpBody and KeyRefused; 0 otherwise.
    int status() const { return m_status; }

private:
    ASCError(Kind kind, const QString &message, int status = 0);

    Kind m_kind;
    int m_status;
};

} // namespace tsn
