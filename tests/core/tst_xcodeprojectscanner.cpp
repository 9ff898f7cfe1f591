#include "core/XcodeProjectScanner.h"
#include "tests/support/TestSupport.h"

#include "core/MetadataStore.h"
#include "core/PbxprojIndex.h"
#include "core/support/Files.h"

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tsn;
using Scanner = tsn::XcodeProjectScanner;

namespace {

// One application target of a generated project file; empty fields are left out.
struct App {
    QByteArray sdk;
    QByteArray version;
    QByteArray bundleID;
    QByteArray name;
};

// The name and product type of a generated target; the default is an application "App<n>".
// `embeds`: the numbers (from 1) of the targets it depends on, each a digit.
struct Kind {
    QByteArray target;
    QByteArray productType;
    QByteArray embeds = {};
};

QByteArray projectSection(const char *kind, const QByteArray &body)
{
    return QByteArray("/* Begin ") + kind + " section */\n" + body + "/* End " + kind + " section */\n";
}

// The Debug configuration `id` with the settings of `app` that are not empty.
QByteArray debugConfiguration(const QByteArray &id, const App &app)
{
    QByteArray configuration =
        "\t\t" + id + " /* Debug */ = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n";
    const std::pair<const char *, QByteArray> settings[] = {{"SDKROOT", app.sdk},
                                                           {"MARKETING_VERSION", app.version},
                                                           {"PRODUCT_BUNDLE_IDENTIFIER", app.bundleID},
                                                           {"PRODUCT_NAME", app.name}};
    for (const auto &[key, value] : settings) {
        if (!value.isEmpty())
            configuration += "\t\t\t\t" + QByteArray(key) + " = " + value + ";\n";
    }
    return configuration + "\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n";
}

QByteArray configurationList(const QByteArray &id, const QByteArray &configuration)
{
    return "\t\t" + id + " /* list */ = {\n\t\t\tisa = XCConfigurationList;\n\t\t\tbuildConfigurations = (\n\t\t\t\t"
           + configuration + " /* Debug */,\n\t\t\t);\n\t\t};\n";
}

// A project file in Xcode's layout with one target, configuration and list per app; the
// targets are applications "App<n>" unless `kinds` says otherwise. With `project`, a
// project object whose Debug configuration holds those settings.
QByteArray projectText(const QList<App> &apps, const QList<Kind> &kinds = {}, const std::optional<App> &project = {})
{
    QByteArray targets, configurations, lists, dependencies;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const Kind kind = kinds.value(i, {"App" + n, "application"});
        targets += "\t\tT" + n + " /* " + kind.target + " */ = {\n\t\t\tisa = PBXNativeTarget;\n"
                   "\t\t\tbuildConfigurationList = L" + n + " /* list */;\n\t\t\tdependencies = (\n";
        for (const char embedded : kind.embeds) {
            const QByteArray dependency = "D" + n + embedded;
            targets += "\t\t\t\t" + dependency + " /* PBXTargetDependency */,\n";
            dependencies += "\t\t" + dependency + " /* PBXTargetDependency */ = {\n\t\t\tisa = PBXTargetDependency;\n"
                            "\t\t\ttarget = T" + embedded + " /* target */;\n\t\t};\n";
        }
        targets += "\t\t\t);\n\t\t\tname = \"" + kind.target + "\";\n"
                   "\t\t\tproductType = \"com.apple.product-type." + kind.productType + "\";\n\t\t};\n";
        configurations += debugConfiguration("C" + n, apps[i]);
        lists += configurationList("L" + n, "C" + n);
    }
    QByteArray projectObject;
    if (project) {
        projectObject = projectSection("PBXProject", "\t\tP0 /* Project object */ = {\n\t\t\tisa = PBXProject;\n"
                                                     "\t\t\tbuildConfigurationList = LP /* list */;\n\t\t};\n");
        configurations += debugConfiguration("CP", *project);
        lists += configurationList("LP", "CP");
    }
    return "// !$*UTF8*$!\n{\n\tobjects = {\n" + projectSection("PBXNativeTarget", targets) + projectObject
           + projectSection("PBXTargetDependency", dependencies)
           + projectSection("XCBuildConfiguration", configurations)
           + projectSection("XCConfigurationList", lists) + "\t};\n}\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeFileAtomically(path, bytes));
}

// <root>/<package>.xcodeproj/project.pbxproj
void writeProject(const QString &package, const QByteArray &text)
{
    writeFile(package + QStringLiteral("/project.pbxproj"), text);
}

QStringList names(const QList<XcodeProject> &projects)
{
    QStringList result;
    for (const XcodeProject &p : projects)
        result.append(p.name);
    return result;
}

QString relative(const QString &root, const std::optional<QString> &path)
{
    return path ? QDir(root).relativeFilePath(*path) : QString();
}

// The columns of a table of scanned projects that every such table has.
void addProjectColumns()
{
    QTest::addColumn<QString>("folder"); // id below the projects folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bundleID");         // empty: none
    QTest::addColumn<QString>("marketingVersion"); // empty: none
    QTest::addColumn<QList<AppPlatform>>("platforms");
    QTest::addColumn<QMap<QString, QString>>("versions");
}

QString fixture(const QString &relativePath)
{
    return test::sharedFixtures() + QLatin1Char('/') + relativePath;
}

} // namespace

class XcodeProjectScannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void settingValues_data();
    void settingValues();
    void preferredBundleID_data();
    void preferredBundleID();
    void productName_data();
    void productName();
    void strippingPlatformSuffix_data();
    void strippingPlatformSuffix();
    void firstMarketingVersionSkipsReferences();
    void referencedAppIdentifierIsNone();
    void oneAppTargetMakesTheRecord_data();
    void oneAppTargetMakesTheRecord();
    void platformsAndVersionsOfApplicationTargets();
    void lanesOfAFastfile();

    void topLevelFoldersInLocaleOrder();
    void projectSearchDepthAndSkippedFolders();
    void nestedPackageNamesItsFolder();
    void distinctBundleIDsMakeOneAppPerFolder();
    void platformFoldersNameNoApp();
    void runnersOfOneApp_data();
    void runnersOfOneApp();
    void projectsWithoutAnAppNeverSpeak_data();
    void projectsWithoutAnAppNeverSpeak();
    void preferredItemRules();
    void unreadableProjectFilesAreDropped();
    void specialFilesInAClonedProject_data();
    void specialFilesInAClonedProject();
    void fastfileInAChildFolder();
    void fastlaneFolderAboveTheProject();
    void missingRootAndHomeFolder();

    void realWorkspaceOrder();
    void realWorkspace_data();
    void realWorkspace();
    void realProjects_data();
    void realProjects();

private:
    QTemporaryDir m_realRoot;
    QList<XcodeProject> m_realProjects;
};

void XcodeProjectScannerTest::settingValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("values");
    const char *key = "PRODUCT_BUNDLE_IDENTIFIER = ";
    QTest::newRow("distinct, in file order")
        << QByteArray("\t\tPRODUCT_BUNDLE_IDENTIFIER = b.c;\n PRODUCT_BUNDLE_IDENTIFIER = a;\nPRODUCT_BUNDLE_IDENTIFIER = b.c;\n")
        << QStringList{"b.c", "a"};
    QTest::newRow("longer keys match the prefix")
        << QByteArray("PRODUCT_BUNDLE_IDENTIFIER_ROOT = root.id;\n") << QStringList{"root.id"};
    QTest::newRow("quotes and references")
        << (QByteArray(key) + "\"q.id\";\n" + key + "\"$(ROOT).x\";\n" + key + "\"\";\n") << QStringList{"q.id"};
    QTest::newRow("references with braces")
        << (QByteArray(key) + "\"${PREFIX}.x\";\n" + key + "${TARGET_NAME};\n" + key + "b.id;\n") << QStringList{"b.id"};
    QTest::newRow("not at the start of a line")
        << QByteArray("x PRODUCT_BUNDLE_IDENTIFIER = no;\n\"PRODUCT_BUNDLE_IDENTIFIER[sdk=*]\" = no;") << QStringList{};
    QTest::newRow("no ' = '") << QByteArray("PRODUCT_BUNDLE_IDENTIFIER=no;\nPRODUCT_BUNDLE_IDENTIFIER") << QStringList{};
    QTest::newRow("Unicode spaces trimmed")
        << QByteArray("\xC2\xA0\tPRODUCT_BUNDLE_IDENTIFIER = \xE2\x80\x83sp.id;\xE3\x80\x80\n") << QStringList{"sp.id"};
}

void XcodeProjectScannerTest::settingValues()
{
    QFETCH(QByteArray, text);
    QTEST(Scanner::settingValues("PRODUCT_BUNDLE_IDENTIFIER", text), "values");
}

void XcodeProjectScannerTest::preferredBundleID_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("choice"); // empty: none
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("test bundle dropped, fewer components win")
        << QStringList{"com.example.app.uitests", "com.example.app", "com.example.app.widget"} << "com.example.app";
    QTest::newRow("only test bundles stay candidates")
        << QStringList{"com.example.app.Tests", "com.example.UITests"} << "com.example.UITests";
    QTest::newRow("Xcode's default test identifiers dropped")
        << QStringList{"com.example.AppTests", "com.example.AppUITests", "com.example.app.widget"}
        << "com.example.app.widget";
    QTest::newRow("equal components: shorter") << QStringList{"com.example.long", "com.example.ab"} << "com.example.ab";
    QTest::newRow("equal length: plain order") << QStringList{"com.b.x", "com.B.x", "com.a.x"} << "com.B.x";
    QTest::newRow("empty components ignored") << QStringList{"a.b.c", "a..b"} << "a..b";
}

void XcodeProjectScannerTest::preferredBundleID()
{
    QFETCH(QStringList, values);
    QFETCH(QString, choice);
    QCOMPARE(Scanner::preferredBundleID(values), choice.isEmpty() ? std::nullopt : std::optional(choice));
}

