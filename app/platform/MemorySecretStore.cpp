/*
 * Keeps values as UTF-8 bytes in a hash and answers with futures that are already finished.
 * read(), write() and remove() log themselves before doing anything else, so failed calls appear
 * in the log too. setRawValue() and rawValue() bypass both the log and the text conversion, so
 * bytes that are not valid UTF-8 can be planted.
 */
#include "app/platform/MemorySecretStore.h"

namespace tsn {

QFuture<std::optional<QString>> MemorySecretStore::read(const QString &account)
{
    m_calls.append(QStringLiteral("read ") + account);
    const auto it = m_values.constFind(account);
    // Undecodable bytes count as no value, just like a missing account.
    if (it == m_values.cend() || !it->isValidUtf8())
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return QtFuture::makeReadyFuture(std::optional<QString>(QString::fromUtf8(*it)));
}

QFuture<std::optional<KeychainError>> MemorySecretStore::write(const QString &account,
                                                               const QString &value)
{
    m_calls.append(QStringLiteral("write ") + account);
    // A failing write returns before the insert, so the account keeps its earlier value.
    if (const auto failure = m_failingWrites.constFind(account); failure != m_failingWrites.cend())
        return QtFuture::makeReadyFuture(std::optional<KeychainError>(KeychainError(*failure)));
    m_values.insert(account, value.toUtf8());
    return QtFuture::makeReadyFuture(std::optional<KeychainError>());
}

QFuture<void> MemorySecretStore::remove(const QString &account)
{
    m_calls.append(QStringLiteral("remove ") + account);
    m_values.remove(account);
    return QtFuture::makeReadyFuture();
}

std::optional<QByteArray> MemorySecretStore::rawValue(const QString &account) const
{
    const auto it = m_values.constFind(account);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::setRawValue(const QString &account, const QByteArray &bytes)
{
    m_values.insert(account, bytes);
}

void MemorySecretStore::failWrites(const QString &account, int code)
{
    // An entry's mere presence makes writes fail, so 0 has to remove it, not be stored.
    if (code == 0)
        m_failingWrites.remove(account);
    else
        m_failingWrites.insert(account, code);
}

} // namespace tsn
