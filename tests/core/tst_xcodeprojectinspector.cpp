/*
 * Checks the reader of Xcode project files, which finds targets, settings, regions and the main
 * app by scanning the text. The helpers first build small project texts from sections, targets,
 * configuration lists and configurations, tied together by short IDs such as T1, L1 and D1. The
 * reader has to follow the same ties: from a target to its configuration list, on to the
 * configurations, and from there to the settings. Most tests feed it such a built text and change
 * one detail; the last one runs it over stored project files and compares the complete results.
 */
#include "core/XcodeProjectInspector.h"
#include "tests/support/TestSupport.h"

#include "core/support/Files.h"

using namespace tsn;
namespace Inspector = tsn::XcodeProjectInspector;

namespace {

// Pieces of a project file in the layout Xcode writes.
QByteArray section(const char *kind, const QByteArray &body)
{
    // The reader finds objects by these Begin and End comments, so both must carry the same kind,
    // spelled exactly like this.
    return QByteArray("/* Begin ") + kind + " section */\n" + body + "/* End " + kind + " section */\n";
}

// An empty name, product type or list ID leaves out its whole line. That is how tests get
// incomplete targets. The empty buildPhases list is written out word for word because
// embeddedTargets() replaces exactly that text.
QByteArray nativeTarget(const QByteArray &id, const QByteArray &name, const QByteArray &productType,
                        const QByteArray &listID)
{
    QByteArray block = "\t\t" + id + " /* " + name + " */ = {\n\t\t\tisa = PBXNativeTarget;\n";
    // The configuration list is the target's only way to its settings. Without this line it has
    // none.
    if (!listID.isEmpty())
        block += "\t\t\tbuildConfigurationList = " + listID + " /* Build configuration list for PBXNativeTarget \""
                 + name + "\" */;\n";
    block += "\t\t\tbuildPhases = (\n\t\t\t);\n";
    if (!name.isEmpty())
        block += "\t\t\tname = " + name + ";\n";
    if (!productType.isEmpty())
        block += "\t\t\tproductType = \"" + productType + "\";\n";
    return block + "\t\t};\n";
}

// Each entry carries the comment "Debug", whatever it points to. Names must therefore come from
// the configuration objects: R1 is still expected to be called Release.
QByteArray configurationList(const QByteArray &id, const QList<QByteArray> &configurationIDs)
{
    QByteArray block = "\t\t" + id + " /* Build configuration list */ = {\n\t\t\tisa = XCConfigurationList;\n"
                       "\t\t\tbuildConfigurations = (\n";
    for (const QByteArray &configuration : configurationIDs)
        block += "\t\t\t\t" + configuration + " /* Debug */,\n";
    return block + "\t\t\t);\n\t\t\tdefaultConfigurationIsVisible = 0;\n\t\t};\n";
}

// The settings are given as complete lines with their semicolon, so a test can also pass lines in
// an unusual form. The name stands after the nested buildSettings block, which means that the
// reader must not end the object at the inner closing brace.
QByteArray buildConfiguration(const QByteArray &id, const QByteArray &name, const QList<QByteArray> &settings)
{
    QByteArray block = "\t\t" + id + " /* " + name + " */ = {\n\t\t\tisa = XCBuildConfiguration;\n"
                       "\t\t\tbuildSettings = {\n";
    for (const QByteArray &setting : settings)
        block += "\t\t\t\t" + setting + "\n";
    return block + "\t\t\t};\n\t\t\tname = " + name + ";\n\t\t};\n";
}

// The nested attributes block checks that an inner brace does not end the object before its
// configuration list is reached. The regions hold Base, a quoted entry and "en" twice, for the
// test that drops Base and repeats.
QByteArray projectObject(const QByteArray &listID)
{
    return "\t\tP1 /* Project object */ = {\n\t\t\tisa = PBXProject;\n\t\t\tattributes = {\n"
           "\t\t\t\tLastUpgradeCheck = 1500;\n\t\t\t};\n\t\t\tbuildConfigurationList = "
           + listID + " /* Build configuration list for PBXProject */;\n\t\t\tknownRegions = (\n\t\t\t\ten,\n"
           "\t\t\t\tBase,\n\t\t\t\tde,\n\t\t\t\t\"zh-Hans\",\n\t\t\t\ten,\n\t\t\t);\n\t\t};\n";
}

// One app target "App" with Debug (D1) and Release (R1) configurations, and a
// project object whose own configurations set SDKROOT.
QByteArray appProject(const QList<QByteArray> &debugSettings, const QList<QByteArray> &releaseSettings)
{
    // Targets come before the configurations and lists they refer to, so references have to be
    // resolved across the whole text and not in reading order. The project's own configuration PD
    // is reached through L2, the target's through L1.
    return "// !$*UTF8*$!\n{\n\tobjects = {\n"
           + section("PBXNativeTarget", nativeTarget("T1", "App", "com.apple.product-type.application", "L1"))
           + section("PBXProject", projectObject("L2"))
           + section("XCBuildConfiguration",
                     buildConfiguration("D1", "Debug", debugSettings)
                         + buildConfiguration("R1", "Release", releaseSettings)
                         + buildConfiguration("PD", "Debug", {"SDKROOT = iphoneos;"}))
           + section("XCConfigurationList", configurationList("L1", {"D1", "R1"}) + configurationList("L2", {"PD"}))
           + "\t};\n\trootObject = P1 /* Project object */;\n}\n";
}

using Apps = QList<std::pair<QByteArray, QByteArray>>; // (product type, SDK root)

// One target per entry, each with one configuration that sets the SDK root (if any).
QByteArray appsProject(const Apps &apps)
{
    QByteArray targets;
    QByteArray configurations;
    QByteArray lists;
    int n = 0;
    for (const auto &[productType, sdk] : apps) {
        // Numbers start at 1 and follow the order of the entries: the second entry becomes target
        // T2 with the name App2, list L2 and configuration C2. The expected names in
        // primaryApp_data() count on this.
        const QByteArray index = QByteArray::number(++n);
        targets += nativeTarget("T" + index, "App" + index, productType, "L" + index);
        configurations += buildConfiguration("C" + index, "Debug",
                                             sdk.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{"SDKROOT = " + sdk + ";"});
        lists += configurationList("L" + index, {"C" + index});
    }
    // There is no project object here, so no target can borrow a project setting.
    return section("PBXNativeTarget", targets) + section("XCBuildConfiguration", configurations)
           + section("XCConfigurationList", lists);
}

// A null pointer stands for "not set", which lets a row tell a missing value from an empty one.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// Puts a target on one line with "-" for each unset value, for example "App|watchos|4.2|-" for a
// target without a build version. The rows for the stored project files use the same form.
QString describe(const Inspector::Target &t)
{
    return t.name + QLatin1Char('|') + t.sdkRoot.value_or(QStringLiteral("-")) + QLatin1Char('|')
           + t.marketingVersion.value_or(QStringLiteral("-")) + QLatin1Char('|')
           + t.buildVersion.value_or(QStringLiteral("-"));
}

} // namespace

class XcodeProjectInspectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyAndForeignText();
    void sectionEndBeforeBeginIsMissing();
    void firstConfigurationThatSetsAKeyWins_data();
    void firstConfigurationThatSetsAKeyWins();
    void targetsDoNotInheritProjectSDKRoot();
    void settingsOfEachConfiguration();
    void embeddedTargets();
    void targetBlocksWithoutTypeOrName();
    void primaryApp_data();
    void primaryApp();
    void knownRegionsDropBaseAndRepeats();
    void objectBlocks();
    void configurationIDsAndTokens();
    void windowsLineEndsAreAccepted();
    void realProjectFiles_data();
    void realProjectFiles();
};

void XcodeProjectInspectorTest::emptyAndForeignText()
{
    // The second text has braces and semicolons that do not pair up. The reader must come back
    // with nothing and not trip over a closing brace without an opening one.
    for (const QByteArray &text : {QByteArray(), QByteArray("hello { world; } ;;}}{")}) {
        QVERIFY(Inspector::targets(text).isEmpty());
        QVERIFY(Inspector::knownRegions(text).isEmpty());
        QVERIFY(!Inspector::projectSDKRoot(text));
        QVERIFY(!Inspector::primaryApp(text));
        QVERIFY(Inspector::configurationLists(text).isEmpty());
    }
    QVERIFY(Inspector::objectBlocks({}).isEmpty());
}

void XcodeProjectInspectorTest::sectionEndBeforeBeginIsMissing()
{
    const QByteArray valid = appsProject({{"com.apple.product-type.application", "iphoneos"}});
    // Shows that the text is good before it is changed, so the empty result below can only come
    // from the moved marker.
    QCOMPARE(Inspector::targets(valid).size(), 1);
    QByteArray swapped = valid;
    swapped.replace("/* End PBXNativeTarget section */", "");
    // Both markers are still present, but the End now stands before the Begin. Looking for each on
    // its own would give a section of negative length.
    swapped.prepend("/* End PBXNativeTarget section */\n");
    QVERIFY(Inspector::targets(swapped).isEmpty());
}

