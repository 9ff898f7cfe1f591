#pragma once
#include "app/platform/SecretStore.h"

#include <chrono>

namespace tsn {

// The system's secret store through QtKeychain: the Keychain on macOS, the Secret
// Service on Linux. Items are generic passwords of the service and the account; the
// insecure plain-text fallback is off. Every job has a timeout, so a locked or absent
// keyring ends a call with a failure instead of leaving it open; the default leaves
// time to answer an unlock prompt.
// GUI thread only (QtKeychain runs its jobs one after the other on that thread).
class KeychainSecretStore final : public SecretStore {
public:
    // The service of the application's items: its bundle identifier.
    static QString defaultService();

    explicit KeychainSecretStore(QString service = defaultService(),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QFuture<std::optional<QString>> read(const QString &account) override;
    QFuture<std::optional<KeychainError>> write(const QString &account,
                                                const QString &value) override;
    QFuture<void> remove(const QString &account) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace tsn
