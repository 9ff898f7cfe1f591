/*
 * Keeps two sets of credentials, the current values and those the secret store is taken to hold,
 * and compares them to tell whether the current ones are saved. Loading starts three reads and
 * applies their results together once the last has ended. A save takes a snapshot of the values
 * and writes it one account at a time, and saves queue behind each other. The asynchronous steps
 * continue through whenFinished with the store as context, so they end with it.
 */
#include "app/appstoreconnect/ASCCredentialsStore.h"

#include "app/appstoreconnect/FastlaneAPIKeyFile.h"

#include <QFutureWatcher>
#include <QPromise>
#include <memory>

namespace tsn {

namespace {

// Calls `handler` with the future's result on `context`'s thread once it is finished,
// or with `fallback` when it ended without one. Nothing is called once `context` is gone.
template <typename T, typename Handler>
void whenFinished(const QFuture<T> &future, QObject *context, T fallback, Handler handler)
{
    // Owned by `context`, so it goes with it; otherwise the handler releases it with deleteLater,
    // because a direct delete would destroy the sender during its own signal.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, fallback = std::move(fallback), handler = std::move(handler)] {
                         watcher->deleteLater();
                         // A cancelled future finishes without a result, and asking it for one
                         // would be invalid.
                         handler(watcher->future().resultCount() > 0 ? watcher->result()
                                                                     : fallback);
                     });
    // Set after connecting, so that the finished signal of a future that is already done is not
    // missed.
    watcher->setFuture(future);
}

// The order has to follow the Field enum (KeyID 0, IssuerID 1, P8Path 2), as the index is used
// unchecked.
const QString &accountOf(int field)
{
    static const std::array<QString, 3> accounts{ASCCredentialsStore::keyIDAccount,
                                                 ASCCredentialsStore::issuerIDAccount,
                                                 ASCCredentialsStore::p8PathAccount};
    return accounts[size_t(field)];
}

} // namespace

QString ASCCredentialsStore::defaultKeyFolder()
{
    return expandTilde(QStringLiteral("~/.appstoreconnect/private_keys"));
}

ASCCredentialsStore::ASCCredentialsStore(SecretStore &secrets, QObject *parent)
    : QObject(parent), m_secrets(secrets)
{
    m_values.p8Path = defaultKeyFolder();
    m_stored.p8Path = m_values.p8Path;
    // Shared by the three handlers, since the constructor returns before they run. The reads may
    // end in any order; only the one that brings `remaining` from 3 to 0 finishes the loading.
    auto stored = std::make_shared<std::array<std::optional<QString>, FieldCount>>();
    auto remaining = std::make_shared<int>(FieldCount);
    for (int field = KeyID; field < FieldCount; ++field) {
        // A read that ends without a result counts as a missing account, so it still counts down
        // and cannot hold up loaded().
        whenFinished(m_secrets.read(accountOf(field)), this, std::optional<QString>(),
                     [this, stored, remaining, field](std::optional<QString> value) {
                         (*stored)[size_t(field)] = std::move(value);
                         if (--*remaining == 0)
                             finishLoading(*stored);
                     });
    }
}

// The stored set takes what was read in any case, the current set only where nothing was assigned.
// If "A" is read after the user typed "B", the stored key ID is "A", the current one stays "B",
// and isStored() is false.
void ASCCredentialsStore::finishLoading(
    const std::array<std::optional<QString>, FieldCount> &stored)
{
    const std::array<QString, FieldCount> defaults{QString(), QString(), defaultKeyFolder()};
    for (int field = KeyID; field < FieldCount; ++field) {
        const QString value = stored[size_t(field)].value_or(defaults[size_t(field)]);
        storedValue(Field(field)) = value;
        // What the user (or the demo mode) typed meanwhile wins over the stored value.
        if (!m_assignedBeforeLoad[size_t(field)])
            assign(Field(field), value);
    }
    // Set after the loop, so a setter called from a change signal during the loop still counts as
    // assigned before loading and wins over a field not yet reached.
    m_loaded = true;
    Q_EMIT loaded();
}

void ASCCredentialsStore::assign(Field field, const QString &value)
{
    QString *target = field == KeyID ? &m_values.keyID
                    : field == IssuerID ? &m_values.issuerID
                                        : &m_values.p8Path;
    // An unchanged value emits nothing, which keeps two-way property bindings from triggering each
    // other again.
    if (*target == value)
        return;
    *target = value;
    if (field == KeyID)
        Q_EMIT keyIDChanged();
    else if (field == IssuerID)
        Q_EMIT issuerIDChanged();
    else
        Q_EMIT p8PathChanged();
}

void ASCCredentialsStore::setKeyID(const QString &value)
{
    // Marked even if the value equals the current one: assigning an empty key ID before loading
    // keeps it empty whatever was read.
    if (!m_loaded)
        m_assignedBeforeLoad[KeyID] = true;
    assign(KeyID, value);
}