void XcodeProjectInspectorTest::firstConfigurationThatSetsAKeyWins_data()
{
    QTest::addColumn<QList<QByteArray>>("debug");
    QTest::addColumn<QList<QByteArray>>("release");
    QTest::addColumn<std::optional<QString>>("marketingVersion");
    QTest::addColumn<std::optional<QString>>("sdkRoot");
    QTest::addColumn<std::optional<QString>>("buildVersion");

    // Debug comes first in the list but does not set the key, so the search goes on to Release.
    // The SDK root stays unset although the project's configuration has one.
    QTest::newRow("only Release sets it") << QList<QByteArray>{} << QList<QByteArray>{"MARKETING_VERSION = 2.0;"}
                                          << text("2.0") << text(nullptr) << text(nullptr);
    // The first configuration wins for each key, not the highest version: 1.0 and 7 are taken from
    // Debug, and Release's 2.0 and 8 are ignored.
    QTest::newRow("both set it: Debug first")
        << QList<QByteArray>{"MARKETING_VERSION = 1.0;", "CURRENT_PROJECT_VERSION = 7;"}
        << QList<QByteArray>{"MARKETING_VERSION = 2.0;", "CURRENT_PROJECT_VERSION = 8;"} << text("1.0")
        << text(nullptr) << text("7");
    QTest::newRow("quoted SDK root") << QList<QByteArray>{"SDKROOT = \"iphoneos\";"} << QList<QByteArray>{}
                                     << text(nullptr) << text("iphoneos") << text(nullptr);
    // The quotes go, but the reference is not resolved. Callers get $(FLUTTER_BUILD_NAME) and have
    // to deal with it themselves.
    QTest::newRow("variable reference as written")
        << QList<QByteArray>{"MARKETING_VERSION = \"$(FLUTTER_BUILD_NAME)\";"} << QList<QByteArray>{}
        << text("$(FLUTTER_BUILD_NAME)") << text(nullptr) << text(nullptr);
    // The value is everything between " = " and the semicolon, so a blank in front of the
    // semicolon belongs to it.
    QTest::newRow("space before semicolon is kept") << QList<QByteArray>{"MARKETING_VERSION = 1.5 ;"}
                                                    << QList<QByteArray>{} << text("1.5 ") << text(nullptr)
                                                    << text(nullptr);
    // The key is recognised only with " = " after it. The first line has no blanks around the sign
    // and is skipped, and the search continues in the same configuration, giving 3.1.
    QTest::newRow("a line without ' = ' is passed over")
        << QList<QByteArray>{"MARKETING_VERSION=3.0;", "MARKETING_VERSION = 3.1;"} << QList<QByteArray>{}
        << text("3.1") << text(nullptr) << text(nullptr);
    // The key of the first line is SDKROOT[arch=arm64] in quotes and so is not SDKROOT. The value
    // comes from Release instead.
    QTest::newRow("conditional settings are not seen")
        << QList<QByteArray>{"\"SDKROOT[arch=arm64]\" = macosx;"} << QList<QByteArray>{"SDKROOT = appletvos;"}
        << text(nullptr) << text("appletvos") << text(nullptr);
}

void XcodeProjectInspectorTest::firstConfigurationThatSetsAKeyWins()
{
    QFETCH(QList<QByteArray>, debug);
    QFETCH(QList<QByteArray>, release);
    const QList<Inspector::Target> targets = Inspector::targets(appProject(debug, release));
    // Stops the test if the target is missing, before targets[0] is read.
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets[0].name, QStringLiteral("App"));
    QCOMPARE(targets[0].productType, QStringLiteral("com.apple.product-type.application"));
    // QTEST fetches the expected value from the named column itself, which is why these three
    // columns have no QFETCH.
    QTEST(targets[0].marketingVersion, "marketingVersion");
    QTEST(targets[0].sdkRoot, "sdkRoot");
    QTEST(targets[0].buildVersion, "buildVersion");
}

