// Showing a script in the file manager: the desktop layer asks the freedesktop file
// manager service on a D-Bus session bus of the test's own, opens the folder when no file
// manager answers, and reports a failure when nothing can show even the folder.
#include "app/platform/Desktop.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace tsn;

namespace {

// The file manager's object: remembers every ShowItems call.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry for each call, holding all the URIs of that call, so the outer size counts calls
    // and the inner size counts items.
    QList<QStringList> shown;

public Q_SLOTS:
    // The D-Bus signature comes from the slot's parameters, so `startupId` has to stay although
    // its value is ignored.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

// Takes the URLs that QDesktopServices would hand to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices finds this slot by its name "open", given as a string in `setUrlHandler`; a
    // rename would compile and only fail at run time.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// The tests share one private bus and one URL handler, both set up once in `initTestCase`. What
// differs between them is whether the file manager's name is owned on that bus and whether the
// handler is installed.
class DesktopRevealTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void showsTheItemThroughTheFileManager();
    void opensTheFolderWithoutAFileManager();
    void reportsWhenNothingCanShowIt();

private:
    // Holds the bus configuration, its socket and the script. Declared before `m_bus`, it is
    // destroyed after it, so the folder outlasts the daemon.
    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_address;
    QString m_file;
    FakeFileManager m_fileManager;
    UrlRecorder m_urls;
};

void DesktopRevealTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // A bus of our own, without service activation, so that no real file manager starts.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path()) + "</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    // Without a fork the daemon stays the process that `m_bus` can terminate; its address goes to
    // descriptor 1, which is read below.
    m_bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    // With `unix:dir=` the daemon picks the socket's name itself, so the address is known only
    // once it has printed the whole line.
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    // Has to come before the first use of `sessionBus()`, which connects once and then keeps that
    // connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    // The space, quotes and "#" test the URI encoding: an unescaped "#" would start a fragment and
    // cut the name off there.
    m_file = m_dir.filePath(QStringLiteral("scripts/it's a \"test\" #1.sh"));
    QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
    QFile script(m_file);
    QVERIFY(script.open(QIODevice::WriteOnly));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void DesktopRevealTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Also reached after a skip, when no daemon was started.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished();
    }
}

void DesktopRevealTest::init()
{
    m_fileManager.shown.clear();
    m_urls.opened.clear();
}

// Gives up the service name, even after a failed check, so that the next test finds no file
// manager.
void DesktopRevealTest::cleanup() { QDBusConnection::disconnectFromBus(QStringLiteral("file-manager")); }

void DesktopRevealTest::showsTheItemThroughTheFileManager()
{
    // The file manager is another client of the bus.
    QDBusConnection fileManager = QDBusConnection::connectToBus(m_address, QStringLiteral("file-manager"));
    QVERIFY(fileManager.isConnected());
    QVERIFY(fileManager.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                                       QDBusConnection::ExportAllSlots));
    // The name is claimed last: whoever sees it on the bus finds the object already there.
    QVERIFY(fileManager.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QFuture<bool> shown = Desktop().revealFile(m_file);
    // The fake lives in this thread, so the event loop has to run for the call to be answered;
    // blocking on the future here would hold up the reply.
    QTRY_COMPARE(m_fileManager.shown.size(), 1);
    QTRY_VERIFY(shown.isFinished());
    QVERIFY(shown.result());
    const QStringList uris = m_fileManager.shown.first();
    QCOMPARE(uris.size(), 1);
    QCOMPARE(QUrl(uris.first()).toLocalFile(), m_file);
    // Leaves time for a late fallback, which would open the folder as well.
    QTest::qWait(100);
    QVERIFY(m_urls.opened.isEmpty());
}

void DesktopRevealTest::opensTheFolderWithoutAFileManager()
{
    const QFuture<bool> shown = Desktop().revealFile(m_file);
    QTRY_COMPARE(m_urls.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_file).path())});
    QVERIFY(m_fileManager.shown.isEmpty());
    QTRY_VERIFY(shown.isFinished());
    QVERIFY(shown.result());
}

void DesktopRevealTest::reportsWhenNothingCanShowIt()
{
    // No file manager on the bus, and no program on PATH that opens a folder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("scripts"))));
    // Runs on an early return from a failed check too, so later code gets back its PATH and the
    // recorder.
    const auto restore = qScopeGuard([this, path] {
        qputenv("PATH", path);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    });
    const QFuture<bool> shown = Desktop().revealFile(m_file);
    QTRY_VERIFY(shown.isFinished());
    QVERIFY(!shown.result());
    QCOMPARE(Desktop::cannotRevealMessage(m_file), QStringLiteral("Kein Dateimanager gefunden, der „it's a \"test\" #1.sh“ zeigen kann."));
    QVERIFY(!Desktop().openUrl(QUrl::fromLocalFile(m_dir.path())));
}

QTEST_MAIN(DesktopRevealTest)
#include "tst_desktopreveal.moc"