void XcodeProjectScannerTest::productName_data()
{
    QTest::addColumn<QList<App>>("apps");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::newRow("reference gives no name") << QList<App>{{"", "", "a.b", "\"$(TARGET_NAME)\""}} << "a.b" << "";
    QTest::newRow("reference with braces gives no name")
        << QList<App>{{"", "", "a.b", "\"${TARGET_NAME}\""}} << "a.b" << "";
    QTest::newRow("the app's own blocks without a name: no other target's")
        << QList<App>{{"", "", "a.b", "\"$(TARGET_NAME)\""}, {"", "", "a.b.share", "Share"}} << "a.b" << "";
    QTest::newRow("preferred bundle identifier")
        << QList<App>{{"", "", "a.widget", "Widget"}, {"", "", "a.b", "\"My App iOS\""}} << "a.b" << "My App";
    QTest::newRow("most frequent name")
        << QList<App>{{"", "", "x.1", "Share"}, {"", "", "x.2", "Main macOS"}, {"", "", "x.3", "Main"},
                      {"", "", "x.4", "Share"}, {"", "", "x.5", "\"Main iOS\""}}
        << "none.matches" << "Main";
    QTest::newRow("ties go to the first met") << QList<App>{{"", "", "", "B"}, {"", "", "", "A"}} << "" << "B";
}

void XcodeProjectScannerTest::productName()
{
    QFETCH(QList<App>, apps);
    QFETCH(QString, preferred);
    QFETCH(QString, name);
    const auto result = Scanner::productName(projectText(apps), preferred.isEmpty() ? std::nullopt : std::optional(preferred));
    QCOMPARE(result, name.isEmpty() ? std::nullopt : std::optional(name));

    // The display name wins over the product name within a block; a block that never
    // closes runs to the end of the text.
    const QByteArray display = "buildSettings = {\n\tPRODUCT_NAME = Product;\n\tINFOPLIST_KEY_CFBundleDisplayName = "
                               "\"Shown \";\n};\nbuildSettings = {\n\tPRODUCT_NAME = Open;\n};\n"
                               "buildSettings = {\n\tPRODUCT_NAME = Open;\n";
    QCOMPARE(Scanner::productName(display, std::nullopt), std::optional<QString>(QStringLiteral("Open")));
    QCOMPARE(Scanner::productName(display.left(display.indexOf("};")), std::nullopt),
             std::optional<QString>(QStringLiteral("Shown")));
}

void XcodeProjectScannerTest::strippingPlatformSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("iOS") << "Focus iOS" << "Focus";
    QTest::newRow("only once") << "App Mac Mac" << "App Mac";
    QTest::newRow("first suffix in the list wins") << "Tool macOS" << "Tool";
    QTest::newRow("case-sensitive") << "App ios" << "App ios";
    QTest::newRow("needs the space") << "NetNewsWireiOS" << "NetNewsWireiOS";
    QTest::newRow("rest trimmed") << "App \t watchOS" << "App";
    QTest::newRow("part of the name after \"for\"") << "VLC for iOS" << "VLC for iOS";
}

void XcodeProjectScannerTest::strippingPlatformSuffix()
{
    QFETCH(QString, name);
    QTEST(Scanner::strippingPlatformSuffix(name), "stripped");
}

void XcodeProjectScannerTest::firstMarketingVersionSkipsReferences()
{
    QCOMPARE(Scanner::firstMarketingVersion("MARKETING_VERSION = \"$(VERSION)\";\nMARKETING_VERSION = \"\";\n"
                                            "\t\tMARKETING_VERSION = 2.3;\nMARKETING_VERSION = 9;"),
             std::optional<QString>(QStringLiteral("2.3")));
    QVERIFY(!Scanner::firstMarketingVersion("MARKETING_VERSION = $(V);"));
}

void XcodeProjectScannerTest::platformsAndVersionsOfApplicationTargets()
{
    const QByteArray text = projectText({{"iphoneos", "1.0", "", ""},
                                         {"macosx", "2.0", "", ""},
                                         {"iphonesimulator", "1.1", "", ""},
                                         {"watchos", "3.0", "", ""},
                                         {"\"macosx14.0\"", "", "", ""}});
    QCOMPARE(Scanner::platforms(text), (QList<AppPlatform>{AppPlatform::MacOS, AppPlatform::IOS}));
    // Later targets of a platform overwrite earlier ones; targets without a version add none.
    const QMap<QString, QString> versions{{QStringLiteral("macOS"), QStringLiteral("2.0")},
                                          {QStringLiteral("iOS"), QStringLiteral("1.1")}};
    QCOMPARE(Scanner::marketingVersionByPlatform(text), versions);
    // Without an SDK of their own, targets take the project's.
    QCOMPARE(Scanner::platforms(XcodeProjectInspector::TargetsAndSDKRoot{
                 XcodeProjectInspector::targets(projectText({{"", "4.0", "", ""}})), QStringLiteral("macosx"), {}}),
             QList<AppPlatform>{AppPlatform::MacOS});
    QVERIFY(Scanner::platforms(projectText({{"", "4.0", "", ""}})).isEmpty());
    // A target that names its platforms decides over the project's SDK: a Mac sample app
    // in an iPhone project.
    QByteArray sample = projectText({{"", "4.0", "", ""}});
    sample.replace("MARKETING_VERSION", "SUPPORTED_PLATFORMS = macosx;\n\t\t\t\tMARKETING_VERSION");
    const XcodeProjectInspector::TargetsAndSDKRoot inPhoneProject{XcodeProjectInspector::targets(sample),
                                                                  QStringLiteral("iphoneos"), {}};
    QCOMPARE(Scanner::platforms(inPhoneProject), QList<AppPlatform>{AppPlatform::MacOS});
    QCOMPARE(Scanner::marketingVersionByPlatform(inPhoneProject), (QMap<QString, QString>{{"macOS", "4.0"}}));

    // A reference is no version: the platform falls back to the project's literal one.
    QCOMPARE(Scanner::marketingVersionByPlatform(projectText({{"iphoneos", "\"$(FLUTTER_BUILD_NAME)\"", "", ""},
                                                              {"macosx", "\"${VERSION}\"", "", ""}})),
             (QMap<QString, QString>{}));
    // Xcode's multiplatform targets: "SDKROOT = auto" builds for what SUPPORTED_PLATFORMS names.
    QByteArray multiplatform = projectText({{"auto", "5.0", "", ""}, {"", "6.0", "", ""}});
    multiplatform.replace("SDKROOT = auto;\n", "SDKROOT = auto;\n\t\t\t\tSUPPORTED_PLATFORMS = \"iphoneos iphonesimulator "
                                              "macosx xros\";\n");
    QCOMPARE(Scanner::platforms(multiplatform), (QList<AppPlatform>{AppPlatform::MacOS, AppPlatform::IOS}));
    QCOMPARE(Scanner::marketingVersionByPlatform(multiplatform),
             (QMap<QString, QString>{{QStringLiteral("macOS"), QStringLiteral("5.0")},
                                     {QStringLiteral("iOS"), QStringLiteral("5.0")}}));
}

void XcodeProjectScannerTest::referencedAppIdentifierIsNone()
{
    // The app's identifier comes from a configuration file; only its tests' are written out.
    const QByteArray text = projectText({{"iphoneos", "", "\"${PREFIX}.app\"", "\"My App\""},
                                         {"iphoneos", "", "\"${PREFIX}.app.share\"", "Share"},
                                         {"iphoneos", "", "org.example.AppTests", ""}});
    const Scanner::FileFacts facts = Scanner::facts(PbxprojIndex(text));
    QCOMPARE(facts.bundleID, std::nullopt);
    QCOMPARE(facts.productName, std::optional<QString>(QStringLiteral("My App")));
    // A literal identifier of the app is still taken over a referenced extension's.
    const Scanner::FileFacts literal = Scanner::facts(
        PbxprojIndex(projectText({{"iphoneos", "", "com.example.app", "Main"}, {"iphoneos", "", "\"$(A).x\"", "X"}})));
    QCOMPARE(literal.bundleID, std::optional<QString>(QStringLiteral("com.example.app")));
    QCOMPARE(literal.productName, std::optional<QString>(QStringLiteral("Main")));
    // Without any identifier written out, the names decide as before: the first of the most
    // frequent.
    const Scanner::FileFacts noneWritten = Scanner::facts(PbxprojIndex(
        projectText({{"iphoneos", "", "", "MyApp"}, {"iphoneos", "", "\"$(APP_ID).share\"", "Share"}})));
    QCOMPARE(noneWritten.bundleID, std::nullopt);
    QCOMPARE(noneWritten.productName, std::optional<QString>(QStringLiteral("MyApp")));
}