void ASCCredentialsStore::setIssuerID(const QString &value)
{
    if (!m_loaded)
        m_assignedBeforeLoad[IssuerID] = true;
    assign(IssuerID, value);
}

void ASCCredentialsStore::setP8Path(const QString &value)
{
    if (!m_loaded)
        m_assignedBeforeLoad[P8Path] = true;
    assign(P8Path, value);
}

bool ASCCredentialsStore::isConfigured() const
{
    return !m_values.keyID.isEmpty() && !m_values.issuerID.isEmpty()
        && !m_values.p8Path.isEmpty();
}

bool ASCCredentialsStore::isStored() const { return m_loaded && isConfigured() && m_values == m_stored; }

QString &ASCCredentialsStore::storedValue(Field field)
{
    return field == KeyID ? m_stored.keyID : field == IssuerID ? m_stored.issuerID : m_stored.p8Path;
}

void ASCCredentialsStore::setStored(Field field, const QString &value)
{
    QString &stored = storedValue(field);
    if (stored == value)
        return;
    stored = value;
    Q_EMIT storedChanged();
}

QFuture<std::optional<KeychainError>> ASCCredentialsStore::save()
{
    // A copy taken now: edits made while the save waits or runs do not get into it.
    QList<std::pair<QString, QString>> items{{keyIDAccount, m_values.keyID},
                                             {issuerIDAccount, m_values.issuerID},
                                             {p8PathAccount, m_values.p8Path}};
    auto promise = std::make_shared<QPromise<std::optional<KeychainError>>>();
    promise->start();
    const QFuture<std::optional<KeychainError>> future = promise->future();
    // After the save before it, so that the newest values are the ones that stay.
    if (m_lastSave.isValid() && !m_lastSave.isFinished()) {
        // Only the end of the earlier save matters; its error is ignored here, and this save runs
        // even if that one failed.
        whenFinished(m_lastSave, this, std::optional<KeychainError>(),
                     [this, items, promise](const std::optional<KeychainError> &) {
                         writeInOrder(items, promise);
                     });
    } else {
        writeInOrder(items, promise);
    }
    // The next save waits for this one, not for the one running now: with the first running, the
    // second waits for the first and the third for the second.
    m_lastSave = future;
    return future;
}

void ASCCredentialsStore::removeStored()
{
    for (const QString &account : {keyIDAccount, issuerIDAccount, p8PathAccount})
        m_secrets.remove(account);
    setStored(KeyID, QString());
    setStored(IssuerID, QString());
    // The default folder rather than an empty path, because that is what finishLoading puts in
    // place of a missing path account.
    setStored(P8Path, defaultKeyFolder());
}

// Writes the first item and calls itself with the rest once that write has succeeded, so an empty
// list means that all were written. A failure reports its error and drops the remaining items.
void ASCCredentialsStore::writeInOrder(
    QList<std::pair<QString, QString>> items,
    std::shared_ptr<QPromise<std::optional<KeychainError>>> promise)
{
    if (items.isEmpty()) {
        // Cleared only here, so an earlier message stays visible while a new save is still
        // running.
        if (!m_saveError.isEmpty()) {
            m_saveError.clear();
            Q_EMIT saveErrorChanged();
        }
        promise->addResult(std::nullopt);
        promise->finish();
        return;
    }
    // Read before takeFirst, which removes the pair and leaves `items` as the rest for the next
    // round.
    const QString account = items.first().first;
    const QString value = items.takeFirst().second;
    // The fallback has to be an error: an empty optional means success, and a write that ended
    // without a result would pass as saved.
    whenFinished(m_secrets.write(account, value), this,
                 std::optional<KeychainError>(KeychainError(KeychainError::timedOutCode)),
                 [this, items, promise, account, value](const std::optional<KeychainError> &error) {
                     if (!error) {
                         // Kept by the secret store even when a later account fails.
                         setStored(account == keyIDAccount     ? KeyID
                                   : account == issuerIDAccount ? IssuerID
                                                                : P8Path,
                                   value);
                         writeInOrder(items, promise);
                         return;
                     }
                     if (m_saveError != error->message()) {
                         m_saveError = error->message();
                         Q_EMIT saveErrorChanged();
                     }
                     promise->addResult(error);
                     promise->finish();
                 });
}

std::optional<QString> ASCCredentialsStore::writeFastlaneAPIKeyFile() const
{
    if (!isConfigured())
        return std::nullopt;
    return FastlaneAPIKeyFile::write(m_values);
}

QMap<QString, QString> ASCCredentialsStore::fastlaneEnvironment() const
{
    // All three variables or none, so fastlane never gets a partial key.
    if (!isConfigured())
        return {};
    return {{QStringLiteral("APP_STORE_CONNECT_API_KEY_KEY_ID"), m_values.keyID},
            {QStringLiteral("APP_STORE_CONNECT_API_KEY_ISSUER_ID"), m_values.issuerID},
            {QStringLiteral("APP_STORE_CONNECT_API_KEY_KEY_FILEPATH"),
             expandTilde(m_values.p8Path)}};
}

} // namespace tsn