void XcodeProjectInspectorTest::settingsOfEachConfiguration()
{
    // As written, per configuration in list order; PRODUCT_NAME_SUFFIX is no product name.
    // Each with the project's configuration of its name, else the project's first.
    const QByteArray text =
        "// !$*UTF8*$!\n{\n\tobjects = {\n"
        + section("PBXNativeTarget", nativeTarget("T1", "App", "com.apple.product-type.application", "L1"))
        + section("PBXProject", projectObject("L2"))
        + section("XCBuildConfiguration",
                  buildConfiguration("D1", "Debug",
                                     {"PRODUCT_BUNDLE_IDENTIFIER = a.b.debug;", "PRODUCT_NAME_SUFFIX = X;",
                                      "MARKETING_VERSION = \"$(V)\";"})
                      + buildConfiguration("R1", "Release",
                                           {"INFOPLIST_KEY_CFBundleDisplayName = \"My App\";",
                                            "PRODUCT_NAME = \"$(TARGET_NAME)\";", "PRODUCT_BUNDLE_IDENTIFIER = a.b;"})
                      + buildConfiguration("B1", "Beta", {})
                      + buildConfiguration("PR", "Release", {"MARKETING_VERSION = 1.5;", "SDKROOT = macosx;"})
                      + buildConfiguration("PD", "Debug",
                                           {"MARKETING_VERSION = 1.4;", "SDKROOT = iphoneos;",
                                            "SUPPORTED_PLATFORMS = \"iphoneos macosx\";"}))
        + section("XCConfigurationList",
                  configurationList("L1", {"D1", "R1", "B1"}) + configurationList("L2", {"PR", "PD"}))
        + "\t};\n\trootObject = P1 /* Project object */;\n}\n";
    using Configuration = Inspector::Target::Configuration;
    using Settings = Inspector::Target::Settings;
    // The local QByteArray named text hides the helper function text(), so a small lambda takes
    // its place here.
    const auto value = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // Settings are filled by position: bundle identifier, display name, product name, marketing
    // version, SDK root, supported platforms. A new field in the middle would shift these values.
    const Settings projectDebug{{}, {}, {}, value("1.4"), value("iphoneos"), value("iphoneos macosx")};
    const Settings projectRelease{{}, {}, {}, value("1.5"), value("macosx"), {}};
    // Debug is paired with the project's Debug although Release comes first in L2, so names count
    // before position. Beta has no namesake in the project and gets the first one listed, which is
    // Release.
    const QList<Configuration> expected{
        {QStringLiteral("Debug"), Settings{value("a.b.debug"), {}, {}, value("$(V)"), {}, {}}, projectDebug},
        {QStringLiteral("Release"), Settings{value("a.b"), value("My App"), value("$(TARGET_NAME)"), {}, {}, {}},
         projectRelease},
        {QStringLiteral("Beta"), Settings{}, projectRelease}};
    const QList<Configuration> configurations = Inspector::targets(text).value(0).configurations;
    // Also guards the index access below, since a failed comparison ends the test.
    QCOMPARE(configurations, expected);
    // A build takes the target's line, a reference too, else the project's.
    QCOMPARE(configurations[0].value(&Settings::marketingVersion), value("$(V)"));
    // The target's Release does not set a version, so the project's 1.5 applies. In Debug above,
    // the unresolved $(V) still takes precedence over the project's 1.4.
    QCOMPARE(configurations[1].value(&Settings::marketingVersion), value("1.5"));
    QCOMPARE(configurations[1].value(&Settings::bundleIdentifier), value("a.b"));
    QCOMPARE(configurations[0].value(&Settings::supportedPlatforms), value("iphoneos macosx"));
    // Without a project object there is nothing to build on.
    const Configuration alone = Inspector::targets(appsProject({{"com.apple.product-type.application", ""}}))
                                    .value(0)
                                    .configurations.value(0);
    // appsProject() writes no project object, so the configuration has no project side, and a key
    // the target does not set has no value at all.
    QVERIFY(!alone.project && !alone.value(&Settings::sdkRoot));
}

// A helper app is one that another target builds into itself: by a target dependency, or by
// a copy-files phase that copies its product (looked for only where two applications are).
void XcodeProjectInspectorTest::embeddedTargets()
{
    const QByteArray app = "com.apple.product-type.application";
    // Main and Agent are given no configuration list, since only the ties between targets matter
    // here.
    QByteArray main = nativeTarget("T1", "Main", app, "");
    // Gives Main two ways to another target: the dependencies D1 and D2, and the copy phase C1. S1
    // has no object in this text and must simply lead nowhere.
    main.replace("\t\t\tbuildPhases = (\n\t\t\t);\n",
                 "\t\t\tbuildPhases = (\n\t\t\t\tS1 /* Sources */,\n\t\t\t\tC1 /* Embed Login Item */,\n\t\t\t);\n"
                 "\t\t\tdependencies = (\n\t\t\t\tD1 /* PBXTargetDependency */,\n"
                 "\t\t\t\tD2 /* PBXTargetDependency */,\n\t\t\t);\n");
    QByteArray helper = nativeTarget("T2", "Agent", app, "");
    // The product reference is the last link of the copy chain: phase C1 lists build file B1, B1
    // refers to file P2, and P2 is the product of T2.
    helper.replace("\t\t};\n", "\t\t\tproductReference = P2 /* Agent.app */;\n\t\t};\n");
    const QByteArray framework = nativeTarget("T3", "Kit", "com.apple.product-type.framework", "");
    const QByteArray text =
        section("PBXBuildFile", "\t\tB1 /* Agent.app in Embed Login Item */ = {isa = PBXBuildFile; fileRef = P2 /* "
                                "Agent.app */; settings = {ATTRIBUTES = (RemoveHeadersOnCopy, ); }; };\n")
        + section("PBXCopyFilesBuildPhase",
                  "\t\tC1 /* Embed Login Item */ = {\n\t\t\tisa = PBXCopyFilesBuildPhase;\n"
                  "\t\t\tdstPath = Contents/Library/LoginItems;\n\t\t\tfiles = (\n\t\t\t\tB1 /* Agent.app in Embed "
                  "Login Item */,\n\t\t\t);\n\t\t};\n")
        + section("PBXNativeTarget", main + helper + framework)
        + section("PBXTargetDependency",
                  "\t\tD1 /* PBXTargetDependency */ = {\n\t\t\tisa = PBXTargetDependency;\n\t\t\ttarget = T3 /* Kit "
                  "*/;\n\t\t\ttargetProxy = X1 /* PBXContainerItemProxy */;\n\t\t};\n"
                  "\t\tD2 /* PBXTargetDependency */ = {\n\t\t\tisa = PBXTargetDependency;\n\t\t\tname = Other;\n"
                  "\t\t\ttargetProxy = X2 /* PBXContainerItemProxy */;\n\t\t};\n");
    QList<Inspector::Target> targets = Inspector::targets(text);
    QCOMPARE(targets.size(), 3);
    QCOMPARE(targets[0].identifier, QStringLiteral("T1"));
    // The dependency on another project's target names none.
    QCOMPARE(targets[0].embeddedTargets, (QStringList{"T3", "T2"}));
    QVERIFY(targets[1].embeddedTargets.isEmpty());

    // With one application only, nothing is looked for: one app cannot hold another.
    QByteArray oneApp = text;
    // Including the name line "Agent;" makes the match unique. With the product type alone, Main
    // would be changed as well and no application would be left.
    const QByteArray helperType = "Agent;\n\t\t\tproductType = \"" + app;
    oneApp.replace(helperType, QByteArray("Agent;\n\t\t\tproductType = \"com.apple.product-type.tool"));
    targets = Inspector::targets(oneApp);
    QCOMPARE(targets[1].productType, QStringLiteral("com.apple.product-type.tool"));
    // Main still has its dependency on T3, yet the list is empty: the search is skipped as a whole
    // and not just for the copy phases. An empty list therefore does not mean that a target has no
    // dependencies.
    QVERIFY(targets[0].embeddedTargets.isEmpty());
}