// Identifier, name and version of a record come from one app target together: never from a
// test bundle, an extension or another app.
void XcodeProjectScannerTest::oneAppTargetMakesTheRecord_data()
{
    QTest::addColumn<QList<App>>("apps");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<std::optional<App>>("project"); // the project object's settings; none: no object
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QString>("bundleID"); // empty: none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<AppPlatform>>("platforms");
    QTest::addColumn<QMap<QString, QString>>("versions");

    using V = QMap<QString, QString>;
    const QList<AppPlatform> ios{AppPlatform::IOS};
    const QList<AppPlatform> mac{AppPlatform::MacOS};
    const QByteArray targetName = "\"$(TARGET_NAME)\"";
    const std::optional<App> none;
    QTest::newRow("screenshot UI-test target with a shorter identifier")
        << QList<App>{{"iphoneos", "", "com.example.Screenshots", "Screenshots"},
                      {"iphoneos", "2.0", "com.example.Example-App", targetName}}
        << QList<Kind>{{"Screenshots", "bundle.ui-testing"}, {"Example", "application"}} << none << "Example"
        << "com.example.Example-App" << "Example" << "2.0" << ios << V{{"iOS", "2.0"}};
    QTest::newRow("version in a configuration file, a test bundle's literal")
        << QList<App>{{"macosx", "\"$(FLUTTER_BUILD_NAME)\"", "com.example.app", targetName},
                      {"macosx", "1.0", "com.example.app.RunnerTests", ""}}
        << QList<Kind>{{"Runner", "application"}, {"RunnerTests", "bundle.unit-test"}} << none << "Runner"
        << "com.example.app" << "" << "" << mac << V{};
    QTest::newRow("identifier in a configuration file, an extension's literal")
        << QList<App>{{"iphoneos", "", "\"$(APP_ID)\"", "Home"}, {"iphoneos", "2.0", "io.example.app.Widgets", "Widgets"}}
        << QList<Kind>{{"Home", "application"}, {"Widgets", "app-extension"}} << none << "" << "" << "Home" << "" << ios
        << V{};
    QTest::newRow("named like the project file, beside previews and an App Clip")
        << QList<App>{{"iphoneos", "0.1", "com.game.p", "BoardPreview"},
                      {"iphoneos", "1.0", "com.game.Clip", "Clip"},
                      {"iphoneos", "3.0", "com.game.GameTests", "Game"},
                      {"iphoneos", "0.2", "com.game.q", "Other"}}
        << QList<Kind>{{"BoardPreview", "application"}, {"GameClip", "application.on-demand-install-capable"},
                       {"Game", "application"}, {"Other", "application"}} << none
        << "Game" << "com.game.GameTests" << "Game" << "3.0" << ios << V{{"iOS", "3.0"}};
    QTest::newRow("previews never win")
        << QList<App>{{"iphoneos", "0.1", "com.chess.p", "ChessPreviews"}, {"iphoneos", "2.0", "com.chess", "Chess"}}
        << QList<Kind>{{"ChessPreviews", "application"}, {"Chess", "application"}}
        << none << "" << "com.chess" << "Chess"
        << "2.0" << ios << V{{"iOS", "2.0"}};
    QTest::newRow("iOS before macOS and watchOS")
        << QList<App>{{"macosx", "1.1", "com.x.mac", "\"X Mac\""},
                      {"watchos", "1.2", "com.x.watch", "W"},
                      {"iphoneos", "1.3", "com.x.ios", "\"X iOS\""}}
        << QList<Kind>{{"XMac", "application"}, {"XWatch", "application"}, {"XPhone", "application"}} << none << ""
        << "com.x.ios" << "X" << "1.3" << QList<AppPlatform>{AppPlatform::MacOS, AppPlatform::IOS}
        << V{{"macOS", "1.1"}, {"iOS", "1.3"}};
    QTest::newRow("a target named for the App Store")
        << QList<App>{{"macosx", "1.0", "com.note.beta", "Note"}, {"macosx", "1.0", "com.note", "Note"}}
        << QList<Kind>{{"Note", "application"}, {"Note-AppStore", "application"}}
        << none << "Note" << "com.note" << "Note"
        << "1.0" << mac << V{{"macOS", "1.0"}};
    QTest::newRow("an iMessage app stands on its own")
        << QList<App>{{"iphoneos", "1.0", "com.m.stickers", "Stickers"}, {"iphoneos", "1.0", "com.m.stickers.ext", "Ext"}}
        << QList<Kind>{{"Stickers", "application.messages"}, {"StickerPack", "app-extension.messages-sticker-pack"}}
        << none
        << "" << "com.m.stickers" << "Stickers" << "1.0" << ios << V{{"iOS", "1.0"}};
    QTest::newRow("a watch app without a main app")
        << QList<App>{{"watchos", "1.0", "com.w.watchkitapp", "Watch"}}
        << QList<Kind>{{"Watch", "application.watchapp2-container"}}
        << none << "" << "com.w.watchkitapp" << "Watch" << "1.0"
        << QList<AppPlatform>{} << V{};
    QTest::newRow("$(TARGET_NAME) is the target's name")
        << QList<App>{{"iphoneos", "", "com.vpn", "\"${TARGET_NAME}\""}} << QList<Kind>{{"ExampleVPN", "application"}}
        << none
        << "iOS" << "com.vpn" << "ExampleVPN" << "" << ios << V{};
    QTest::newRow("template names say nothing")
        << QList<App>{{"iphoneos", "", "com.cap", targetName}} << QList<Kind>{{"App", "application"}} << none << "App"
        << "com.cap" << "" << "" << ios << V{};
    QTest::newRow("identifier, name and version inherited from the project")
        << QList<App>{{"iphoneos", "", "", ""}, {"macosx", "", "", ""}}
        << QList<Kind>{{"Shelf (iOS)", "application"}, {"Shelf (macOS)", "application"}}
        << std::optional<App>({"", "1.5", "com.example.shelf", "Shelf"}) << "Shelf" << "com.example.shelf" << "Shelf"
        << "1.5" << QList<AppPlatform>{AppPlatform::MacOS, AppPlatform::IOS} << V{{"iOS", "1.5"}, {"macOS", "1.5"}};
    QTest::newRow("the target's own line before the project's")
        << QList<App>{{"iphoneos", "2.0", "", ""}} << QList<Kind>{{"Main", "application"}}
        << std::optional<App>({"macosx", "1.0", "com.example.main", "\"$(TARGET_NAME)\""}) << "" << "com.example.main"
        << "Main" << "2.0" << ios << V{{"iOS", "2.0"}};
    QTest::newRow("SDK from the project")
        << QList<App>{{"", "1.0", "com.example.mac", "Mac"}} << QList<Kind>{{"Mac", "application"}}
        << std::optional<App>({"macosx", "", "", ""}) << "" << "com.example.mac" << "Mac" << "1.0" << mac
        << V{{"macOS", "1.0"}};
    QTest::newRow("a helper embedded by the app, named like the project")
        << QList<App>{{"macosx", "1.0", "com.example.app.agent", "Agent"},
                      {"iphoneos", "3.0", "com.example.app", "Home"}}
        << QList<Kind>{{"Agent", "application"}, {"Main", "application", "1"}} << none << "Agent"
        << "com.example.app" << "Home" << "3.0" << ios << V{{"iOS", "3.0"}};
    QTest::newRow("no app: nothing of a framework or its tests")
        << QList<App>{{"macosx", "1.0", "com.lib.tests", "LibTests"}, {"macosx", "2.0", "com.lib", "Lib"}}
        << QList<Kind>{{"LibTests", "bundle.unit-test"}, {"Lib", "framework"}}
        << none << "Lib" << "" << "" << ""
        << QList<AppPlatform>{} << V{};
}

void XcodeProjectScannerTest::oneAppTargetMakesTheRecord()
{
    QFETCH(QList<App>, apps);
    QFETCH(QList<Kind>, kinds);
    QFETCH(std::optional<App>, project);
    QFETCH(QString, projectName);
    QFETCH(QString, bundleID);
    QFETCH(QString, name);
    QFETCH(QString, version);
    const auto orNone = [](const QString &value) { return value.isEmpty() ? std::nullopt : std::optional(value); };
    const Scanner::FileFacts facts = Scanner::facts(PbxprojIndex(projectText(apps, kinds, project)), projectName);
    QCOMPARE(facts.bundleID, orNone(bundleID));
    QCOMPARE(facts.productName, orNone(name));
    QCOMPARE(facts.marketingVersion, orNone(version));
    QTEST(facts.platforms, "platforms");
    QTEST(facts.marketingVersionByPlatform, "versions");
}

void XcodeProjectScannerTest::lanesOfAFastfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fastfile"));
    writeFile(path, "default_platform(:ios)\nlane :beta do\nend\nplatform :ios do\n  lane :release_ios do |options|\n"
                    "  end\n  private_lane :cleanup do\n  end\n  # lane :commented\n\tlane :caf\xC3\xA9_2 do\n"
                    "lane :beta do\nlane :\nend\n");
    QCOMPARE(Scanner::lanes(path), (QStringList{"beta", "release_ios", QStringLiteral("caf\u00E9_2"), "beta"}));
    // A Swift Fastfile: its methods named "<lane>Lane".
    const QString swift = dir.filePath(QStringLiteral("Fastfile.swift"));
    writeFile(swift, "class Fastfile: LaneFile {\n    func betaLane() {\n    }\n    func testFlightLane(withOptions o: "
                     "[String: String]?) {\n    private func helperLane() {\n    func lane() {\n    func Lane() {\n}\n");
    QCOMPARE(Scanner::lanes(swift), (QStringList{"beta", "testFlight"}));
    QVERIFY(Scanner::lanes(dir.filePath(QStringLiteral("missing"))).isEmpty());
    writeFile(path, "lane :broken do \xFF\n");
    QVERIFY(Scanner::lanes(path).isEmpty()); // not UTF-8: unreadable
}

void XcodeProjectScannerTest::topLevelFoldersInLocaleOrder()
{
    QTemporaryDir root;
    for (const char *folder : {"beta", "Alpha", "_archive", ".git", "Zeta"}) {
        const QString name = QString::fromUtf8(folder);
        writeProject(root.filePath(name + QLatin1Char('/') + name + QStringLiteral(".xcodeproj")),
                     projectText({{"iphoneos", "1.0", "com.example." + QByteArray(folder).replace('_', 'x').replace('.', 'x'), ""}}));
    }
    writeFile(root.filePath(QStringLiteral("Plain.xcodeproj")), "not a folder");
    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(names(projects), (QStringList{"Alpha", "beta", "Zeta"}));
    QCOMPARE(projects[0].id, root.filePath(QStringLiteral("Alpha")));
    QCOMPARE(projects[0].url, projects[0].id);
    QCOMPARE(projects[0].xcodeprojPath, std::optional(root.filePath(QStringLiteral("Alpha/Alpha.xcodeproj"))));
    QCOMPARE(projects[0].bundleIdentifier, std::optional<QString>(QStringLiteral("com.example.Alpha")));
    QCOMPARE(projects[0].marketingVersion, std::optional<QString>(QStringLiteral("1.0")));
    QCOMPARE(projects[0].platforms, QList<AppPlatform>{AppPlatform::IOS});
    QVERIFY(!projects[0].hasFastlane && !projects[0].fastlaneDirectory && projects[0].screenshotCounts.isEmpty());

    // Images imported into a project without a Fastfile (in its folder "fastlane", where
    // the tabs keep them) are counted, and still no Fastfile is claimed.
    writeFile(root.filePath(QStringLiteral("Alpha/fastlane/screenshots/de-DE/01.png")), "x");
    const XcodeProject imported = XcodeProjectScanner().scan(root.path()).value(0);
    QVERIFY(!imported.hasFastlane && !imported.fastlaneDirectory);
    QCOMPARE(imported.screenshotCounts, (QMap<QString, int>{{"de-DE", 1}}));
}

