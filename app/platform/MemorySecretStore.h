#pragma once
#include "app/platform/SecretStore.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace tsn {

// A SecretStore in memory, for tests and for the demo, whose credentials must never
// reach the Keychain. Futures are finished when they
// are returned. Not thread-safe: one thread only.
class MemorySecretStore final : public SecretStore {
public:
    QFuture<std::optional<QString>> read(const QString &account) override;
    QFuture<std::optional<KeychainError>> write(const QString &account,
                                                const QString &value) override;
    QFuture<void> remove(const QString &account) override;

    // The stored bytes of an account, as a keychain item would hold them.
    std::optional<QByteArray> rawValue(const QString &account) const;
    void setRawValue(const QString &account, const QByteArray &bytes);
    // Makes every later write to `account` fail with `code`; 0 lets them succeed again.
    void failWrites(const QString &account, int code);
    // Every call so far, as "read <account>", "write <account>" or "remove <account>".
    QStringList calls() const { return m_calls; }

private:
    QHash<QString, QByteArray> m_values;
    QHash<QString, int> m_failingWrites;
    QStringList m_calls;
};

} // namespace tsn
