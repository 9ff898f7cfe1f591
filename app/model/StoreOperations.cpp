/*
 * Supplies what the store operations share: it decides whether one may run, gathers its input,
 * carries worker reports to the GUI thread and writes the message fields. An upload or download
 * starts with target(), ends if that gives nothing, and otherwise runs its client on the pool with
 * callbacks from progressInto() and fractionsTo(). Those callbacks hold this object, so the
 * destructor drains the pool while the members still exist.
 */
#include "app/model/StoreOperations.h"

#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/model/AppStatusLoader.h"
#include "app/model/SettingsStore.h"

#include <QMetaObject>
#include <utility>

namespace tsn {

StoreOperations::StoreOperations(const SettingsStore &settings,
                                 const ASCCredentialsStore &credentials, AppStatusLoader &status,
                                 StoreMessages &messages, Rescan rescan, bool demo,
                                 QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_credentials(credentials),
      m_status(status),
      m_messages(messages),
      m_rescan(std::move(rescan)),
      m_demo(demo)
{
    // Transfers may overlap (an upload beside a download, texts beside screenshots).
    m_workers.setMaxThreadCount(8);
}

StoreOperations::~StoreOperations()
{
    // Cancelling comes first because waitForDone() blocks until the pool is idle; otherwise
    // closing could last as long as the slowest transfer.
    m_cancel.cancel();
    m_workers.waitForDone();
}

std::optional<StoreOperations::Target> StoreOperations::target(const XcodeProject &project,
                                                               std::optional<AppPlatform> platform) const
{
    if (m_demo || !m_credentials.isConfigured() || !project.bundleIdentifier
        || project.bundleIdentifier->isEmpty())
        return std::nullopt;
    Target target;
    target.bundleID = *project.bundleIdentifier;
    target.fastlaneDirectory = project.fastlaneFolder();
    target.platform = AppStatusLoader::platformFor(project, platform);
    target.credentials = m_credentials.credentials();
    target.client.baseUrl = QUrl(m_settings.ascBaseURL());
    target.client.cancel = m_cancel;
    return target;
}

ASCClient::ProgressCallback StoreOperations::progressInto(StoreMessages::Field field,
                                                          TextCallback forward)
{
    return [this, field, forward = std::move(forward)](const QString &text) {
        QMetaObject::invokeMethod(
            this,
            [this, field, forward, text] {
                // The field is set first, so the callback already finds the new text in the
                // messages.
                show(field, text);
                if (forward)
                    forward(text);
            },
            Qt::QueuedConnection);
    };
}

ASCClient::FractionCallback StoreOperations::fractionsTo(FractionCallback forward)
{
    // Wrapping an empty function would throw std::bad_function_call on the GUI thread at the first
    // fraction.
    if (!forward)
        return {};
    return [this, forward = std::move(forward)](double fraction) {
        QMetaObject::invokeMethod(this, [forward, fraction] { forward(fraction); },
                                  Qt::QueuedConnection);
    };
}

std::shared_ptr<QPromise<void>> StoreOperations::newOperation()
{
    auto promise = std::make_shared<QPromise<void>>();
    // Each path of an operation must reach finish(); a promise dropped without it leaves its
    // future cancelled.
    promise->start();
    return promise;
}

void StoreOperations::show(StoreMessages::Field field, const std::optional<QString> &text)
{
    m_messages.set(field, text);
}

} // namespace tsn
