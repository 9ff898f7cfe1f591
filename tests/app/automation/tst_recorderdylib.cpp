// The tap recorder library: its sources written only when their text changed, and the
// launch script's block that compiles them (with the stand-in simulator compilers) only
// when the library is missing or older than a source.
#include "app/automation/RecorderDylib.h"
#include "app/automation/SimulatorLaunch.h"
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tsn;

namespace {

// Makes a new QFileInfo for each call, because one object may cache the time it read first and
// miss a later write.
QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly alone would
// truncate it and turn a touched source into an empty one.
bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

// Each test works in its own temporary directory, set up by init(); only the stub shell home lasts
// for the whole run.
class RecorderDylibTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void directoryIsInTheApplicationSupportFolder();
    void sourcesAreTheTemplates();
    void unchangedSourcesKeepTheirTimes();
    void changedSourceIsRewritten();
    void failedWriteStopsBeforeTheStarter();
    void buildBlockCompilesOnlyWhenNeeded_data();
    void buildBlockCompilesOnlyWhenNeeded();
    void failedCompileEndsTheScript();

private:
    // The space and the apostrophe are deliberate: the build block has to quote this path for the
    // shell, and an unquoted or plainly single-quoted one would break there.
    QString folder() const { return m_dir->filePath(QStringLiteral("Recorder Dylib's")); }
    QString file(const QString &name) const { return folder() + u'/' + name; }
    // The build block under "set -e", followed by a line that shows the script went on.
    test::ShellRun build() const;
    QStringList compilerCalls() const;

    std::unique_ptr<test::StubShellHome> m_home;
    // Replaced before each test. Assigning the new directory deletes the previous one with its
    // sources, library and call log.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void RecorderDylibTest::initTestCase()
{
    m_home = std::make_unique<test::StubShellHome>();
}

void RecorderDylibTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The log and the overrides lie in the test's own directory, so compiler calls and forced
    // failures of one test cannot reach the next.
    qputenv("TSN_XCRUN_LOG", QFile::encodeName(m_dir->filePath(QStringLiteral("calls.log"))));
    qputenv("TSN_XCRUN_FIXTURES", QFile::encodeName(m_dir->filePath(QStringLiteral("overrides"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("overrides"))));
}

test::ShellRun RecorderDylibTest::build() const
{
    // With "set -e" a failing command ends the script at once, so "after" in the output means that
    // the block as a whole succeeded.
    const QString script = QStringLiteral("set -e\n")
                           + SimulatorLaunch::recorderBuildBlock(RecorderDylib::injection(52673, folder()))
                           + QStringLiteral("\necho after\n");
    return test::runLoginShell(script, m_dir->path());
}

QStringList RecorderDylibTest::compilerCalls() const
{
    // "-sdk iphonesimulator <compiler> …"
    QStringList compilers;
    // In a call such as "-sdk iphonesimulator clang …" index 2 is "clang". value() gives an empty
    // string for a shorter call instead of asserting.
    for (const QStringList &call : test::loggedCalls(m_dir->filePath(QStringLiteral("calls.log"))))
        compilers.append(call.value(2));
    return compilers;
}

void RecorderDylibTest::directoryIsInTheApplicationSupportFolder()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    const QString directory = RecorderDylib::directory();
    const RecorderInjection injection = RecorderDylib::injection(40123);
    // Restored before the comparisons, because a failing QCOMPARE returns from the function and
    // would leave the changed variable to the other tests.
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(directory, m_dir->filePath(QStringLiteral("data/TessarinStudio/RecorderDylib")));
    QVERIFY(!QFileInfo::exists(directory)); // not created by asking
    // Called with a port alone, injection() takes the default folder, the same path that
    // directory() returns.
    QCOMPARE(injection, (RecorderInjection{directory, directory + QStringLiteral("/libTessarinRecorder.dylib"), 40123,
                                           QStringLiteral("arm64-apple-ios15.0-simulator")}));
}

void RecorderDylibTest::sourcesAreTheTemplates()
{
    // init() has not created this folder, so writeSources has to make it before it can write.
    RecorderDylib::writeSources(folder());
    // The file names are spelled out here, which pins the values of the name constants. readFile
    // gives an optional, so a missing file fails the comparison too.
    QCOMPARE(readFile(file(QStringLiteral("recorder.swift"))), std::optional(RecorderDylib::swiftSource()));
    QCOMPARE(readFile(file(QStringLiteral("ctor.c"))), std::optional(RecorderDylib::starterSource()));
    // The contract with the launch: the exported starter, the port variable and its default.
    const QByteArray swift = RecorderDylib::swiftSource();
    for (const char *part : {"@_cdecl(\"tsr_autostart\")", "\"TSR_PORT\"", "52673", "\"tessarin.recorder\"",
                             "\"127.0.0.1\"", "#if canImport(UIKit)"})
        QVERIFY2(swift.contains(part), part);
    QVERIFY(RecorderDylib::starterSource().contains("tsr_autostart();"));
}

void RecorderDylibTest::unchangedSourcesKeepTheirTimes()
{
    RecorderDylib::writeSources(folder());
    // An hour back is far enough that a rewrite would show even where file times are coarse.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString &name : {RecorderDylib::swiftSourceName, RecorderDylib::starterSourceName})
        QVERIFY(setModified(file(name), earlier));
    // The second call finds equal text and must leave both files alone. The build block goes by
    // file times, so a needless rewrite would cause a needless compile.
    RecorderDylib::writeSources(folder());
    QCOMPARE(modified(file(QStringLiteral("recorder.swift"))), earlier);
    QCOMPARE(modified(file(QStringLiteral("ctor.c"))), earlier);
}

