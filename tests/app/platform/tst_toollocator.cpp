// Finding external programs: the search path first, then the absolute paths where the
// tool's installers put it; only executable files count.
#include "app/platform/ToolLocator.h"
#include "core/support/Error.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tsn;

// Exercises ToolLocator against real files that makeFile() puts into a temporary folder, with and
// without the execute bit. find() runs once per row of find_data(), turns that row's relative
// paths into absolute ones and compares the optional path it gets back. The remaining tests cover
// the parsing of PATH and the lookup of Xcode tools, which ends in /usr/bin. PATH is process-wide
// state, so the test that changes it puts the old value back before it compares anything.
class ToolLocatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data();
    void find();
    void environmentSearchPathDropsEmptyEntries();
    void xcodeToolsPathFirstThenUsrBin();
    void missingXcodeToolIsReported();
};

namespace {

// `name` in `folder`, executable or not.
QString makeFile(const QString &folder, const QString &name, bool executable)
{
    // Creates missing parent folders, overwrites an existing file and returns the full path for
    // later comparison. A failed write aborts the whole test program, since the expectations would
    // mean nothing without the file.
    const QString path = folder + u'/' + name;
    QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    // Sets the complete permission set in both cases, so the result does not depend on the umask.
    file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                   : QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

void ToolLocatorTest::find_data()
{
    // Files: "a/tool" and "b/tool" executable, "c/tool" not, "d/tool" a folder,
    // "fallback/tool" executable. Paths are relative to the test's folder.
    QTest::addColumn<QStringList>("searchPath");
    QTest::addColumn<QStringList>("fallbacks");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found"); // empty: nothing

    const QStringList fallback{QStringLiteral("fallback/tool")};
    QTest::newRow("first folder of the path wins") << QStringList{"a", "b"} << fallback << "tool" << "a/tool";
    QTest::newRow("path before the fallbacks") << QStringList{"b"} << fallback << "tool" << "b/tool";
    QTest::newRow("not executable is skipped") << QStringList{"c", "b"} << fallback << "tool" << "b/tool";
    // "d/tool" exists and a folder normally carries execute bits too, so a check of the permission
    // alone would accept it.
    QTest::newRow("a folder is skipped") << QStringList{"d"} << fallback << "tool" << "fallback/tool";
    // The folder "empty" is never created: a search path entry that does not exist must be passed
    // over without an error.
    QTest::newRow("fallback when the path has none") << QStringList{"empty"} << fallback << "tool"
                                                     << "fallback/tool";
    QTest::newRow("fallback that is not executable") << QStringList{} << QStringList{"c/tool"} << "tool" << "";
    QTest::newRow("missing fallback") << QStringList{} << QStringList{"nowhere/tool"} << "tool" << "";
    // "./a/tool" exists and is executable, so simply joining folder and name would find it. The
    // empty result shows that the slash rules the name out.
    QTest::newRow("a name with a slash is looked up nowhere") << QStringList{"."} << QStringList{} << "a/tool" << "";
    // Joining "a" and an empty name gives the folder itself, which must not count as a tool.
    QTest::newRow("empty name") << QStringList{"a"} << QStringList{} << "" << "";
}

void ToolLocatorTest::find()
{
    QFETCH(QStringList, searchPath);
    QFETCH(QStringList, fallbacks);
    QFETCH(QString, name);
    QFETCH(QString, found);

    QTemporaryDir dir;
    makeFile(dir.filePath(QStringLiteral("a")), QStringLiteral("tool"), true);
    makeFile(dir.filePath(QStringLiteral("b")), QStringLiteral("tool"), true);
    makeFile(dir.filePath(QStringLiteral("c")), QStringLiteral("tool"), false);
    QDir().mkpath(dir.filePath(QStringLiteral("d/tool")));
    makeFile(dir.filePath(QStringLiteral("fallback")), QStringLiteral("tool"), true);
    // Takes the list by value, so the row's own lists stay relative while the copy gets the
    // temporary folder in front.
    auto absolute = [&](QStringList paths) {
        for (QString &path : paths)
            path = dir.filePath(path);
        return paths;
    };

    const ToolLocator locator(absolute(searchPath));
    const std::optional<QString> result = locator.find(name, absolute(fallbacks));
    if (found.isEmpty())
        QCOMPARE(result, std::nullopt);
    else
        QCOMPARE(result, std::optional<QString>(dir.filePath(found)));
}

void ToolLocatorTest::environmentSearchPathDropsEmptyEntries()
{
    const QByteArray saved = qgetenv("PATH");
    // Splits into "/one", "", "/two" and "". An empty entry traditionally means the current
    // folder, and both must vanish.
    qputenv("PATH", "/one::/two:");
    const QStringList path = ToolLocator::environmentSearchPath();
    // Restored before the comparisons because a failing QCOMPARE leaves the function at once and
    // would let the changed PATH leak into later tests.
    qputenv("PATH", saved);
    QCOMPARE(path, (QStringList{"/one", "/two"}));
    QCOMPARE(ToolLocator().searchPath(), ToolLocator::environmentSearchPath());
}

void ToolLocatorTest::xcodeToolsPathFirstThenUsrBin()
{
    QTemporaryDir dir;
    // The name also exists in /usr/bin, so the returned path tells which place was searched first.
    const QString own = makeFile(dir.filePath(QStringLiteral("bin")), QStringLiteral("env"), true);
    QCOMPARE(ToolLocator({dir.filePath(QStringLiteral("bin"))}).findXcodeTool(QStringLiteral("env")),
             std::optional<QString>(own));
    // "env" stands in for an Xcode tool that every system keeps in /usr/bin.
    QCOMPARE(ToolLocator(QStringList{}).findXcodeTool(QStringLiteral("env")),
             std::optional<QString>(QStringLiteral("/usr/bin/env")));
    // requireXcodeTool() returns the plain path rather than an optional; failure is an exception
    // instead.
    QCOMPARE(ToolLocator({test::stubsDir()}).requireXcodeTool(QStringLiteral("xcrun")),
             test::stubsDir() + QStringLiteral("/xcrun"));
}

void ToolLocatorTest::missingXcodeToolIsReported()
{
    // With an empty search path /usr/bin is still consulted, so on a system that has xcrun there
    // the error cannot be provoked.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/xcrun")))
        QSKIP("this system has Xcode's tools");
    // The explicit empty list matters: a default-constructed locator would take its folders from
    // PATH.
    const ToolLocator nowhere{QStringList{}};
    QCOMPARE(nowhere.findXcodeTool(QStringLiteral("xcrun")), std::nullopt);
    try {
        nowhere.requireXcodeTool(QStringLiteral("xcrun"));
        // Reached only if nothing was thrown; without it a missing exception would go unnoticed.
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.message(), QStringLiteral("xcrun wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS)."));
    }
    QCOMPARE(ToolLocator::missingXcodeToolMessage(QStringLiteral("xcode-select")),
             QStringLiteral("xcode-select wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS)."));
}

QTEST_GUILESS_MAIN(ToolLocatorTest)
#include "tst_toollocator.moc"
