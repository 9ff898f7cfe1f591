/*
 * Has UIDumpProject write its small Xcode project into a temporary folder and checks the result on
 * disk: which files appear, what the Swift sources contain, and how the project and scheme files
 * read. init() prepares a fresh folder before each test function; the tests then call the two
 * writers, writeScreenshotRunner() and writeDriver(), and read the files back through bytesOf().
 * The project file is checked both as literal text and through XcodeProjectInspector, the scheme
 * through Qt's XML reader. Xcode itself is not run, so the checks end at the file contents.
 */
#include "app/automation/UIDumpProject.h"
#include "core/XcodeProjectInspector.h"
#include "core/support/Error.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace tsn;
using tsn::test::filesBelow;
namespace inspector = tsn::XcodeProjectInspector;

namespace {

// When readFile() has no value to give, the result is an empty array, so a missing file shows up
// as a failed comparison instead of an access to an empty optional.
QByteArray bytesOf(const QString &path) { return readFile(path).value_or(QByteArray()); }

// Builds the 24-character identifier for number n: a fixed part and two hex digits padded with
// zero. arg() writes hex digits in lower case, so toUpper() is needed to match the project file;
// 26 becomes "1a" and then "1A".
QString objectId(int n) { return QStringLiteral("FADA000000000000000000%1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

class UIDumpProjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void writesTheScreenshotRunner();
    void rewritesOnEveryCall();
    void writesTheDriver();
    void rootBelowAPlainFileFails();
    void projectFileReadsAsTheRunnerProject();
    void schemeIsWellFormed();

private:
    // Writes the driver project into m_root and returns its project file decoded from UTF-8, so a
    // caller needs no writer call of its own.
    QString projectText();

    // Replaced by init() before each test function. The assignment destroys the previous
    // QTemporaryDir, which removes that folder and its contents, so no test sees the files of
    // another.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void UIDumpProjectTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only a path is put together here. Neither "ScreenshotRun" nor "project" exists yet, so the
    // writers have to create the missing parent folders themselves.
    m_root = m_dir->filePath(QStringLiteral("ScreenshotRun/project"));
}

QString UIDumpProjectTest::projectText()
{
    UIDumpProject::writeDriver(m_root);
    return QString::fromUtf8(bytesOf(m_root + QLatin1Char('/') + UIDumpProject::projectFile));
}

void UIDumpProjectTest::writesTheScreenshotRunner()
{
    // The "ä" takes two bytes in UTF-8, so the byte comparison below would notice a source written
    // in another encoding.
    UIDumpProject::writeScreenshotRunner(QStringLiteral("// Test ä\n"), m_root);
    // The whole list is compared, in order, so an additional file fails the test just as a missing
    // one does.
    QCOMPARE(filesBelow(m_root), (QStringList{QStringLiteral("App/App.swift"),
                                              QStringLiteral("UIDump.xcodeproj/project.pbxproj"),
                                              QStringLiteral("UIDump.xcodeproj/xcshareddata/xcschemes/UIDumpUITests.xcscheme"),
                                              QStringLiteral("UIDumpUITests/Screenshots.swift")}));
    QCOMPARE(bytesOf(m_root + QStringLiteral("/UIDumpUITests/Screenshots.swift")), QStringLiteral("// Test ä\n").toUtf8());

    const QByteArray app = bytesOf(m_root + QStringLiteral("/App/App.swift"));
    QVERIFY(app.contains("struct UIDumpApp: App"));
    QVERIFY(app.contains("WindowGroup"));
    QVERIFY(app.contains("Text(\"UIDump host\")"));
    QVERIFY(app.contains(".padding()"));
}

void UIDumpProjectTest::rewritesOnEveryCall()
{
    UIDumpProject::writeScreenshotRunner(QStringLiteral("// eins\n"), m_root);
    const QString project = m_root + QLatin1Char('/') + UIDumpProject::projectFile;
    // The project file as first written is the reference for the second call.
    const QByteArray fixed = bytesOf(project);
    // Damages the project file on purpose: the next call has to write it again even though a file
    // is already there, and not just fill gaps.
    QVERIFY(writeFileAtomically(project, "verändert"));
    QVERIFY(writeFileAtomically(m_root + QStringLiteral("/UIDumpUITests/Fremd.swift"), "// bleibt"));

    // A different source text than in the first call, so that a leftover Screenshots.swift would
    // be told apart from a rewritten one.
    UIDumpProject::writeScreenshotRunner(QStringLiteral("// zwei\n"), m_root);
    QCOMPARE(bytesOf(project), fixed);
    QCOMPARE(bytesOf(m_root + QStringLiteral("/UIDumpUITests/Screenshots.swift")), QByteArray("// zwei\n"));
    // Nothing else is removed.
    QCOMPARE(bytesOf(m_root + QStringLiteral("/UIDumpUITests/Fremd.swift")), QByteArray("// bleibt"));
}

void UIDumpProjectTest::writesTheDriver()
{
    UIDumpProject::writeDriver(m_root);
    QCOMPARE(filesBelow(m_root), (QStringList{QStringLiteral("App/App.swift"),
                                              QStringLiteral("UIDump.xcodeproj/project.pbxproj"),
                                              QStringLiteral("UIDump.xcodeproj/xcshareddata/xcschemes/UIDumpUITests.xcscheme"),
                                              QStringLiteral("UIDumpUITests/Dump.swift")}));
    const QString dump = QString::fromUtf8(bytesOf(m_root + QStringLiteral("/UIDumpUITests/Dump.swift")));
    QVERIFY(dump.contains(QStringLiteral("final class Dump: XCTestCase")));
    QVERIFY(dump.contains(QStringLiteral("func testDriver()")));
    QVERIFY(dump.contains(QStringLiteral("private func writeState(seq: Int, app: XCUIApplication, stateURL: URL, shotURL: URL)")));
    // The closing quote belongs to the pattern: it pins the default to exactly the prefix, so a
    // longer identifier that merely begins with it does not match.
    QVERIFY(dump.contains(QStringLiteral("environment[\"UIDUMP_BUNDLE_ID\"] ?? \"") + UIDumpProject::bundleIdentifierPrefix
                          + QLatin1Char('"')));
    // These are literal pieces of the Swift source, with its own escapes escaped once more for
    // C++: the entry for SEQ looks for "SEQ \(seq)\n" with the backslashes in the file.
    for (const char *marker : {"\"cmd.txt\"", "\"state.txt\"", "\"shot.png\"", "\"ready.txt\"", "\"SEQ \\(seq)\\n\"",
                               "case \"TAP\":", "case \"TAPXY\":", "case \"STOP\":", "identifier == %@ OR label == %@",
                               "timeout: 5", "timeout: 20", "< 900", "forTimeInterval: 0.3", "forTimeInterval: 0.6",
                               "maxSplits: 2, omittingEmptySubsequences: false"}) {
        QVERIFY2(dump.contains(QString::fromUtf8(marker)), marker);
    }
    // Leftovers of an earlier session go before the driver announces its folder, so a
    // new session never reads an old state or readiness and an old command never runs.
    const qsizetype removal = dump.indexOf(QStringLiteral("removeItem"));
    // Searches backwards from the first removeItem, so the loop header it finds stands before the
    // removal.
    const qsizetype leftovers = dump.lastIndexOf(QStringLiteral("for url in [cmdURL, stateURL, readyURL]"), removal);
    QVERIFY(leftovers >= 0);
    // Positions in the source text stand for the order of execution: remove, print the folder,
    // write state 0, report ready. A marker missing on the right-hand side gives index -1, which
    // fails its comparison as well.
    QVERIFY(removal < dump.indexOf(QStringLiteral("print(\"TSN-DOCS \"")));
    QVERIFY(dump.indexOf(QStringLiteral("print(\"TSN-DOCS \"")) < dump.indexOf(QStringLiteral("writeState(seq: 0")));
    QVERIFY(dump.indexOf(QStringLiteral("writeState(seq: 0")) < dump.indexOf(QStringLiteral("\"ready\".write")));
}

void UIDumpProjectTest::rootBelowAPlainFileFails()
{
    // A plain file where a folder is needed makes creating the root fail whatever the permissions
    // are, so the test also works for a privileged user.
    const QString file = m_dir->filePath(QStringLiteral("datei"));
    QVERIFY(writeFileAtomically(file, "x"));
    const QString root = file + QStringLiteral("/project");
    try {
        UIDumpProject::writeDriver(root);
        // Reached only when the writer returned normally; QFAIL records the failure and leaves the
        // test function.
        QFAIL("wrote below a plain file");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("konnte nicht angelegt werden")), qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(Error, UIDumpProject::writeScreenshotRunner(QStringLiteral("//"), root));
    // The failed calls must leave no trace: the file in the way keeps its content, and the listing
    // below, hidden entries included, finds nothing new beside it.
    QCOMPARE(bytesOf(file), QByteArray("x"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("datei")});
}

void UIDumpProjectTest::projectFileReadsAsTheRunnerProject()
{
    const QString text = projectText();
    const QByteArray bytes = text.toUtf8();
    // Compared literally, tabs and line breaks included, because the inspector's results further
    // down say nothing about the exact layout.
    QVERIFY(text.startsWith(QStringLiteral("// !$*UTF8*$!\n{\n")));
    QVERIFY(text.contains(QStringLiteral("\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 77;\n")));

    // Our own reader sees the two targets, the app first.
    const QList<inspector::Target> targets = inspector::targets(bytes);
    // Must come before the indexing below: a failed QCOMPARE leaves the function, so targets[1] is
    // not touched when there are fewer than two.
    QCOMPARE(targets.size(), 2);
    QCOMPARE(targets[0].name, QStringLiteral("UIDump"));
    QCOMPARE(targets[0].productType, QStringLiteral("com.apple.product-type.application"));
    QCOMPARE(targets[1].name, QStringLiteral("UIDumpUITests"));
    QCOMPARE(targets[1].productType, QStringLiteral("com.apple.product-type.bundle.ui-testing"));
    QCOMPARE(inspector::primaryApp(bytes), std::optional(inspector::PrimaryApp{QStringLiteral("UIDump"), SimPlatform::IOS}));
    QCOMPARE(inspector::projectSDKRoot(bytes), std::optional(QStringLiteral("iphoneos")));
    QCOMPARE(inspector::knownRegions(bytes), QStringList{QStringLiteral("en")});

    // Settings per configuration list: app, project, test bundle; Debug and Release alike.
    const inspector::ConfigurationLists lists = inspector::configurationLists(bytes);
    // Goes from a configuration list to its configurations' identifiers and from each of these to
    // the setting's value. A configuration without the setting adds a default value instead of
    // being skipped, so the gap shows in the comparison.
    const auto settingOf = [&](const char *key, int list) {
        const inspector::SettingMap map = inspector::buildSettingValues(QByteArrayView(key), bytes);
        QStringList values;
        for (const QByteArrayView id : lists.value(objectId(list).toLatin1()))
            values.append(map.value(id));
        return values;
    };
    const QString prefix = UIDumpProject::bundleIdentifierPrefix;
    // QStringList(2, x) holds the same value twice, once for each of the two configurations. The
    // numbers select the list: 0x0A is the app's, 0x0D the project's and 0x16 the test bundle's.
    QCOMPARE(settingOf("PRODUCT_BUNDLE_IDENTIFIER = ", 0x0A), QStringList(2, prefix + QStringLiteral(".UIDumpHost")));
    QCOMPARE(settingOf("PRODUCT_BUNDLE_IDENTIFIER = ", 0x16), QStringList(2, prefix + QStringLiteral(".UIDumpUITests")));
    QCOMPARE(settingOf("CODE_SIGNING_ALLOWED = ", 0x0D), QStringList(2, QStringLiteral("NO")));
    QCOMPARE(settingOf("IPHONEOS_DEPLOYMENT_TARGET = ", 0x0D), QStringList(2, QStringLiteral("18.0")));
    QCOMPARE(settingOf("TEST_TARGET_NAME = ", 0x16), QStringList(2, QStringLiteral("UIDump")));
    QCOMPARE(settingOf("INFOPLIST_KEY_UILaunchScreen_Generation = ", 0x0A), QStringList(2, QStringLiteral("YES")));

    // The sources come from two folders synchronised with the project (objectVersion 77).
    for (const auto &[id, path] : {std::pair{0x05, "App"}, std::pair{0x11, "UIDumpUITests"}}) {
        const QString group = objectId(id) + QStringLiteral(" /* ") + QString::fromLatin1(path)
                              + QStringLiteral(" */ = {\n\t\t\tisa = PBXFileSystemSynchronizedRootGroup;\n\t\t\tpath = ")
                              + QString::fromLatin1(path) + QLatin1Char(';');
        QVERIFY2(text.contains(group), qPrintable(group));
    }
    // Folders synchronised with the project bring in their files by themselves, so no file may be
    // entered singly as well.
    QVERIFY(!text.contains(QStringLiteral("PBXBuildFile")));
    QVERIFY(text.contains(QStringLiteral("\trootObject = ") + objectId(0x01) + QStringLiteral(" /* Project object */;\n}")));

    // Braces and parentheses balance, and never close before they open.
    int braces = 0;
    int parentheses = 0;
    for (const QChar c : text) {
        braces += c == QLatin1Char('{') ? 1 : c == QLatin1Char('}') ? -1 : 0;
        parentheses += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        // Checked at each character because a final sum of zero is not enough: "}{" also sums to 0
        // but drops to -1 at its first character. Quoted text counts too, so a lone brace in a
        // string would fail here.
        QVERIFY(braces >= 0 && parentheses >= 0);
    }
    QCOMPARE(braces, 0);
    QCOMPARE(parentheses, 0);

    // Exactly the 26 fixed identifiers, each defined once.
    QSet<QString> ids;
    // Four fixed characters and 20 hex digits; the word boundaries keep a longer run of digits
    // from matching in part.
    static const QRegularExpression id(QStringLiteral("\\bFADA[0-9A-F]{20}\\b"));
    for (const QRegularExpressionMatch &match : id.globalMatch(text))
        ids.insert(match.captured());
    QSet<QString> expected;
    for (int n = 0x01; n <= 0x1A; ++n)
        expected.insert(objectId(n));
    // The comparison works both ways, so an unknown identifier fails like an unused one. A set
    // drops repeats, which is why the definitions are counted separately below.
    QCOMPARE(ids, expected);
    for (const QString &each : expected) {
        const QRegularExpression definition(QStringLiteral("\n\t\t") + each + QStringLiteral("( /\\*[^*]*\\*/)? = \\{"));
        QCOMPARE(text.count(definition), 1);
    }
}

void UIDumpProjectTest::schemeIsWellFormed()
{
    UIDumpProject::writeDriver(m_root);
    QXmlStreamReader xml(bytesOf(m_root + QLatin1Char('/') + UIDumpProject::schemeFile));
    QStringList references; // blueprint, name and container of every buildable reference
    QStringList entries;
    QString testConfiguration;
    QString skipped;
    // atEnd() also becomes true on a parse error, so broken XML ends the loop early and is
    // reported only by the hasError() check after it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("Scheme")) {
            QCOMPARE(a.value(QLatin1String("LastUpgradeVersion")), QLatin1String("2700"));
            QCOMPARE(a.value(QLatin1String("version")), QLatin1String("1.7"));
        } else if (xml.name() == QLatin1String("BuildAction")) {
            QCOMPARE(a.value(QLatin1String("parallelizeBuildables")), QLatin1String("YES"));
            QCOMPARE(a.value(QLatin1String("buildImplicitDependencies")), QLatin1String("YES"));
        } else if (xml.name() == QLatin1String("BuildActionEntry")) {
            // The flags are joined in the order of this key list, not of the file, so the order of
            // the attributes does not matter. A missing attribute leaves an empty place in the
            // joined text and fails the comparison.
            QStringList flags;
            for (const char *key : {"buildForTesting", "buildForRunning", "buildForProfiling", "buildForArchiving",
                                    "buildForAnalyzing"})
                flags.append(a.value(QLatin1String(key)).toString());
            entries.append(flags.join(QLatin1Char(' ')));
        } else if (xml.name() == QLatin1String("BuildableReference")) {
            references.append(a.value(QLatin1String("BlueprintIdentifier")) + QLatin1Char(' ')
                              + a.value(QLatin1String("BuildableName")) + QLatin1Char(' ')
                              + a.value(QLatin1String("ReferencedContainer")));
        } else if (xml.name() == QLatin1String("TestAction")) {
            testConfiguration = a.value(QLatin1String("buildConfiguration")).toString();
            QCOMPARE(a.value(QLatin1String("shouldUseLaunchSchemeArgsEnv")), QLatin1String("YES"));
            QVERIFY(a.value(QLatin1String("selectedDebuggerIdentifier")).contains(QLatin1String("LLDB")));
            QVERIFY(a.value(QLatin1String("selectedLauncherIdentifier")).contains(QLatin1String("LLDB")));
        } else if (xml.name() == QLatin1String("TestableReference")) {
            skipped = a.value(QLatin1String("skipped")).toString();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Read with the key list above: the first entry is built for testing, running and analyzing,
    // the second for testing and analyzing only.
    QCOMPARE(entries, (QStringList{QStringLiteral("YES YES NO NO YES"), QStringLiteral("YES NO NO NO YES")}));
    const QString app = objectId(0x09) + QStringLiteral(" UIDump.app container:UIDump.xcodeproj");
    const QString tests = objectId(0x15) + QStringLiteral(" UIDumpUITests.xctest container:UIDump.xcodeproj");
    // Compared in document order with repeats kept: the app is referred to once and the test
    // bundle twice.
    QCOMPARE(references, (QStringList{app, tests, tests}));
    // Both strings stay empty if their element never occurs, so these lines also prove that the
    // elements exist.
    QCOMPARE(testConfiguration, QStringLiteral("Debug"));
    QCOMPARE(skipped, QStringLiteral("NO"));
}

// The tests touch only files and text, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(UIDumpProjectTest)
#include "tst_uidumpproject.moc"
