/*
 * Passes addresses, files and applications to the desktop's own programs and words the messages
 * for when that fails. On macOS, revealing and starting go through one detached launch of the open
 * tool; elsewhere, revealing is a D-Bus call answered later through a future, with opening the
 * folder as the fallback, and starting applications does nothing.
 */
#include "app/platform/Desktop.h"

#include "app/platform/ToolLocator.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>
#include <memory>

#ifdef Q_OS_MACOS
#include <QProcess>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace tsn {

#ifdef Q_OS_MACOS
namespace {

bool startOpen(const QStringList &arguments)
{
    const std::optional<QString> open = ToolLocator().find(QStringLiteral("open"), {QStringLiteral("/usr/bin/open")});
    // True means only that the tool was started; it runs detached, so its own failure is not seen
    // here.
    return open && QProcess::startDetached(*open, arguments);
}

} // namespace
#endif

bool Desktop::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

QFuture<bool> Desktop::revealFile(const QString &path)
{
    const QFileInfo item(path);
#ifdef Q_OS_MACOS
    return QtFuture::makeReadyFuture(startOpen({QStringLiteral("-R"), item.absoluteFilePath()}));
#else
    // The fallback target is the parent: for /a/b.txt it is /a, opened without a selection.
    const QUrl folder = QUrl::fromLocalFile(item.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QtFuture::makeReadyFuture(QDesktopServices::openUrl(folder));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The item goes out as an encoded file URL, not a path: a space in its name becomes %20.
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that the bus first has to start may take a while,
    // and the window must not freeze meanwhile.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The watcher has no parent, so the handler below must delete it; the shared promise lives as
    // long as that handler.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, promise](QDBusPendingCallWatcher *done) {
                         // The folder is opened only when the call came back with an error, and
                         // the result then tells whether that worked.
                         promise->addResult(!done->isError() || QDesktopServices::openUrl(folder));
                         promise->finish();
                         done->deleteLater();
                     });
    return promise->future();
#endif
}

void Desktop::openApplication(const QString &path)
{
#ifdef Q_OS_MACOS
    startOpen({path});
#else
    Q_UNUSED(path)
#endif
}

void Desktop::openApplicationNamed(const QString &name)
{
#ifdef Q_OS_MACOS
    startOpen({QStringLiteral("-a"), name});
#else
    Q_UNUSED(name)
#endif
}

QString Desktop::cannotOpenMessage(const QUrl &url)
{
    if (!url.isLocalFile())
        return QStringLiteral("Kein Browser gefunden, der die Seite öffnen kann.");
    return QStringLiteral("Kein Programm gefunden, das „%1“ öffnen kann.").arg(QFileInfo(url.toLocalFile()).fileName());
}

QString Desktop::cannotRevealMessage(const QString &path)
{
    return QStringLiteral("Kein Dateimanager gefunden, der „%1“ zeigen kann.").arg(QFileInfo(path).fileName());
}

bool Desktop::opensApplications() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

} // namespace tsn