void XcodeProjectScannerTest::projectSearchDepthAndSkippedFolders()
{
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("App"));
    for (const char *package : {"a/b/App.xcodeproj", "a/b/c/Deep.xcodeproj", "build/B.xcodeproj",
                                "DerivedData/D.xcodeproj", "W.xcworkspace/W.xcodeproj", ".hidden/H.xcodeproj",
                                "Z.xcodeproj", "a/Build/Cased.xcodeproj", "Z.xcodeproj/Inner.xcodeproj"})
        QVERIFY(QDir().mkpath(app + QLatin1Char('/') + QLatin1String(package)));
    QVERIFY(QFile::link(app + QStringLiteral("/a"), app + QStringLiteral("/link")));
    const QStringList expected{app + QStringLiteral("/Z.xcodeproj"), app + QStringLiteral("/a/Build/Cased.xcodeproj"),
                               app + QStringLiteral("/a/b/App.xcodeproj"),
                               app + QStringLiteral("/link/Build/Cased.xcodeproj"),
                               app + QStringLiteral("/link/b/App.xcodeproj")};
    QCOMPARE(Scanner::findProjectFiles(app, 2), expected);
    QCOMPARE(Scanner::findProjectFiles(app, 0), QStringList{app + QStringLiteral("/Z.xcodeproj")});
}

void XcodeProjectScannerTest::nestedPackageNamesItsFolder()
{
    QTemporaryDir root;
    writeProject(root.filePath(QStringLiteral("App/ios/App.xcodeproj")),
                 projectText({{"iphoneos", "", "com.example.app", "\"$(APP_NAME)\""}}));
    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path() + QStringLiteral("//"));
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0].id, root.filePath(QStringLiteral("App/ios")));
    QCOMPARE(projects[0].name, QStringLiteral("App"));
}

void XcodeProjectScannerTest::distinctBundleIDsMakeOneAppPerFolder()
{
    QTemporaryDir root;
    const QString suite = root.filePath(QStringLiteral("Suite"));
    writeProject(suite + QStringLiteral("/AppB/B.xcodeproj"), projectText({{"macosx", "2.0", "com.example.b", ""}}));
    writeProject(suite + QStringLiteral("/AppA/A.xcodeproj"), projectText({{"iphoneos", "1.0", "com.example.a", ""}}));
    writeProject(suite + QStringLiteral("/AppA/Other.xcodeproj"), projectText({{"iphoneos", "", "", ""}}));
    QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(names(projects), (QStringList{"AppA", "AppB"}));
    QCOMPARE(projects[0].id, suite + QStringLiteral("/AppA"));
    QCOMPARE(projects[0].xcodeprojPath, std::optional(suite + QStringLiteral("/AppA/A.xcodeproj")));
    QCOMPARE(projects[1].bundleIdentifier, std::optional<QString>(QStringLiteral("com.example.b")));
    QCOMPARE(projects[1].marketingVersionByPlatform, (QMap<QString, QString>{{"macOS", "2.0"}}));

    // One identifier, with a second file that has none: one app for the whole folder.
    QVERIFY(QDir(suite + QStringLiteral("/AppB")).removeRecursively());
    projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(names(projects), QStringList{"Suite"});
    QCOMPARE(projects[0].id, suite + QStringLiteral("/AppA"));
}

void XcodeProjectScannerTest::platformFoldersNameNoApp()
{
    // A Flutter app's runners with their own identifiers: named after the repository, told
    // apart by their platforms.
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("wger"));
    const QByteArray targetName = "\"$(TARGET_NAME)\"";
    const auto runner = [&targetName](const char *sdk, const char *bundleID) {
        return projectText({{sdk, "", bundleID, targetName}}, {{"Runner", "application"}});
    };
    writeProject(app + QStringLiteral("/ios/Runner.xcodeproj"), runner("iphoneos", "de.wger.app"));
    writeProject(app + QStringLiteral("/MacOS/Runner.xcodeproj"), runner("macosx", "de.wger.mac"));
    QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(names(projects), (QStringList{"wger (macOS)", "wger (iOS)"}));

    // Without platforms to tell them apart: their folders.
    writeProject(app + QStringLiteral("/MacOS/Runner.xcodeproj"), runner("", "de.wger.mac"));
    writeProject(app + QStringLiteral("/ios/Runner.xcodeproj"), runner("", "de.wger.app"));
    projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(names(projects), (QStringList{"wger (MacOS)", "wger (ios)"}));

    // A platform folder at the top is the only name there is; other folders keep theirs.
    const QString top = root.filePath(QStringLiteral("ios"));
    writeProject(top + QStringLiteral("/Runner.xcodeproj"), runner("iphoneos", "com.a"));
    writeProject(top + QStringLiteral("/Share/Share.xcodeproj"), runner("iphoneos", "com.b"));
    QCOMPARE(Scanner::groupProjects(Scanner::findProjectFiles(top, 2), QStringLiteral("ios"), top).value(0).name,
             QStringLiteral("ios"));
    QCOMPARE(Scanner::groupProjects(Scanner::findProjectFiles(top, 2), QStringLiteral("ios"), top).value(1).name,
             QStringLiteral("Share"));
}

void XcodeProjectScannerTest::runnersOfOneApp_data()
{
    QTest::addColumn<QStringList>("runners");   // folder|SDK|identifier ("-": none) below the repository
    QTest::addColumn<QStringList>("fastfiles"); // folders with a fastlane folder of their own ("." the top)
    QTest::addColumn<QStringList>("records");   // name|folder|lanes
    const QStringList iosAndMac{"ios|iphoneos|com.example.app", "macos|macosx|-"};
    QTest::newRow("one identifier, each runner with its own fastlane folder")
        << iosAndMac << QStringList{"ios", "macos"}
        << QStringList{"app (iOS)|ios|ios_lane", "app (macOS)|macos|macos_lane"};
    QTest::newRow("the identifier written in both runners")
        << QStringList{"ios|iphoneos|com.example.app", "macos|macosx|com.example.app"} << QStringList{"ios", "macos"}
        << QStringList{"app (iOS)|ios|ios_lane", "app (macOS)|macos|macos_lane"};
    QTest::newRow("fastlane beside one runner only")
        << iosAndMac << QStringList{"ios"} << QStringList{"app|ios|ios_lane"};
    QTest::newRow("one fastlane folder at the top for both")
        << iosAndMac << QStringList{"."} << QStringList{"app|ios|top_lane"};
    QTest::newRow("a copy of the runner for the same platform")
        << QStringList{"ios|iphoneos|com.example.app", "ios-copy|iphoneos|com.example.app"}
        << QStringList{"ios", "ios-copy"} << QStringList{"app|ios-copy|ios_lane"};
    QTest::newRow("a runner whose platform the file does not say")
        << QStringList{"ios|iphoneos|com.example.app", "macos||-"} << QStringList{"ios", "macos"}
        << QStringList{"app|ios|ios_lane"};
}

// A Flutter app's ios/ and macos/ runners build one app: with a fastlane folder each, they
// are released on their own and each keeps its platform and lanes.
void XcodeProjectScannerTest::runnersOfOneApp()
{
    QFETCH(QStringList, runners);
    QFETCH(QStringList, fastfiles);
    QFETCH(QStringList, records);
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("app"));
    for (const QString &runner : std::as_const(runners)) {
        const QStringList parts = runner.split(u'|');
        const QByteArray identifier = parts[2] == u"-" ? QByteArray() : parts[2].toUtf8();
        writeProject(app + u'/' + parts[0] + QStringLiteral("/Runner.xcodeproj"),
                     projectText({{parts[1].toUtf8(), "", identifier, "\"$(TARGET_NAME)\""}},
                                 {{"Runner", "application"}}));
    }
    for (const QString &folder : std::as_const(fastfiles)) {
        const QString lane = folder == u"." ? QStringLiteral("top") : folder.section(u'-', 0, 0);
        writeFile(app + u'/' + folder + QStringLiteral("/fastlane/Fastfile"), "lane :" + lane.toUtf8() + "_lane do\n");
    }
    QStringList found;
    for (const XcodeProject &p : XcodeProjectScanner().scan(root.path()))
        found.append(p.name + u'|' + relative(app, p.id) + u'|' + p.lanes.join(u' '));
    QCOMPARE(found, records);
}

void XcodeProjectScannerTest::projectsWithoutAnAppNeverSpeak_data()
{
    // Packages below the repository "Repo" as "<path>|<kind>": "framework <identifier>" (a
    // framework and its tests, both at 1.0), "apps" (an iOS and a Mac app whose identifier,
    // name and version come from configuration files), "app <identifier> <version>".
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QStringList>("fastlane"); // folders below "Repo" with a fastlane folder
    // Per record: package, name, identifier, version and platforms ("-": none).
    QTest::addColumn<QStringList>("records");
    QTest::newRow("the framework's project first in path order")
        << QStringList{"Core/Core.xcodeproj|framework com.example.Core", "iOS/App.xcodeproj|apps"}
        << QStringList{"."} << QStringList{"iOS/App.xcodeproj|Repo|-|-|macOS iOS"};
    QTest::newRow("the framework's project nearer the top")
        << QStringList{"Kit/Kit.xcodeproj|framework com.example.Kit", "Apps/Mac/App.xcodeproj|apps"}
        << QStringList{"."} << QStringList{"Apps/Mac/App.xcodeproj|Repo|-|-|macOS iOS"};
    QTest::newRow("a fastlane folder beside the framework's project")
        << QStringList{"Kit/Kit.xcodeproj|framework com.example.Kit", "Shop/Shop.xcodeproj|app com.shop 3.0"}
        << QStringList{"Kit"} << QStringList{"Shop/Shop.xcodeproj|Shop|com.shop|3.0|iOS"};
    QTest::newRow("frameworks with identifiers of their own beside the app")
        << QStringList{"Audio/Audio.xcodeproj|framework com.example.Audio",
                       "Files/Files.xcodeproj|framework com.example.Files", "Synth/Synth.xcodeproj|app com.synth 2.0"}
        << QStringList{"."} << QStringList{"Synth/Synth.xcodeproj|Synth|com.synth|2.0|iOS"};
    QTest::newRow("an app's and a framework's project in one folder")
        << QStringList{"Core.xcodeproj|framework com.example.Core", "Shop.xcodeproj|app com.shop 3.0"}
        << QStringList{} << QStringList{"Shop.xcodeproj|Shop|com.shop|3.0|iOS"};
    // Nothing speaks for the repository: its folder names it, and it shows no values.
    QTest::newRow("frameworks only")
        << QStringList{"Kit/Kit.xcodeproj|framework com.example.Kit", "Net/Net.xcodeproj|framework com.example.Net"}
        << QStringList{"."} << QStringList{"Kit/Kit.xcodeproj|Repo|-|-|-"};
}