void XcodeProjectInspectorTest::targetsDoNotInheritProjectSDKRoot()
{
    const QByteArray text = appProject({"MARKETING_VERSION = 1.0;"}, {});
    // The iphoneos of the project's configuration is not passed on to the target. Whoever needs it
    // must ask for it separately, as the next line does.
    QVERIFY(!Inspector::targets(text).value(0).sdkRoot);
    QCOMPARE(Inspector::projectSDKRoot(text), std::optional<QString>(QStringLiteral("iphoneos")));
    // The combined call has to agree with the two single ones, so a change to one of them must
    // reach the other.
    const auto both = Inspector::targetsAndProjectSDKRoot(text);
    QCOMPARE(both.targets, Inspector::targets(text));
    QCOMPARE(both.projectSDKRoot, Inspector::projectSDKRoot(text));
}

void XcodeProjectInspectorTest::targetBlocksWithoutTypeOrName()
{
    // Three blocks, each lacking something: T1 has no product type, T2 has no name, and A1 is
    // complete but of the kind PBXAggregateTarget, although it stands in the section for native
    // targets.
    const QByteArray text = section("PBXNativeTarget",
                                    nativeTarget("T1", "NoType", "", "L1") + nativeTarget("T2", "", "com.x.tool", "")
                                        + "\t\tA1 /* agg */ = {\n\t\t\tisa = PBXAggregateTarget;\n\t\t\tname = Agg;\n"
                                          "\t\t\tproductType = \"com.x.y\";\n\t\t};\n");
    const QList<Inspector::Target> targets = Inspector::targets(text);
    QCOMPARE(targets.size(), 1);
    // Only T2 remains, with "?" for its missing name. A product type is required, a name is not,
    // and the isa line decides over the section a block stands in.
    QCOMPARE(targets[0],
             (Inspector::Target{QStringLiteral("?"), QStringLiteral("com.x.tool"), {}, {}, {}, {}, {}, "T2", {}}));
}

void XcodeProjectInspectorTest::primaryApp_data()
{
    QTest::addColumn<Apps>("apps");
    QTest::addColumn<QString>("name");
    QTest::addColumn<SimPlatform>("platform");
    const QByteArray app = "com.apple.product-type.application";

    // The platform counts before the position: the iPhone app wins from second place. The next row
    // has the order turned round to show that the result stays the same.
    QTest::newRow("watch app first, iPhone app second")
        << Apps{{app, "watchos"}, {app, "iphoneos"}} << "App2" << SimPlatform::IOS;
    QTest::newRow("iPhone app first, watch app second")
        << Apps{{app, "iphoneos"}, {app, "watchos"}} << "App1" << SimPlatform::IOS;
    // macosx counts as iOS here, so the two apps are equal in rank and the earlier one wins.
    QTest::newRow("two iOS apps: the earlier") << Apps{{app, "iphoneos"}, {app, "macosx"}} << "App1" << SimPlatform::IOS;
    // Simulator SDK names count for their platform too: watchsimulator is watchOS and ranks below
    // tvOS.
    QTest::newRow("tvOS beats watchOS") << Apps{{app, "watchsimulator"}, {app, "appletvos"}} << "App2" << SimPlatform::TvOS;
    // The SDK name is compared without regard to case, so XROS is visionOS.
    QTest::newRow("visionOS SDK in capitals") << Apps{{app, "XROS"}, {app, "watchos"}} << "App1" << SimPlatform::VisionOS;
    // The empty SDK leaves App2 without an SDKROOT line. It is then taken for iOS and beats the
    // tvOS app in front of it.
    QTest::newRow("no SDK root counts as iOS") << Apps{{app, "appletvos"}, {app, ""}} << "App2" << SimPlatform::IOS;
    // The type has to match in full. A comparison by its beginning would take the first entry as
    // an app, and with iphoneos it would win.
    QTest::newRow("longer product type is no app")
        << Apps{{"com.apple.product-type.application.watchapp2", "iphoneos"}, {app, "watchos"}} << "App2"
        << SimPlatform::WatchOS;
    QTest::newRow("no application target") << Apps{{"com.apple.product-type.framework", "iphoneos"}} << ""
                                           << SimPlatform::IOS;
}