void RecorderDylibTest::changedSourceIsRewritten()
{
    RecorderDylib::writeSources(folder());
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QVERIFY(writeFileAtomically(file(QStringLiteral("ctor.c")), "// an older template\n"));
    // Set only after the old text is in place, since writing it gives ctor.c a current time.
    for (const QString &name : {RecorderDylib::swiftSourceName, RecorderDylib::starterSourceName})
        QVERIFY(setModified(file(name), earlier));
    RecorderDylib::writeSources(folder());
    QCOMPARE(readFile(file(QStringLiteral("ctor.c"))), std::optional(RecorderDylib::starterSource()));
    QVERIFY(modified(file(QStringLiteral("ctor.c"))) > earlier);
    // Each source is decided for itself: the outdated starter is replaced while the Swift source
    // beside it keeps its time.
    QCOMPARE(modified(file(QStringLiteral("recorder.swift"))), earlier);
}

void RecorderDylibTest::failedWriteStopsBeforeTheStarter()
{
    // A folder where the Swift source belongs cannot be replaced by a file.
    QVERIFY(QDir().mkpath(file(QStringLiteral("recorder.swift"))));
    QVERIFY_THROWS_EXCEPTION(Error, RecorderDylib::writeSources(folder()));
    // The mkpath above also created the folder itself, so the starter could have been written.
    // That it is missing shows that the Swift source comes first and its error ends the call.
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("ctor.c"))));

    // A file where the folder belongs.
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("plain")), "x"));
    // Caught by hand because the message matters: its opening words show that creating the folder
    // failed, not writing a source. QFAIL returns and does not throw, so the handler below cannot
    // swallow it.
    try {
        RecorderDylib::writeSources(m_dir->filePath(QStringLiteral("plain/RecorderDylib")));
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Der Ordner „")), qPrintable(error.message()));
    }
}

void RecorderDylibTest::buildBlockCompilesOnlyWhenNeeded_data()
{
    // Empty for no change, "write" or "delete" for those actions; any other value is the name of
    // the source to touch.
    QTest::addColumn<QString>("change"); // after a first build
    QTest::addColumn<bool>("compiles");
    QTest::newRow("nothing changed") << "" << false;
    QTest::newRow("sources written again unchanged") << "write" << false;
    QTest::newRow("library deleted") << "delete" << true;
    QTest::newRow("Swift source touched") << "recorder.swift" << true;
    QTest::newRow("starter source touched") << "ctor.c" << true;
}

void RecorderDylibTest::buildBlockCompilesOnlyWhenNeeded()
{
    QFETCH(QString, change);
    QFETCH(bool, compiles);
    RecorderDylib::writeSources(folder());
    // No library exists yet, so this build has to compile in every row.
    const test::ShellRun first = build();
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    QCOMPARE(first.lines(), (QStringList{"== Recorder-dylib vorbereiten… ==",
                                         "== Baue Recorder-dylib (Template neu/geändert) ==", "after"}));
    QCOMPARE(compilerCalls(), (QStringList{"clang", "swiftc"}));
    const QString library = file(RecorderDylib::libraryName);
    QVERIFY(QFileInfo::exists(library));
    QVERIFY(QFileInfo::exists(file(RecorderDylib::starterObjectName)));

    // The shell compares whole seconds on some systems: the library is made clearly older
    // than a touched source, and clearly newer than untouched ones.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The library gets an age of 60 seconds and the sources 120, so nothing counts as outdated. A
    // source touched at "now" is then 60 seconds newer than the library.
    QVERIFY(setModified(library, now.addSecs(-60)));
    for (const QString &name : {RecorderDylib::swiftSourceName, RecorderDylib::starterSourceName})
        QVERIFY(setModified(file(name), now.addSecs(-120)));
    if (change == QLatin1String("write"))
        RecorderDylib::writeSources(folder());
    else if (change == QLatin1String("delete"))
        QVERIFY(QFile::remove(library));
    else if (!change.isEmpty())
        QVERIFY(setModified(file(change), now));

    // Only the second build may count below. If it compiles nothing, the log stays missing, which
    // has to read as no calls.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("calls.log"))));
    const test::ShellRun second = build();
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    if (compiles) {
        QCOMPARE(compilerCalls(), (QStringList{"clang", "swiftc"}));
        QVERIFY(second.lines().contains(QStringLiteral("== Baue Recorder-dylib (Template neu/geändert) ==")));
    } else {
        QCOMPARE(compilerCalls(), QStringList());
        // The first heading appears on each run, the one about building only when the compilers
        // are called.
        QCOMPARE(second.lines(), (QStringList{"== Recorder-dylib vorbereiten… ==", "after"}));
    }
}

void RecorderDylibTest::failedCompileEndsTheScript()
{
    RecorderDylib::writeSources(folder());
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("overrides/swiftc.exit")), "1\n"));
    QVERIFY(writeFileAtomically(m_dir->filePath(QStringLiteral("overrides/swiftc.err")),
                                "recorder.swift:1:1: error: cannot find 'UIApplication' in scope\n"));
    const test::ShellRun result = build();
    // The compiler's own exit code becomes that of the script, and its message stays in the output
    // for the user to read.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.output.contains(QStringLiteral("error: cannot find 'UIApplication' in scope")));
    QVERIFY(!result.lines().contains(QStringLiteral("after")));
    // With no library left behind, the next launch compiles again, as in the "library deleted"
    // row.
    QVERIFY(!QFileInfo::exists(file(RecorderDylib::libraryName)));
}

QTEST_GUILESS_MAIN(RecorderDylibTest)
#include "tst_recorderdylib.moc"
