#pragma once
#include "core/support/Error.h"

#include <QFuture>
#include <QString>
#include <optional>

namespace tsn {

// A write to the secret store that failed. code() is the store's own error number
// (QtKeychain's error code; timedOutCode when the store gave no answer in time).
class KeychainError : public Error {
public:
    static constexpr int timedOutCode = -1;

    // Message "Speichern in der Keychain fehlgeschlagen: <the reason in words> (Fehler
    // <code>)."; `detail`, the store's own text, is added to the code for errors that the
    // code alone does not explain. An unspecified failure whose text says that the message
    // bus has no Secret Service counts as "no service" (code 5).
    explicit KeychainError(int code, const QString &detail = QString());
    int code() const { return m_code; }

private:
    int m_code;
};

// Text secrets kept under account names: the Keychain on macOS, the Secret Service on
// Linux, or memory in tests. Every call returns at once; its future finishes later on
// the calling thread, which must run an event loop (the GUI thread in the application).
// Values are never logged.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The account's value; nothing when the account is missing, the store fails or gives
    // no answer in time, or the value is not valid UTF-8.
    virtual QFuture<std::optional<QString>> read(const QString &account) = 0;
    // Stores `value` under `account`, replacing an earlier value in place (the old value
    // is never removed first). Nothing on success, else the error.
    virtual QFuture<std::optional<KeychainError>> write(const QString &account,
                                                        const QString &value) = 0;
    // Removes the account's value; a missing account is fine. Failures are not reported.
    virtual QFuture<void> remove(const QString &account) = 0;
};

} // namespace tsn