void XcodeProjectInspectorTest::primaryApp()
{
    QFETCH(Apps, apps);
    QFETCH(QString, name);
    QFETCH(SimPlatform, platform);
    const auto primary = Inspector::primaryApp(appsProject(apps));
    // An empty name in a row means that no main app is expected, whatever the platform column
    // says.
    if (name.isEmpty()) {
        QVERIFY(!primary);
        return;
    }
    QCOMPARE(primary, std::optional(Inspector::PrimaryApp{name, platform}));
}

void XcodeProjectInspectorTest::knownRegionsDropBaseAndRepeats()
{
    // The source list is en, Base, de, "zh-Hans", en. Quotes are dropped, the first "en" keeps its
    // place and the second is left out.
    QCOMPARE(Inspector::knownRegions(appProject({}, {})),
             (QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("zh-Hans")}));
    // Works on a single line without a project around it, so neither line breaks nor section
    // markers are needed for the regions.
    QCOMPARE(Inspector::knownRegions("knownRegions = (en, Base, \"pt-BR\", en, de);"),
             (QStringList{QStringLiteral("en"), QStringLiteral("pt-BR"), QStringLiteral("de")}));
    // The list ends with ");" and the closing bracket alone does not count. An unfinished list
    // gives nothing at all, not the regions read so far.
    QVERIFY(Inspector::knownRegions("knownRegions = (en, de)").isEmpty()); // never closed
}

void XcodeProjectInspectorTest::objectBlocks()
{
    // Four blocks for four cases: A1 has a nested block, the second has no identifier, B2 stands
    // on one line without a comment, and C3 is never closed. Only A1 and B2 may come out.
    const QByteArray text = "\n\t\tA1 /* Debug */ = {\n\t\t\tisa = XCBuildConfiguration;\n"
                            "\t\t\tbuildSettings = {\n\t\t\t\tX = 1;\n\t\t\t};\n\t\t};\n"
                            "\t\t{ anonymous = 1; };\n"
                            "\t\tB2 = {isa = Y;};\n"
                            "\t\tC3 = { open = 1;\n";
    const QList<Inspector::ObjectBlock> blocks = Inspector::objectBlocks(text);
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].identifier, QByteArrayView("A1"));
    // The body starts right after the opening brace, with the line break still in front. The
    // comment between identifier and brace belongs to neither part.
    QVERIFY(blocks[0].body.startsWith("\n\t\t\tisa = XCBuildConfiguration;"));
    QVERIFY(blocks[0].body.contains("buildSettings = {\n\t\t\t\tX = 1;\n\t\t\t};"));
    QCOMPARE(blocks[1], (Inspector::ObjectBlock{"B2", "isa = Y;"}));
}

void XcodeProjectInspectorTest::configurationIDsAndTokens()
{
    // Takes just the ID of each entry and drops the comment behind it, in the order of the list.
    // That order later decides which configuration is asked first.
    QCOMPARE(Inspector::buildConfigurationIDs("isa = XCConfigurationList;\n buildConfigurations = (\n"
                                              "\t\t\t\tD1 /* Debug */,\n\t\t\t\tR1 /* Release */,\n\t\t\t);"),
             (QList<QByteArrayView>{"D1", "R1"}));
    QVERIFY(Inspector::buildConfigurationIDs("buildConfigurations = (D1,").isEmpty());
    // Any run of blanks, tabs or line breaks separates tokens, so there are no empty ones. The
    // tokens are views that own no bytes, so the text they come from must outlive them.
    QCOMPARE(Inspector::tokens(" a\tb\n\nc  "), (QList<QByteArrayView>{"a", "b", "c"}));
    QCOMPARE(Inspector::firstToken(QByteArrayView("\r\n L1 /* list */")), std::optional<QByteArrayView>("L1"));
    QVERIFY(!Inspector::firstToken(QByteArrayView(" \t\n")));
    // An absent input gives an absent result, so the outcome of a failed lookup can be handed
    // straight on.
    QVERIFY(!Inspector::firstToken(std::nullopt));
    const Inspector::SettingMap map{{"B", QStringLiteral("b")}, {"C", QStringLiteral("c")}};
    // The order of the keys asked for decides, not the order in the map: A is missing, C comes
    // next and wins over B.
    QCOMPARE(Inspector::firstValue(map, {"A", "C", "B"}), std::optional<QString>(QStringLiteral("c")));
    QVERIFY(!Inspector::firstValue(map, {"A"}));
}

