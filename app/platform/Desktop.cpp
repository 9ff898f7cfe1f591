#include "app/platform/Desktop.h"

#include "app/platform/ToolLocator.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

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

void startOpen(const QStringList &arguments)
{
    const std::optional<QString> open = ToolLocator().find(QStringLiteral("open"), {QStringLiteral("/usr/bin/open")});
    if (open)
        QProcess::startDetached(*open, arguments);
}

} // namespace
#endif

bool Desktop::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

void Desktop::revealFile(const QString &path)
{
    const QFileInfo item(path);
#ifdef Q_OS_MACOS
    startOpen({QStringLiteral("-R"), item.absoluteFilePath()});
#else
    const QUrl folder = QUrl::fromLocalFile(item.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that the bus first has to start may take a while,
    // and the window must not freeze meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *done) {
        if (done->isError())
            QDesktopServices::openUrl(folder);
        done->deleteLater();
    });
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

bool Desktop::opensApplications() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

} // namespace tsn
