#include "app/platform/KeychainSecretStore.h"

#include <QPromise>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <memory>

namespace tsn {

namespace {

// Starts `job` and finishes the future once: with `result(job)` when the job ends, or
// with `timedOut` when it has not ended after `timeout`. A job that answers late is left
// to finish and delete itself; its answer is dropped.
template <typename T, typename JobType, typename ResultFunction>
QFuture<T> runJob(JobType *job, std::chrono::milliseconds timeout, ResultFunction result,
                  T timedOut)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    auto finish = [promise](T value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finish, result, job] {
        finish(result(*job));
    });
    QTimer::singleShot(timeout, job, [finish, timedOut] { finish(timedOut); });
    job->start();
    return promise->future();
}

} // namespace

QString KeychainSecretStore::defaultService()
{
    return QStringLiteral("de.tessarin.studio");
}

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

QFuture<std::optional<QString>> KeychainSecretStore::read(const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(account);
    return runJob<std::optional<QString>>(
        job, m_timeout,
        [](const QKeychain::ReadPasswordJob &done) -> std::optional<QString> {
            if (done.error() != QKeychain::NoError)
                return std::nullopt;
            const QByteArray bytes = done.binaryData();
            if (!bytes.isValidUtf8())
                return std::nullopt;
            return QString::fromUtf8(bytes);
        },
        std::nullopt);
}

QFuture<std::optional<KeychainError>> KeychainSecretStore::write(const QString &account,
                                                                 const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setTextData(value);
    return runJob<std::optional<KeychainError>>(
        job, m_timeout,
        [](const QKeychain::WritePasswordJob &done) -> std::optional<KeychainError> {
            if (done.error() == QKeychain::NoError)
                return std::nullopt;
            return KeychainError(int(done.error()), done.errorString());
        },
        KeychainError(KeychainError::timedOutCode));
}

QFuture<void> KeychainSecretStore::remove(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(account);
    // The outcome is not looked at; a bool stands in for "nothing" in the shared runner.
    return QFuture<void>(runJob<bool>(
        job, m_timeout, [](const QKeychain::DeletePasswordJob &) { return true; }, false));
}

} // namespace tsn