void XcodeProjectInspectorTest::windowsLineEndsAreAccepted()
{
    QByteArray text = appProject({"SDKROOT = watchos;", "MARKETING_VERSION = 4.2;"}, {});
    // Turns each line end of the finished text into \r\n. The values must come out without a stray
    // \r.
    text.replace("\n", "\r\n");
    const QList<Inspector::Target> targets = Inspector::targets(text);
    QCOMPARE(targets.size(), 1);
    // These settings come from the target itself: watchos stands in its Debug configuration, while
    // the project's iphoneos is checked separately below.
    QCOMPARE(describe(targets[0]), QStringLiteral("App|watchos|4.2|-"));
    QCOMPARE(Inspector::projectSDKRoot(text), std::optional<QString>(QStringLiteral("iphoneos")));
}

void XcodeProjectInspectorTest::realProjectFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("targetNames");
    QTest::addColumn<QStringList>("applications"); // name|sdkRoot|marketingVersion|buildVersion
    QTest::addColumn<QString>("projectSDK");        // empty: none
    QTest::addColumn<QString>("primary");           // name|platform, empty: none
    QTest::addColumn<int>("regionCount");
    QTest::addColumn<QStringList>("firstRegions");
    QTest::addColumn<QStringList>("helpers"); // application targets another application target builds in

    // Splits at commas, so a name with a comma cannot be written this way. An empty text would
    // give a list with one empty entry, which is why rows without helpers pass QStringList()
    // instead.
    const auto list = [](const char *joined) { return QString::fromUtf8(joined).split(QLatin1Char(',')); };
    // The target has no SDK root and therefore counts as iOS, although the project is set to
    // macosx. The version is kept as free text, blanks included.
    QTest::newRow("codeedit") << "codeedit" << list("OpenWithCodeEdit,CodeEdit,CodeEditTests,CodeEditUITests")
                              << list("CodeEdit|-|Change in Info.plist|47") << "macosx" << "CodeEdit|iOS" << 1
                              << list("en") << QStringList();
    QTest::newRow("eidolon") << "eidolon" << list("Kiosk,KioskTests") << list("Kiosk|-|-|2018.02.07")
                             << "iphoneos" << "Kiosk|iOS" << 1 << list("en") << QStringList();
    // Region names are not checked against language codes: the old form "English" stays beside
    // "en".
    QTest::newRow("focus-ios") << "focus-ios"
                               << list("XCUITest,FocusIntentExtension,ShareExtension,WidgetsExtension,ClientTests,"
                                       "SnapshotTests,Blockzilla,ContentBlocker")
                               << list("Blockzilla|-|-|-") << "iphoneos" << "Blockzilla|iOS" << 86
                               << list("English,en,de") << QStringList();
    QTest::newRow("gifski") << "gifski" << list("Share Extension,Gifski") << list("Gifski|-|-|-") << "macosx"
                            << "Gifski|iOS" << 1 << list("en") << QStringList();
    // Launcher becomes the main app because macosx ranks like iOS and it stands before App. Being
    // a helper of another app does not rule a target out, as the last column shows.
    QTest::newRow("home-assistant-ios")
        << "home-assistant-ios"
        << list("Extensions-Share,MacBridge,Extensions-Widgets,Extensions-Matter,Extensions-PushProvider,Launcher,"
                "Extensions-WatchWidgets,HomeAssistant-WatchAppTests,SharedTesting,Extensions-NotificationContent,"
                "App,Tests-App,Tests-UI,Extensions-Intents,Shared-watchOS,Extensions-NotificationService,WatchApp,"
                "Shared-iOS,Tests-Shared")
        << list("Launcher|macosx|-|-,App|-|-|-,WatchApp|watchos|-|-") << ""
        << "Launcher|iOS" << 34 << list("en,zh-Hans,zh-Hant") << list("Launcher,WatchApp");
    // "auto" is not the name of a platform SDK and is treated as iOS.
    QTest::newRow("icecubesapp") << "icecubesapp"
                                 << list("IceCubesNotifications,IceCubesAppWidgetsExtensionExtension,"
                                         "IceCubesShareExtension,IceCubesApp,IceCubesActionExtension")
                                 << list("IceCubesApp|auto|2.1.4|3066") << "" << "IceCubesApp|iOS" << 19
                                 << list("en,de,nl") << QStringList();
    QTest::newRow("kraftstoff") << "kraftstoff" << list("Kraftstoff,Kraftstoff Tests,Kraftstoff UI Tests")
                                << list("Kraftstoff|-|-|2242") << "iphoneos" << "Kraftstoff|iOS" << 4
                                << list("en,de,fr") << QStringList();
    QTest::newRow("localsend") << "localsend" << list("ShareExtension,Runner") << list("Runner|-|-|-") << "macosx"
                               << "Runner|iOS" << 1 << list("en") << QStringList();
    // Two applications side by side, neither built into the other, so there is no helper.
    QTest::newRow("netnewswire") << "netnewswire"
                                 << list("NetNewsWire iOS Widget Extension,NetNewsWire Share Extension,"
                                         "NetNewsWire iOS Share Extension,NetNewsWire-iOSTests,Subscribe to Feed,"
                                         "NetNewsWire-iOS,NetNewsWire,NetNewsWireTests")
                                 << list("NetNewsWire-iOS|-|-|-,NetNewsWire|-|-|-") << "" << "NetNewsWire-iOS|iOS"
                                 << 2 << list("en,es") << QStringList();
    QTest::newRow("pocket-casts-ios")
        << "pocket-casts-ios"
        << list("Share Extension,PodcastsIntents,PodcastsIntentsUI,WidgetExtension,PocketCastsTests,"
                "Screenshot Automation,Screenshot Automation Watch,NotificationExtension,podcasts,"
                "Pocket Casts Watch App,NotificationContent")
        << list("podcasts|-|-|-,Pocket Casts Watch App|watchos|-|-") << "iphoneos" << "podcasts|iOS" << 15
        << list("en,fr,de") << list("Pocket Casts Watch App");
    // The helper stands first and is taken as the main app, by position alone.
    QTest::newRow("rectangle") << "rectangle" << list("RectangleLauncher,Rectangle,RectangleTests")
                               << list("RectangleLauncher|-|1.0|1,Rectangle|-|0.99|105") << "macosx"
                               << "RectangleLauncher|iOS" << 31 << list("en,es,fr") << list("RectangleLauncher");
    // Here the helper LaunchAtLogin comes after Stats, so the app that holds it is found first.
    QTest::newRow("stats") << "stats"
                           << list("Clock,WidgetsExtension,Helper,Remote,Bluetooth,Stats,Kit,LaunchAtLogin,Net,RAM,"
                                   "GPU,CPU,Tests,Battery,SMC,Sensors,Disk")
                           << list("Stats|-|3.0.11|-,LaunchAtLogin|-|-|-") << "macosx" << "Stats|iOS" << 41
                           << list("en,pl,uk") << list("LaunchAtLogin");
}