// A framework's or library's project beside the app's (a workspace of several projects)
// never makes, names or chooses a record, whatever its path, depth or fastlane folder.
void XcodeProjectScannerTest::projectsWithoutAnAppNeverSpeak()
{
    QFETCH(QStringList, packages);
    QFETCH(QStringList, fastlane);
    QFETCH(QStringList, records);
    QTemporaryDir root;
    const QString repo = root.filePath(QStringLiteral("Repo"));
    for (const QString &package : std::as_const(packages)) {
        const QStringList kind = package.section(u'|', 1).split(u' ');
        const QByteArray identifier = kind.value(1).toUtf8();
        QByteArray text;
        if (kind[0] == u"framework")
            text = projectText({{"iphoneos", "1.0", identifier, ""}, {"iphoneos", "1.0", identifier + "Tests", ""}},
                               {{"Core", "framework"}, {"CoreTests", "bundle.unit-test"}});
        else if (kind[0] == u"apps")
            text = projectText({{"iphoneos", "\"$(APP_VERSION)\"", "\"$(APP_ID)\"", "\"$(APP_NAME)\""},
                                {"macosx", "\"$(APP_VERSION)\"", "\"$(APP_ID).mac\"", "\"$(APP_NAME)\""}},
                               {{"App iOS", "application"}, {"App macOS", "application"}});
        else
            text = projectText({{"iphoneos", kind[2].toUtf8(), identifier,
                                 package.section(u'/', 0, 0).section(u'.', 0, 0).toUtf8()}});
        writeProject(repo + u'/' + package.section(u'|', 0, 0), text);
    }
    for (const QString &folder : std::as_const(fastlane))
        writeFile(repo + u'/' + folder + QStringLiteral("/fastlane/Fastfile"), "lane :beta do\n");
    const QString none = QStringLiteral("-");
    QStringList found;
    for (const XcodeProject &p : XcodeProjectScanner().scan(root.path())) {
        QStringList platforms;
        for (AppPlatform platform : p.platforms)
            platforms.append(rawValue(platform));
        found.append(QStringList{relative(repo, p.xcodeprojPath), p.name, p.bundleIdentifier.value_or(none),
                                 p.marketingVersion.value_or(none), platforms.isEmpty() ? none : platforms.join(u' ')}
                         .join(u'|'));
    }
    QCOMPARE(found, records);
}

void XcodeProjectScannerTest::preferredItemRules()
{
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("App"));
    const QByteArray text = projectText({{"iphoneos", "", "com.example.app", ""}});
    writeProject(app + QStringLiteral("/App-mutated/App.xcodeproj"), text);
    writeProject(app + QStringLiteral("/App.xcodeproj"), text);
    writeProject(app + QStringLiteral("/Mutant/Mutant.xcodeproj"), text);
    const QStringList packages = Scanner::findProjectFiles(app, 2);
    QCOMPARE(packages.first(), app + QStringLiteral("/App-mutated/App.xcodeproj"));
    QList<Scanner::ProjectGroup> groups = Scanner::groupProjects(packages, QStringLiteral("App"));
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0].pbxproj, app + QStringLiteral("/App.xcodeproj/project.pbxproj"));
    QCOMPARE(groups[0].baseDir, app);
    QCOMPARE(groups[0].facts.bundleID.value_or(QString()), QStringLiteral("com.example.app"));
    QCOMPARE(groups[0].facts.platforms, QList<AppPlatform>{AppPlatform::IOS});

    // A fastlane folder beats fewer path components; among equals the smaller path wins.
    const auto item = [](const QString &pbxproj) { return Scanner::Item{pbxproj, {}}; };
    writeProject(app + QStringLiteral("/ios/App.xcodeproj"), text);
    writeProject(app + QStringLiteral("/b/App.xcodeproj"), text);
    QVERIFY(QDir().mkpath(app + QStringLiteral("/ios/fastlane")));
    const QString top = app + QStringLiteral("/App.xcodeproj/project.pbxproj");
    const QString ios = app + QStringLiteral("/ios/App.xcodeproj/project.pbxproj");
    const QString b = app + QStringLiteral("/b/App.xcodeproj/project.pbxproj");
    QCOMPARE(Scanner::preferredItem({item(top), item(ios)}).pbxproj, ios);
    QCOMPARE(Scanner::preferredItem({item(b), item(top)}).pbxproj, top);
    const QString a = app + QStringLiteral("/a/App.xcodeproj/project.pbxproj");
    QCOMPARE(Scanner::preferredItem({item(b), item(a), item(b)}).pbxproj, a);
}

void XcodeProjectScannerTest::unreadableProjectFilesAreDropped()
{
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("App"));
    writeProject(app + QStringLiteral("/A.xcodeproj"), "PRODUCT_BUNDLE_IDENTIFIER = com.a;\n\xFF\xFE");
    QVERIFY(QDir().mkpath(app + QStringLiteral("/B.xcodeproj")));
    QVERIFY(Scanner::groupProjects(Scanner::findProjectFiles(app, 2), QStringLiteral("App")).isEmpty());
    QVERIFY(XcodeProjectScanner().scan(root.path()).isEmpty());

    writeProject(app + QStringLiteral("/C.xcodeproj"), "PRODUCT_BUNDLE_IDENTIFIER = com.c;\n");
    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0].bundleIdentifier, std::optional<QString>(QStringLiteral("com.c")));
    QCOMPARE(projects[0].name, QStringLiteral("App"));
    QVERIFY(projects[0].platforms.isEmpty());
}

void XcodeProjectScannerTest::specialFilesInAClonedProject_data()
{
    QTest::addColumn<QString>("special"); // below the project folder
    QTest::addColumn<bool>("fifo");       // else a link to /dev/zero
    QTest::addColumn<int>("projects");
    for (const bool fifo : {false, true}) {
        const char *kind = fifo ? "FIFO" : "link to /dev/zero";
        QTest::addRow("project file, %s", kind) << "App.xcodeproj/project.pbxproj" << fifo << 0;
        QTest::addRow("Fastfile, %s", kind) << "fastlane/Fastfile" << fifo << 1;
    }
}

// Links and FIFOs are ordinary content of a cloned repository: the scan neither waits for
// ever nor reads without end, and takes such a file as unreadable.
void XcodeProjectScannerTest::specialFilesInAClonedProject()
{
    QFETCH(QString, special);
    QFETCH(bool, fifo);
    QFETCH(int, projects);
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("App"));
    writeProject(app + QStringLiteral("/App.xcodeproj"), projectText({{"iphoneos", "1.0", "com.example.app", ""}}));
    writeFile(app + QStringLiteral("/fastlane/Fastfile"), "lane :beta do\nend\n");
    const QString path = app + QLatin1Char('/') + special;
    QVERIFY(QFile::remove(path));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // Should the reader ever read such a file again, this process fails instead of the machine.
    // AddressSanitizer reserves far more address space for its shadow memory than any such
    // limit allows, so the checking build goes without it.
#ifndef __SANITIZE_ADDRESS__
    const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
    rlimit previous;
    ::getrlimit(RLIMIT_AS, &previous);
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    const QList<XcodeProject> found = XcodeProjectScanner().scan(root.path());
#ifndef __SANITIZE_ADDRESS__
    ::setrlimit(RLIMIT_AS, &previous);
#endif
    QCOMPARE(found.size(), projects);
    if (projects == 1) {
        QCOMPARE(found[0].marketingVersion, std::optional<QString>(QStringLiteral("1.0")));
        QVERIFY(found[0].lanes.isEmpty());
    }
}

void XcodeProjectScannerTest::fastfileInAChildFolder()
{
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("App/App"));
    writeProject(project + QStringLiteral("/App.xcodeproj"), projectText({{"iphoneos", "", "com.example.app", ""}}));
    writeFile(root.filePath(QStringLiteral("App/fastlane/Fastfile")), "lane :parent do\n");
    QVERIFY(!Scanner::findFastfile(project));

    writeFile(project + QStringLiteral("/ios/fastlane/Fastfile"), "lane :child do\nend\n");
    writeFile(project + QStringLiteral("/.hidden/fastlane/Fastfile"), "lane :hidden do\n");
    const QString fastlane = project + QStringLiteral("/ios/fastlane");
    for (const char *image : {"de-DE/01.png", "de-DE/02.JPG", "de-DE/notes.txt", "en-US/a.png", "fr-FR/readme.md"})
        writeFile(fastlane + QStringLiteral("/screenshots/") + QLatin1String(image), "x");
    writeFile(fastlane + QStringLiteral("/screenshots_ios/ja/01.png"), "x");

    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(projects.size(), 1);
    QVERIFY(projects[0].hasFastlane);
    QCOMPARE(projects[0].fastlaneDirectory, std::optional(fastlane));
    QCOMPARE(projects[0].lanes, QStringList{"child"});
    QCOMPARE(projects[0].screenshotCounts, (QMap<QString, int>{{"de-DE", 2}, {"en-US", 1}}));

    // The Fastfile in the project folder itself comes first; an unreadable one gives no lanes.
    writeFile(project + QStringLiteral("/fastlane/Fastfile"), "lane :own do \xFF\n");
    const XcodeProject own = XcodeProjectScanner().scan(root.path()).value(0);
    QCOMPARE(own.fastlaneDirectory, std::optional(project + QStringLiteral("/fastlane")));
    QVERIFY(own.hasFastlane && own.lanes.isEmpty() && own.screenshotCounts.isEmpty());
}

