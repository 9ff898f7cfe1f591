// Finding Accessibility Inspector through xcode-select (the stand-in of tests/stubs) and
// asking the desktop to open it.
#include "app/automation/AccessibilityInspector.h"
#include "app/platform/Desktop.h"
#include "app/platform/ToolLocator.h"
#include "core/support/Files.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tsn;

// Checks how the path of Accessibility Inspector is derived from what xcode-select prints, and
// what the desktop is then asked to open. Before each test row, init builds a fresh folder shaped
// like an Xcode bundle, puts the stubs first on PATH and sets the variables that tell them what to
// print and where to log. The tests compare the result and, where a tool could run, the log of
// calls; cleanup then puts the environment back.
class AccessibilityInspectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pathFromXcodeSelect_data();
    void pathFromXcodeSelect();
    void nothingWithoutXcodeSelect();
    void desktopOpensTheInspectorOrItsName();
    void linuxStartsNothing();

private:
    QString developerFolder() const { return m_dir->filePath(QStringLiteral("Xcode 16.app/Contents/Developer")); }
    QString inspector() const
    {
        return m_dir->filePath(QStringLiteral("Xcode 16.app/Contents/Applications/Accessibility Inspector.app"));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedPath;
};

void AccessibilityInspectorTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(developerFolder()));
    QVERIFY(QDir().mkpath(inspector()));
    // Read before the stubs go in front, since cleanup restores exactly this value; otherwise the
    // stub folder would pile up on PATH from row to row.
    m_savedPath = qgetenv("PATH");
    test::prependToPath(test::stubsDir());
    qputenv("TSN_DEVELOPER_DIR", QFile::encodeName(developerFolder()));
    qputenv("TSN_XCRUN_LOG", QFile::encodeName(m_dir->filePath(QStringLiteral("calls.log"))));
}

void AccessibilityInspectorTest::cleanup()
{
    qputenv("PATH", m_savedPath);
    qunsetenv("TSN_DEVELOPER_DIR");
    qunsetenv("TSN_XCRUN_LOG");
}

void AccessibilityInspectorTest::pathFromXcodeSelect_data()
{
    QTest::addColumn<QString>("printed"); // by xcode-select -p, with its line break
    QTest::addColumn<bool>("inspectorExists");
    QTest::addColumn<bool>("found");
    QTest::newRow("the developer folder") << "developer" << true << true;
    QTest::newRow("with a trailing slash") << "developer/" << true << true;
    QTest::newRow("no inspector there") << "developer" << false << false;
    QTest::newRow("nothing printed") << "" << true << false;
}

void AccessibilityInspectorTest::pathFromXcodeSelect()
{
    QFETCH(QString, printed);
    QFETCH(bool, inspectorExists);
    QFETCH(bool, found);
    // The rows hold only a word for the folder because Qt Test builds them before init has made
    // it. "developer/" becomes a path ending in "Contents/Developer/", and the empty row stays
    // empty.
    printed.replace(QStringLiteral("developer"), developerFolder());
    qputenv("TSN_DEVELOPER_DIR", QFile::encodeName(printed));
    if (!inspectorExists)
        QVERIFY(QDir(inspector()).removeRecursively());

    const std::optional<QString> path = accessibilityInspectorPath(ToolLocator());
    QCOMPARE(path, found ? std::optional<QString>(inspector()) : std::nullopt);
    // A single line, tool and argument parted by a tab: xcode-select is asked exactly once, also
    // in the rows that find nothing.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("calls.log"))), std::optional<QByteArray>("xcode-select\t-p\n"));
}

void AccessibilityInspectorTest::nothingWithoutXcodeSelect()
{
    if (QFileInfo::exists(QStringLiteral("/usr/bin/xcode-select")))
        QSKIP("this system has xcode-select");
    // The stub is still first on PATH here, so a locator built with an empty list must not find it
    // there.
    QCOMPARE(accessibilityInspectorPath(ToolLocator(QStringList{})), std::nullopt);
}

void AccessibilityInspectorTest::desktopOpensTheInspectorOrItsName()
{
    test::RecordingDesktop desktop;
    QFuture<void> opened = openAccessibilityInspector(desktop);
    QTRY_VERIFY(opened.isFinished());
    QCOMPARE(desktop.applications, QStringList{inspector()});

    // With the bundle gone there is no path to open, so the second request goes by name. The
    // recorder keeps the first entry, hence two in the list.
    QVERIFY(QDir(inspector()).removeRecursively());
    opened = openAccessibilityInspector(desktop);
    QTRY_VERIFY(opened.isFinished());
    QCOMPARE(desktop.applications, (QStringList{inspector(), "-a Accessibility Inspector"}));
}

void AccessibilityInspectorTest::linuxStartsNothing()
{
#ifdef Q_OS_MACOS
    QSKIP("macOS opens the inspector");
#endif
    // The real desktop, with the stand-in "open" first on PATH to catch any start.
    Desktop desktop;
    QFuture<void> opened = openAccessibilityInspector(desktop);
    QTRY_VERIFY(opened.isFinished());
    // The bundle exists in this test, so the call above covers a found path and this one the bare
    // name; neither may add a line to the log.
    desktop.openApplicationNamed(accessibilityInspectorName);
    QTest::qWait(200); // a detached start would have logged by now
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("calls.log"))), std::optional<QByteArray>("xcode-select\t-p\n"));
}

QTEST_GUILESS_MAIN(AccessibilityInspectorTest)
#include "tst_accessibilityinspector.moc"