void XcodeProjectInspectorTest::realProjectFiles()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QStringList, targetNames);
    QFETCH(QStringList, applications);
    QFETCH(QString, projectSDK);
    QFETCH(QString, primary);
    QFETCH(int, regionCount);
    QFETCH(QStringList, firstRegions);
    QFETCH(QStringList, helpers);

    const auto bytes = readFile(test::sharedFixtures() + QStringLiteral("/pbxproj/") + file + QStringLiteral(".pbxproj"));
    // Ends the test before the missing contents would be dereferenced below.
    QVERIFY(bytes);
    const QList<Inspector::Target> targets = Inspector::targets(*bytes);
    QStringList names;
    QStringList apps;
    for (const Inspector::Target &target : targets) {
        names.append(target.name);
        if (target.productType == QLatin1String("com.apple.product-type.application"))
            apps.append(describe(target));
    }
    QCOMPARE(names, targetNames);
    QCOMPARE(apps, applications);
    // Matches by the beginning, in contrast to the exact comparison above, so longer types such as
    // com.apple.product-type.application.watchapp2 count as holders and helpers too.
    const auto isApplication = [](const Inspector::Target &target) {
        return target.productType.startsWith(QLatin1String("com.apple.product-type.application"));
    };
    QStringList embedded;
    for (const Inspector::Target &target : targets) {
        // Goes through all targets for each one and asks whether an application lists it. The
        // comparison is by identifier, since that is what embeddedTargets holds; names are only
        // used for the result.
        const bool held = std::any_of(targets.cbegin(), targets.cend(), [&](const Inspector::Target &other) {
            return isApplication(other) && other.embeddedTargets.contains(target.identifier);
        });
        // Frameworks and extensions are embedded as well. Only applications count as helpers here,
        // in the order of the file.
        if (isApplication(target) && held)
            embedded.append(target.name);
    }
    QCOMPARE(embedded, helpers);
    QCOMPARE(Inspector::projectSDKRoot(*bytes).value_or(QString()), projectSDK);
    const auto app = Inspector::primaryApp(*bytes);
    QCOMPARE(app ? app->name + QLatin1Char('|') + rawValue(app->platform) : QString(), primary);
    const QStringList regions = Inspector::knownRegions(*bytes);
    // Has to come before the next check: first() requires at least as many entries as it is asked
    // for, and a wrong count ends the test here.
    QCOMPARE(regions.size(), regionCount);
    QCOMPARE(regions.first(firstRegions.size()), firstRegions);
    QVERIFY(!regions.contains(QStringLiteral("Base")));
}

QTEST_GUILESS_MAIN(XcodeProjectInspectorTest)
#include "tst_xcodeprojectinspector.moc"