// React Native and Flutter keep the project in ios/ and one fastlane folder at the top of
// the repository; the nearest fastlane folder on the way up to the top-level folder wins.
void XcodeProjectScannerTest::fastlaneFolderAboveTheProject()
{
    QTemporaryDir root;
    writeFile(root.filePath(QStringLiteral("fastlane/Fastfile")), "lane :above_the_root do\n");
    writeProject(root.filePath(QStringLiteral("RN/ios/App.xcodeproj")), projectText({{"iphoneos", "", "com.rn.app", ""}}));
    writeFile(root.filePath(QStringLiteral("RN/fastlane/Fastfile")), "lane :both do\n");
    writeFile(root.filePath(QStringLiteral("RN/fastlane/metadata/en-US/name.txt")), "RN\n");
    writeProject(root.filePath(QStringLiteral("Flutter/app/ios/Runner.xcodeproj")),
                 projectText({{"iphoneos", "", "com.flutter.app", ""}}));
    writeFile(root.filePath(QStringLiteral("Flutter/fastlane/Fastfile")), "lane :top do\n");
    writeFile(root.filePath(QStringLiteral("Flutter/app/fastlane/Fastfile")), "lane :middle do\n");
    writeProject(root.filePath(QStringLiteral("Plain/App.xcodeproj")), projectText({{"iphoneos", "", "com.plain", ""}}));

    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    QCOMPARE(projects.size(), 3);
    QCOMPARE(relative(root.path(), projects[0].fastlaneDirectory), QStringLiteral("Flutter/app/fastlane"));
    QCOMPARE(projects[0].lanes, QStringList{"middle"});
    QVERIFY(!projects[1].hasFastlane); // nothing above the top-level folder counts
    QCOMPARE(relative(root.path(), projects[2].fastlaneDirectory), QStringLiteral("RN/fastlane"));
    QCOMPARE(projects[2].lanes, QStringList{"both"});
}

void XcodeProjectScannerTest::missingRootAndHomeFolder()
{
    QTemporaryDir home;
    QVERIFY(XcodeProjectScanner().scan(home.filePath(QStringLiteral("missing"))).isEmpty());

    writeProject(home.filePath(QStringLiteral("workspace/App/App.xcodeproj")),
                 projectText({{"iphoneos", "", "com.example.app", "App"}}));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QList<XcodeProject> projects = XcodeProjectScanner().scan(QStringLiteral("~/workspace/"));
    qputenv("HOME", oldHome);
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0].id, home.filePath(QStringLiteral("workspace/App")));
}

// A projects folder built from the real project files and Fastfiles: each project file in
// a package of its own top-level folder, some with fastlane folders, store texts and
// screenshots. The expected values were read off the files.
void XcodeProjectScannerTest::initTestCase()
{
    if (!QFileInfo::exists(test::sharedFixtures()))
        return;
    struct Layout {
        const char *fixture;
        const char *package; // below the projects folder
        const char *fastfile; // fixture Fastfile for <top-level folder>/fastlane, or none
    };
    const Layout layouts[] = {
        {"codeedit", "CodeEdit/CodeEdit.xcodeproj", nullptr},
        {"eidolon", "eidolon/Kiosk.xcodeproj", "eidolon"},
        {"focus-ios", "focus-ios/focus-ios/Blockzilla.xcodeproj", nullptr},
        {"gifski", "Gifski/Gifski.xcodeproj", nullptr},
        {"home-assistant-ios", "HomeAssistant/HomeAssistant.xcodeproj", "home-assistant-ios"},
        {"icecubesapp", "IceCubesApp/IceCubesApp.xcodeproj", "mastodon-ios"},
        {"kraftstoff", "Kraftstoff/Kraftstoff.xcodeproj", nullptr},
        {"localsend", "localsend/app/macos/Runner.xcodeproj", nullptr},
        {"netnewswire", "NetNewsWire/NetNewsWire.xcodeproj", nullptr},
        {"pocket-casts-ios", "pocket-casts-ios/podcasts.xcodeproj", "pocket-casts-ios"},
        {"rectangle", "Rectangle/Rectangle.xcodeproj", "simplenote-macos"},
        {"stats", "Stats/Stats.xcodeproj", nullptr},
    };
    QVERIFY(m_realRoot.isValid());
    const QString root = m_realRoot.path();
    for (const Layout &layout : layouts) {
        const QString package = root + QLatin1Char('/') + QLatin1String(layout.package);
        QVERIFY(QDir().mkpath(package));
        QVERIFY(QFile::copy(fixture(QStringLiteral("pbxproj/%1.pbxproj").arg(QLatin1String(layout.fixture))),
                            package + QStringLiteral("/project.pbxproj")));
        if (layout.fastfile) {
            const QString top = root + QLatin1Char('/') + QString::fromLatin1(layout.package).section(QLatin1Char('/'), 0, 0);
            QVERIFY(QDir().mkpath(top + QStringLiteral("/fastlane")));
            QVERIFY(QFile::copy(fixture(QStringLiteral("fastfile/%1.Fastfile").arg(QLatin1String(layout.fastfile))),
                                top + QStringLiteral("/fastlane/Fastfile")));
        }
    }
    // Store texts beside the Fastfile, and a fastlane folder without a Fastfile.
    QVERIFY(QFile::link(fixture(QStringLiteral("metadata/home-assistant-ios/metadata")),
                        root + QStringLiteral("/HomeAssistant/fastlane/metadata")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Kraftstoff/fastlane")));
    QVERIFY(QFile::link(fixture(QStringLiteral("metadata/kraftstoff/metadata")),
                        root + QStringLiteral("/Kraftstoff/fastlane/metadata")));
    const QString shots = root + QStringLiteral("/HomeAssistant/fastlane/screenshots/");
    for (const char *image : {"de-DE/01_home.png", "de-DE/02_map.png", "de-DE/03.jpeg", "en-US/01_home.png",
                              "en-US/notes.txt", "zh-Hans/.DS_Store", ".cache/01.png"})
        writeFile(shots + QLatin1String(image), "x");
    writeFile(root + QStringLiteral("/pocket-casts-ios/fastlane/screenshots/en-US/1.png"), "x");
    writeFile(root + QStringLiteral("/pocket-casts-ios/fastlane/screenshots_ios/de-DE/1.png"), "x");

    m_realProjects = XcodeProjectScanner().scan(root);
}

void XcodeProjectScannerTest::realWorkspaceOrder()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QStringList folders;
    for (const XcodeProject &p : std::as_const(m_realProjects))
        folders.append(relative(m_realRoot.path(), p.id));
    // Top-level folders in case-insensitive order, one app each.
    QCOMPARE(folders, (QStringList{"CodeEdit", "eidolon", "focus-ios/focus-ios", "Gifski", "HomeAssistant",
                                   "IceCubesApp", "Kraftstoff", "localsend/app/macos", "NetNewsWire",
                                   "pocket-casts-ios", "Rectangle", "Stats"}));
}

void XcodeProjectScannerTest::realWorkspace_data()
{
    addProjectColumns();
    QTest::addColumn<QStringList>("lanes");
    QTest::addColumn<QMap<QString, int>>("counts");

    using P = QList<AppPlatform>;
    using V = QMap<QString, QString>;
    using C = QMap<QString, int>;
    const P mac{AppPlatform::MacOS};
    const P ios{AppPlatform::IOS};
    const auto lanes = [](const char *joined) {
        return QString::fromUtf8(joined).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    QTest::newRow("codeedit") << "CodeEdit" << "CodeEdit" << "app.codeedit.CodeEdit"
                              << "Change in Info.plist" << mac << V{{"macOS", "Change in Info.plist"}} << lanes("")
                              << C{};
    QTest::newRow("eidolon") << "eidolon" << "Kiosk" << "net.artsy.kiosk.beta" << "" << ios << V{}
                             << lanes("test oss_keys oss deploy storyboard_ids") << C{};
    QTest::newRow("focus-ios") << "focus-ios/focus-ios" << "Firefox Klar" << "org.mozilla.ios.Klar" << "" << ios
                               << V{} << lanes("") << C{};
    QTest::newRow("gifski") << "Gifski" << "Gifski" << "com.sindresorhus.Gifski" << "" << mac << V{} << lanes("")
                            << C{};
    // The app's SDK is set in a configuration file; the Mac launcher it embeds gives no platform.
    QTest::newRow("home-assistant-ios")
        << "HomeAssistant" << "Home Assistant" << "" << "" << P{} << V{}
        << lanes("lint autocorrect download_provisioning_profiles import_provisioning_profiles update_dsyms "
                 "update_notification_test_cases icons update_swiftgen_config update_strings push_strings "
                 "unused_strings update_lokalise_metadata update_asc_metadata set_version setup_ha_ci test build "
                 "size build")
        << C{{"de-DE", 3}, {"en-US", 1}};
    QTest::newRow("icecubesapp") << "IceCubesApp" << "Ice Cubes" << "" << "2.1.4" << ios << V{{"iOS", "2.1.4"}}
                                 << lanes("update_certificates update_devices build_only deploy_appstore") << C{};
    QTest::newRow("kraftstoff") << "Kraftstoff" << "Kraftstoff" << "com.github.ingmarstein.kraftstoff" << "" << ios
                                << V{} << lanes("") << C{};
    QTest::newRow("localsend") << "localsend/app/macos" << "localsend" << "" << "" << mac << V{} << lanes("") << C{};
    QTest::newRow("netnewswire") << "NetNewsWire" << "NetNewsWire" << "" << "" << P{} << V{} << lanes("") << C{};
    QTest::newRow("pocket-casts-ios")
        << "pocket-casts-ios" << "podcasts" << "" << "" << ios
        << V{}
        << lanes("test configure_code_signing_app_store configure_code_signing_enterprise code_freeze "
                 "new_beta_release finalize_release new_hotfix_release finalize_hotfix_release trigger_beta_build "
                 "trigger_release_build build_and_upload_app_store_connect build_app_store_connect "
                 "build_and_upload_enterprise build_enterprise upload_enterprise symbols_upload "
                 "generate_strings_file_for_glotpress spellcheck_strings "
                 "download_localized_strings_and_metadata_from_glotpress lint_localizations update_app_store_strings "
                 "download_localized_strings_from_glotpress download_localized_app_store_metadata_from_glotpress "
                 "check_all_translations_progress update_metadata_on_app_store_connect acknowledgments screenshots "
                 "watch_screenshots")
        << C{{"en-US", 1}};
    QTest::newRow("rectangle") << "Rectangle" << "Rectangle" << "com.knollsoft.Rectangle" << "0.99" << mac
                               << V{{"macOS", "0.99"}}
                               << lanes("test test_app_store_build code_freeze update_appstore_strings "
                                        "new_beta_release new_hotfix_release finalize_hotfix_release finalize_release "
                                        "build_and_upload_beta update_metadata_on_app_store_connect "
                                        "upload_app_to_appcenter build_and_upload_app_store trigger_release_build "
                                        "generate_strings_file_for_glotpress download_strings_files_from_glotpress")
                               << C{};
    QTest::newRow("stats") << "Stats" << "Stats" << "eu.exelban.Stats" << "3.0.11" << mac << V{{"macOS", "3.0.11"}}
                           << lanes("") << C{};
}

void XcodeProjectScannerTest::realWorkspace()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, bundleID);
    QFETCH(QString, marketingVersion);
    QFETCH(QStringList, lanes);

    const QString root = m_realRoot.path();
    const auto found = std::find_if(m_realProjects.cbegin(), m_realProjects.cend(),
                                    [&](const XcodeProject &p) { return p.id == root + QLatin1Char('/') + folder; });
    QVERIFY2(found != m_realProjects.cend(), "no project for this folder");
    const XcodeProject &p = *found;

    QCOMPARE(p.name, name);
    QCOMPARE(p.url, p.id);
    QCOMPARE(p.bundleIdentifier.value_or(QString()), bundleID);
    QCOMPARE(p.marketingVersion.value_or(QString()), marketingVersion);
    QTEST(p.platforms, "platforms");
    QTEST(p.marketingVersionByPlatform, "versions");
    QCOMPARE(p.lanes, lanes);
    QTEST(p.screenshotCounts, "counts");
    QVERIFY(p.xcodeprojPath && p.xcodeprojPath->startsWith(p.id + QLatin1Char('/'))
            && p.xcodeprojPath->endsWith(QLatin1String(".xcodeproj")));
    const QString topLevel = root + QLatin1Char('/') + folder.section(QLatin1Char('/'), 0, 0);
    const bool fastfile = QFileInfo::exists(topLevel + QStringLiteral("/fastlane/Fastfile"));
    QCOMPARE(p.hasFastlane, fastfile);
    QCOMPARE(relative(root, p.fastlaneDirectory), fastfile ? relative(root, topLevel) + QStringLiteral("/fastlane") : QString());
}

// A projects folder of real repositories (tests/fixtures/projects, their sources in the
// README there), each with only the files a scan reads, read in place. Per project what Xcode
// and fastlane show its developer: the app's name and identifier as the project file writes
// them (a value that refers to another setting is resolved only by a build, so it is none
// here), its versions and platforms, the fastlane folder that serves it, its lanes, and the
// languages of its store texts and screenshots.
void XcodeProjectScannerTest::realProjects_data()
{
    addProjectColumns();
    QTest::addColumn<QString>("fastlane"); // below the projects folder; empty: none
    QTest::addColumn<QStringList>("lanes");
    QTest::addColumn<QStringList>("languages");       // of the store texts ("metadata")
    QTest::addColumn<QStringList>("shotLanguages");   // of the screenshots

    using P = QList<AppPlatform>;
    using V = QMap<QString, QString>;
    const P mac{AppPlatform::MacOS};
    const P ios{AppPlatform::IOS};
    const P both{AppPlatform::MacOS, AppPlatform::IOS};
    const auto words = [](const char *joined) {
        return QString::fromUtf8(joined).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };

    // React Native: the project in ios/, one fastlane folder at the top for both stores, whose
    // metadata folder also holds the Play-store texts ("android"); platform blocks. The app's
    // version lives in its Info.plist; the "1.0" in the file is the share extension's.
    QTest::newRow("mattermost-mobile")
        << "mattermost-mobile/ios" << "Mattermost" << "com.mattermost.rnbeta" << "" << ios << V{}
        << "mattermost-mobile/fastlane"
        << words("set_app_version set_app_build_number set_app_version_build configure link_sentry "
                 "upload_file_to_s3 github certs build unsigned simulator upload_artifacts_to_s3 update_settings "
                 "replace_assets deploy build unsigned upload_artifacts_to_s3 update_identifiers replace_assets "
                 "pinned_certificates deploy")
        << words("en-US") << words("");
    // React Native with a watch app and CocoaPods beside Swift packages; fastlane at the top,
    // its texts kept per store below "metadata" ("ios", "android"): no language folder of its own.
    QTest::newRow("BlueWallet")
        << "BlueWallet/ios" << "BlueWallet" << "io.bluewallet.bluewallet" << "8.0.2" << ios << V{{"iOS", "8.0.2"}}
        << "BlueWallet/fastlane"
        << words("prepare_keystore update_version_build_and_sign_apk build_release_apk "
                 "upload_to_browserstack_and_comment register_devices_from_txt create_temp_keychain "
                 "setup_provisioning_profiles fetch_dev_profiles_catalyst fetch_appstore_profiles_catalyst "
                 "setup_catalyst_provisioning_profiles clear_derived_data_lane increment_build_number_lane "
                 "install_pods build_catalyst_app_lane upload_catalyst_to_testflight upload_to_testflight_lane "
                 "upload_bugsnag_sourcemaps build_app_lane delete_temp_keychain deploy release_notes")
        << words("") << words("");
    // Flutter: PRODUCT_NAME and MARKETING_VERSION are references ("$(FLUTTER_BUILD_NAME)"), so the
    // folder names the app and there is no version; the fastlane folder in ios/ is nearer than
    // the one at the top (Play store only), and a macOS runner without an identifier beside it.
    QTest::newRow("wger") << "wger/ios" << "wger" << "de.wger.flutter.community" << "" << ios << V{}
                          << "wger/ios/fastlane" << words("apikey release test_env") << words("de-DE")
                          << words("de-DE");
    // iOS app with a watch app and extensions, Swift packages only; a project-level version
    // differs from the targets'; platform block and private lanes.
    QTest::newRow("openhab-ios") << "openhab-ios" << "openHAB" << "org.openhab.app" << "3.0.6" << ios
                                 << V{{"iOS", "3.0.6"}} << "openhab-ios/fastlane"
                                 << words("certificates screenshots unittests beta") << words("de-DE en-US")
                                 << words("");
    // macOS only, CocoaPods and Swift packages; "default" holds the texts for every language.
    QTest::newRow("simplenote-macos")
        << "simplenote-macos" << "Simplenote" << "com.automattic.SimplenoteMac" << "" << mac << V{}
        << "simplenote-macos/fastlane"
        << words("test test_app_store_build code_freeze update_appstore_strings new_beta_release "
                 "new_hotfix_release finalize_hotfix_release finalize_release build_and_upload_beta "
                 "update_metadata_on_app_store_connect upload_app_to_appcenter build_and_upload_app_store "
                 "trigger_release_build generate_strings_file_for_glotpress download_strings_files_from_glotpress")
        << words("de-DE en-US es-ES fr-FR id it ja ko nl-NL pt-BR ru sv tr zh-Hans zh-Hant") << words("");
    // tvOS only (no platform of the two this system knows), old format, no fastlane.
    QTest::newRow("Emergence") << "Emergence" << "Artsy Shows" << "net.artsy.shows" << "" << P{} << V{} << ""
                               << words("") << words("") << words("");
    // Review and trade-representative folders beside the one language.
    QTest::newRow("Knuff-iOS") << "Knuff-iOS" << "Knuff" << "com.madebybowtie.Knuff-iOS" << "" << ios << V{}
                               << "Knuff-iOS/fastlane" << words("test beta deploy") << words("en-US")
                               << words("en-US");
    // objectVersion 77 with synchronized folders; "SDKROOT = auto" for iOS and macOS.
    QTest::newRow("IcySky") << "IcySky" << "Icy Sky" << "com.thomasricouard.GlowSky" << "1.0" << both
                            << V{{"iOS", "1.0"}, {"macOS", "1.0"}} << "" << words("") << words("") << words("");
    // Two projects in one folder (the app and a library in deps/); identifiers in
    // configuration files.
    QTest::newRow("ish") << "ish" << "ish" << "" << "" << P{} << V{} << "ish/fastlane" << words("build upload_build")
                         << words("") << words("");
    // Every identifier and name of the app a reference ("$(CFG_APP_ID)"); only the test
    // bundles are written out. SUPPORTED_PLATFORMS decides the platforms; fastlane at the top,
    // texts per platform below "metadata".
    QTest::newRow("passepartout")
        << "passepartout/app-apple" << "passepartout" << "" << "" << both << V{} << "passepartout/fastlane"
        << words("beta public_beta asc_metadata asc_screenshots asc_review") << words("") << words("");
    // iOS and tvOS apps with their own versions: the iOS app is the record's (the tvOS app's
    // version comes first in the file); Swift packages only;
    // a Swift Fastfile, and fastlane's own runner project inside the fastlane folder, no app.
    QTest::newRow("Swiftfin") << "Swiftfin" << "Swiftfin" << "org.jellyfin.swiftfin" << "1.0" << ios
                              << V{{"iOS", "1.0"}}
                              << "Swiftfin/fastlane" << words("testFlight build") << words("") << words("");
    // Identifiers written with braces ("${BUNDLE_IDENTIFIER_PREFIX}.vlc-ios"); iOS, tvOS and
    // watchOS apps in one file; the Fastfile lies where fastlane does not look by itself.
    QTest::newRow("vlc-ios") << "vlc-ios" << "VLC for iOS" << "" << "4.0.0" << ios << V{{"iOS", "4.0.0"}} << ""
                             << words("") << words("") << words("");
    // A screenshot UI-test target with a shorter identifier than the app's, the app's version
    // only in a configuration file beside a test framework's "1.0" and a widget's 4.36; the
    // App Store configuration builds the Release identifier. Lane files imported.
    QTest::newRow("simplenote-ios")
        << "simplenote-ios" << "Simplenote" << "com.codality.NotationalFlow" << "" << ios << V{}
        << "simplenote-ios/fastlane"
        << words("update_metadata_on_app_store_connect build_and_upload_installable_build take_screenshots "
                 "build_app_for_screenshots take_screenshots_from_app create_promo_screenshots "
                 "rebuild_screenshot_devices run_unit_tests run_ui_tests pick_test_account_and_run_ui_tests "
                 "update_certs_and_profiles build_for_app_store_connect upload_to_app_store_connect "
                 "generate_strings_file_for_glotpress update_appstore_strings "
                 "download_localized_strings_and_metadata_from_glotpress download_localized_strings_from_glotpress "
                 "download_localized_metadata_from_glotpress sanitize_appstore_keywords lint_localizations "
                 "check_translation_progress_all check_translation_progress_strings "
                 "check_translation_progress_release_notes start_code_freeze complete_code_freeze new_beta_release "
                 "finalize_release new_hotfix_release finalize_hotfix_release trigger_beta_build "
                 "trigger_release_build")
        << words("ar-SA de-DE es-ES fr-FR he id it ja ko nl-NL pt-BR ru sv tr zh-Hans zh-Hant") << words("");
    // Flutter with iOS and macOS runners of their own identifiers: two apps, both "Runner", named
    // after the folder above their platform folders and told apart by platform.
    QTest::newRow("rustdesk iOS") << "rustdesk/flutter/ios" << "flutter (iOS)" << "com.carriez.flutterHbb" << ""
                                  << ios << V{} << "" << words("") << words("") << words("");
    QTest::newRow("rustdesk macOS") << "rustdesk/flutter/macos" << "flutter (macOS)" << "com.carriez.rustdesk" << ""
                                    << mac << V{} << "" << words("") << words("") << words("");
    // Capacitor: the project is "App", its app target "Logseq" named through $(TARGET_NAME).
    QTest::newRow("logseq") << "logseq/ios/App" << "Logseq" << "com.logseq.logseq" << "2.0.1" << ios
                            << V{{"iOS", "2.0.1"}} << "logseq/ios/App/fastlane" << words("beta") << words("")
                            << words("");
    // Nine preview apps and an App Clip beside the game, whose identifier ends in "Testing".
    QTest::newRow("isowords") << "isowords/App" << "isowords" << "co.pointfree.IsoWordsTesting" << "" << ios << V{}
                              << "" << words("") << words("") << words("");
    // A VPN client: the iOS app named through $(TARGET_NAME), the macOS app beside its login
    // helper, both versions references; sample apps of their own identifiers, one of them a Mac
    // app in an iPhone project by its SUPPORTED_PLATFORMS. One Fastfile at the top, "lane:name".
    const QStringList protonLanes =
        words("mac_build_debug ios_prepare_certificates_develop macos_prepare_certificates_develop ios_build_debug "
              "build_tests run_testplan ios_bugreport_ui_test macos_bugreport_ui_test create_macos_keychain "
              "delete_macos_keychain create_ios_keychain delete_ios_keychain onboarding_test modals_ios_test "
              "ios_internal_beta mac_update_build_numbers");
    QTest::newRow("ios-mac-app iOS") << "ios-mac-app/apps/ios" << "ProtonVPN (iOS)" << "ch.protonmail.vpn" << ""
                                     << ios << V{} << "ios-mac-app/fastlane" << protonLanes << words("")
                                     << words("");
    QTest::newRow("ios-mac-app macOS") << "ios-mac-app/apps/macos" << "ProtonVPN (macOS)" << "ch.protonvpn.mac" << ""
                                       << mac << V{} << "ios-mac-app/fastlane" << protonLanes << words("")
                                       << words("");
    QTest::newRow("ios-mac-app Mac sample")
        << "ios-mac-app/sampleapps/UIExampleMacApp" << "UIExampleMacApp" << "com.protonvpn.UIExampleMacApp" << "1.0"
        << mac << V{{"macOS", "1.0"}} << "ios-mac-app/fastlane" << protonLanes << words("") << words("");
    // Two apps in one project, iOS first; their identifiers come from elsewhere, only the unit
    // tests write one.
    QTest::newRow("Aidoku") << "Aidoku" << "Aidoku" << "" << "0.8.4" << both << V{{"iOS", "0.8.4"}, {"macOS", "0.1"}}
                            << "" << words("") << words("") << words("");
    // The app's version stands once, in the project's configurations, which the app and its
    // extensions build on; its SDK is the project's too, its SUPPORTED_PLATFORMS its own.
    QTest::newRow("damus") << "damus" << "Damus" << "com.jb55.damus2" << "1.17" << ios << V{{"iOS", "1.17"}} << ""
                           << words("") << words("") << words("");
    // A Mac app and the login agent it copies into itself, named without a helper's word; the
    // identifiers come from a configuration file, the SDK from the project's configurations.
    QTest::newRow("secretive") << "secretive/Sources" << "Secretive" << "" << "1" << mac << V{{"macOS", "1"}} << ""
                               << words("") << words("") << words("");
    // The helper it embeds states another version (4.1.0) than the app.
    QTest::newRow("MonitorControl") << "MonitorControl" << "MonitorControl" << "app.monitorcontrol.MonitorControl"
                                    << "4.3.4" << mac << V{{"macOS", "4.3.4"}} << "" << words("") << words("")
                                    << words("");
    // Flutter: iOS and macOS runners of one app (the macOS identifier in a configuration file),
    // each with a fastlane folder of its own: two records, each with its platform and lanes.
    QTest::newRow("lunasea iOS") << "lunasea/ios" << "lunasea (iOS)" << "app.lunasea.lunasea" << "" << ios << V{}
                                 << "lunasea/ios/fastlane"
                                 << words("keychain_create keychain_delete keychain_setup connect_appstore_connect "
                                          "build_appstore deploy_appstore")
                                 << words("") << words("");
    QTest::newRow("lunasea macOS") << "lunasea/macos" << "lunasea (macOS)" << "" << "" << mac << V{}
                                   << "lunasea/macos/fastlane"
                                   << words("keychain_create keychain_delete keychain_setup connect_appstore_connect "
                                            "build_app_package build_app_store build_disk_image deploy_appstore")
                                   << words("") << words("");
    // The app's project beside three projects without an app, each in a folder of its own and
    // one of them first in path order: a framework of sound files, and two frameworks with
    // their tests (one also with a command-line tool) whose identifiers and versions are
    // written out; fastlane at the top. One record, the app's: nothing of the frameworks.
    QTest::newRow("SoundFonts") << "SoundFonts/SoundFontsApp" << "SoundFontsApp" << "com.braysoftware.SoundFonts"
                                << "2.21.7" << ios << V{{"iOS", "2.21.7"}} << "SoundFonts/fastlane"
                                << words("screenshots") << words("") << words("");
    // An iMessage-only app.
    QTest::newRow("ios-sticker-packs-app") << "ios-sticker-packs-app" << "Fluffcorn" << "com.ansonliu.llamacorn"
                                           << "1.5" << ios << V{{"iOS", "1.5"}} << "" << words("") << words("")
                                           << words("");
}

void XcodeProjectScannerTest::realProjects()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, bundleID);
    QFETCH(QString, marketingVersion);
    QFETCH(QString, fastlane);
    QFETCH(QStringList, lanes);

    const QString root = test::testFixtures() + QStringLiteral("/projects");
    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root);
    const auto found = std::find_if(projects.cbegin(), projects.cend(), [&](const XcodeProject &p) {
        return p.id == root + QLatin1Char('/') + folder;
    });
    QVERIFY2(found != projects.cend(), "no project for this folder");
    // One app per repository, whatever else its folders hold, but for those with several.
    const QMap<QString, int> severalApps{
        {QStringLiteral("rustdesk"), 2}, {QStringLiteral("ios-mac-app"), 10}, {QStringLiteral("lunasea"), 2}};
    const QString top = folder.section(u'/', 0, 0);
    const QString repository = root + u'/' + top;
    QCOMPARE(std::count_if(projects.cbegin(), projects.cend(),
                           [&](const XcodeProject &p) {
                               return p.id == repository || p.id.startsWith(repository + u'/');
                           }),
             severalApps.value(top, 1));
    const XcodeProject &p = *found;
    QCOMPARE(p.name, name);
    QCOMPARE(p.bundleIdentifier.value_or(QString()), bundleID);
    QCOMPARE(p.marketingVersion.value_or(QString()), marketingVersion);
    QTEST(p.platforms, "platforms");
    QTEST(p.marketingVersionByPlatform, "versions");
    QCOMPARE(relative(root, p.fastlaneDirectory), fastlane);
    QCOMPARE(p.hasFastlane, !fastlane.isEmpty());
    QCOMPARE(p.lanes, lanes);
    const QStringList languages =
        p.fastlaneDirectory ? MetadataStore(*p.fastlaneDirectory, QStringLiteral("metadata")).locales() : QStringList();
    QTEST(languages, "languages");
    QTEST(QStringList(p.screenshotCounts.keys()), "shotLanguages");
}

QTEST_GUILESS_MAIN(XcodeProjectScannerTest)
#include "tst_xcodeprojectscanner.moc"
