// "locale add" and "version set", run as a process on projects built in a temporary folder.
#include "tests/cli/CliTool.h"

#include <QTemporaryDir>

using namespace tsn::test;

namespace {

// "@" in arguments and expected texts stands for the project folder.
QStringList withProject(QStringList args, const QString &project)
{
    // Replaces the sign anywhere in an argument, so with the project in /tmp/x "@/fastlane"
    // becomes "/tmp/x/fastlane". The list is taken by value, so the caller's row data keeps its
    // placeholders. An argument passed through here cannot carry a literal "@".
    for (QString &arg : args)
        arg.replace('@', project);
    return args;
}

// Two equal literal values with an unrelated setting between them. There are no target objects in
// this text, so the rows that use it expect both version lines to count and the build number 7 to
// stay.
const QByteArray appAndExtension = "\t\t\t\tINFOPLIST_FILE = App/Info.plist;\n"
                                   "\t\t\t\tMARKETING_VERSION = 1.2.0;\n"
                                   "\t\t\t\tCURRENT_PROJECT_VERSION = 7;\n"
                                   "\t\t\t\tMARKETING_VERSION = 1.2.0;\n";
// The value 1.2.0 stands here twice, on either side of 2.0.0, so a list of the distinct values
// must name it once.
const QByteArray twoVersions = "\t\t\t\tMARKETING_VERSION = 1.2.0;\n"
                               "\t\t\t\tMARKETING_VERSION = 2.0.0;\n"
                               "\t\t\t\tMARKETING_VERSION = 1.2.0;\n";
// One reference is quoted and one is bare; neither counts as a literal version that could be
// replaced.
const QByteArray references = "\t\t\t\tMARKETING_VERSION = \"$(FLUTTER_BUILD_NAME)\";\n"
                              "\t\t\t\tMARKETING_VERSION = $(APP_VERSION);\n";

// One target for projectFile(). The strings are copied into the project text as they stand, so a
// reference such as $(APP_VERSION) must bring its own quotation marks.
struct TargetSpec {
    const char *productType; // after "com.apple.product-type."
    const char *version;     // of its one configuration; empty: no line
    // The number is the target's place in the list: "2" on the first target makes T1 depend on T2.
    // It is not checked, so a number beyond the list would name an object that does not exist.
    const char *embeds = ""; // the number (from 1) of a target it depends on, if any
};

// A project file in Xcode's layout: per target its product type and version, and, when
// `projectVersion` is given, a project object whose configuration (of the same name,
// "Debug") states that version.
QByteArray projectFile(const QList<TargetSpec> &targets, const char *projectVersion = nullptr)
{
    // The loop below goes target by target, but the file is grouped by kind of object, so each
    // kind collects in its own buffer until the sections are put together.
    QByteArray native, configurations, lists, dependencies;
    // Builds one configuration object. An empty version leaves buildSettings without a
    // MARKETING_VERSION line, which is how a target comes to inherit the project's value.
    const auto configuration = [](const QByteArray &id, const char *version) -> QByteArray {
        // Reads the first character of `version`, so the pointer must not be null; "" is the way
        // to ask for no line.
        const QByteArray line = *version ? "\t\t\t\tMARKETING_VERSION = " + QByteArray(version) + ";\n" : QByteArray();
        return "\t\t" + id + " = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n" + line
               + "\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n";
    };
    // A target or project names a list, and the list names the configuration. Both steps must be
    // there for a version to be traced back to its target.
    const auto list = [](const QByteArray &id, const QByteArray &configurationID) -> QByteArray {
        return "\t\t" + id + " = {\n\t\t\tisa = XCConfigurationList;\n\t\t\tbuildConfigurations = (\n\t\t\t\t"
               + configurationID + ",\n\t\t\t);\n\t\t};\n";
    };
    for (qsizetype i = 0; i < targets.size(); ++i) {
        // Target n owns the ids Tn, Ln, Cn and, if it depends on another, Dn. Counting starts at 1
        // to agree with `embeds`.
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray embeds = targets[i].embeds;
        native += "\t\tT" + n + " = {\n\t\t\tisa = PBXNativeTarget;\n\t\t\tbuildConfigurationList = L" + n
                  + ";\n\t\t\tdependencies = (\n" + (embeds.isEmpty() ? QByteArray() : "\t\t\t\tD" + n + ",\n")
                  + "\t\t\t);\n\t\t\tname = T" + n + ";\n\t\t\tproductType = \"com.apple.product-type."
                  + targets[i].productType + "\";\n\t\t};\n";
        // Written under the same condition as the Dn entry in the target's dependency list above,
        // so the entry and its object appear together or not at all.
        if (!embeds.isEmpty())
            dependencies += "\t\tD" + n + " = {\n\t\t\tisa = PBXTargetDependency;\n\t\t\ttarget = T" + embeds
                            + ";\n\t\t};\n";
        configurations += configuration("C" + n, targets[i].version);
        lists += list("L" + n, "C" + n);
    }
    QByteArray project;
    // Null means no project object at all. An empty string would still create one, with a
    // configuration that states no version.
    if (projectVersion) {
        project = "\t\tP0 = {\n\t\t\tisa = PBXProject;\n\t\t\tbuildConfigurationList = LP;\n\t\t};\n";
        configurations += configuration("CP", projectVersion);
        lists += list("LP", "CP");
    }
    // An empty body still gives the Begin and End lines, so a project without dependencies, for
    // example, has an empty PBXTargetDependency section.
    const auto section = [](const char *kind, const QByteArray &body) -> QByteArray {
        return QByteArray("/* Begin ") + kind + " section */\n" + body + "/* End " + kind + " section */\n";
    };
    return section("PBXNativeTarget", native) + section("PBXProject", project)
           + section("PBXTargetDependency", dependencies) + section("XCBuildConfiguration", configurations)
           + section("XCConfigurationList", lists);
}

// A Flutter runner: the app's version comes from the build, only its unit tests write one.
const QByteArray runnerAndTests =
    projectFile({{"application", "\"$(FLUTTER_BUILD_NAME)\""}, {"bundle.unit-test", "1.0"}});
// An app whose extension carries its version, beside a UI-test bundle with its own.
const QByteArray appExtensionAndTests =
    projectFile({{"bundle.ui-testing", "1.0"}, {"application", "1.2.0"}, {"app-extension", "1.2.0"}});
// Two apps (one per platform) that take their version from the project's configuration,
// beside a test bundle with its own.
const QByteArray versionOfTheProject =
    projectFile({{"application", ""}, {"application", ""}, {"bundle.unit-test", "1.0"}}, "1.5");
// An app whose version comes from the build, and the login helper it embeds with a literal one.
const QByteArray appAndLoginHelper = projectFile({{"application", "\"$(APP_VERSION)\"", "2"}, {"application", "1.0"}});
// Frameworks and their tests, no app: none of its values is an app's version.
const QByteArray frameworksOnly =
    projectFile({{"framework", "1.0"}, {"framework", "1.0"}, {"bundle.unit-test", "1.0"}});

} // namespace

// Qt Test runs each private slot as a test of its own and calls the slot of the same name with
// "_data" first to fill its table. Every test builds its project in its own temporary folder, so
// no state passes from one to another and their order does not matter.
class LocaleVersionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localeAddFailures_data();
    void localeAddFailures();
    void localeAddFromSourceIntoEveryTree();
    void localeAddWithoutTrees();
    void localeAddFailedScaffold();
    void versionSet_data();
    void versionSet();
    void versionSetOnRealProjects_data();
    void versionSetOnRealProjects();
    void versionSetTakesTheAppsProject();
};

void LocaleVersionTest::localeAddFailures_data()
{
    // The column names and types must match the QFETCH lines in localeAddFailures(); they are
    // looked up by name at run time, so the compiler does not notice a mismatch.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    // Puts "locale add" in front, so a row lists just what follows the command. The expected text
    // is decoded from UTF-8 because the messages contain umlauts.
    auto row = [](const char *name, QStringList args, int code, const char *err) {
        QTest::newRow(name) << (QStringList{"locale", "add"} + args) << code << QString::fromUtf8(err);
    };
    const char *missing = "Fehler: Locale-Code fehlt (z. B. 'tessarin locale add en-US --project .').\n";
    row("no code", {}, 2, missing);
    // The code has to come directly after "add". Here "it" is present but follows an option, and
    // the answer is the same as for no code at all.
    row("option before the code", {"--project", "@", "it"}, 2, missing);
    row("no project", {"it", "--from", "de-DE"}, 2, "Fehler: --project fehlt\n");
    // An option at the end without a value is reported like an option that was not given.
    row("project last", {"it", "--project"}, 2, "Fehler: --project fehlt\n");
    // A bare language is refused, not completed silently; the message offers a full code for the
    // same language.
    row("language only", {"de", "--project", "@"}, 2,
        "Fehler: 'de' ist kein App-Store-Connect-Locale-Code. Meintest du 'de-DE'?\n");
    row("en gets the first en code", {"en", "--project", "@"}, 2,
        "Fehler: 'en' ist kein App-Store-Connect-Locale-Code. Meintest du 'en-AU'?\n");
    // An unknown region still gets a suggestion through its language part: "fr" leads from fr-BE
    // to fr-CA.
    row("fr-BE", {"fr-BE", "--project", "@"}, 2,
        "Fehler: 'fr-BE' ist kein App-Store-Connect-Locale-Code. Meintest du 'fr-CA'?\n");
    // The suggestion can also be shorter than the input, since Catalan has a code without a
    // region.
    row("ca-ES", {"ca-ES", "--project", "@"}, 2,
        "Fehler: 'ca-ES' ist kein App-Store-Connect-Locale-Code. Meintest du 'ca'?\n");
    // Neither an underscore nor different letter case is normalised, so this row and the next end
    // without a suggestion.
    row("underscore gets no suggestion", {"de_DE", "--project", "@"}, 2,
        "Fehler: 'de_DE' ist kein App-Store-Connect-Locale-Code.\n");
    row("case matters", {"DE-de", "--project", "@"}, 2,
        "Fehler: 'DE-de' ist kein App-Store-Connect-Locale-Code.\n");
    // The code becomes a folder name below each tree, and "../it" would lead out of the tree.
    row("path as code", {"../it", "--project", "@"}, 2,
        "Fehler: '../it' ist kein App-Store-Connect-Locale-Code.\n");
    // The source is held to the same list of codes as the new language, although a folder for it
    // might exist under any name.
    row("bad --from", {"it", "--project", "@", "--from", "de"}, 2,
        "Fehler: --from 'de' ist kein gültiger Locale-Code.\n");
    // localeAddFailures() creates "Other" without a fastlane folder, so the project folder exists
    // and just the missing subfolder is reported.
    row("no fastlane folder", {"it", "--project", "@/Other"}, 2,
        "Fehler: fastlane-Ordner nicht gefunden: @/Other/fastlane\n");
}

// Every failure comes before anything is created.
void LocaleVersionTest::localeAddFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    QTemporaryDir dir;
    // With a valid tree in place, the rows that name "@" are refused because of their arguments
    // and not for want of a fastlane folder.
    QVERIFY(writeFileIn(dir.path() + "/fastlane/metadata/de-DE/name.txt", "Name\n"));
    QVERIFY(QDir().mkpath(dir.path() + "/Other"));
    checkRefusal(dir.path(), args, code, err);
}

void LocaleVersionTest::localeAddFromSourceIntoEveryTree()
{
    QTemporaryDir dir;
    const QString fastlane = dir.path() + "/fastlane";
    QVERIFY(writeFileIn(fastlane + "/metadata/de-DE/name.txt", "Tankbuch\n"));
    // The blank lines at the start and end are there to show the trimming: the copy is expected to
    // begin at "Zeile 1" and end after "Zeile 2", with the line break between them kept.
    QVERIFY(writeFileIn(fastlane + "/metadata/de-DE/description.txt", "\nZeile 1\nZeile 2\n\n"));
    QVERIFY(writeFileIn(fastlane + "/metadata_ios/de-DE/name.txt", "Tankbuch iOS\n"));
    // The new language already has one text in this tree, which the command must not overwrite
    // with a copy or an empty file.
    QVERIFY(writeFileIn(fastlane + "/metadata_ios/it/keywords.txt", "già\n"));
    // Just the iOS screenshot tree exists, so the command has one screenshots folder to add and
    // must not invent a second tree.
    QVERIFY(QDir().mkpath(fastlane + "/screenshots_ios/de-DE"));

    // The project is named by its fastlane folder instead of the folder above it; both forms are
    // accepted.
    const CliResult result =
        runTessarin({"locale", "add", "it", "--from", "de-DE", "--project", dir.path() + "/fastlane"});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // The list follows the trees that exist. metadata_ios/it/ is named although that folder was
    // already there, because missing fields were added to it.
    QCOMPARE(QString::fromUtf8(result.out),
             "Locale it angelegt (Texte aus de-DE):\n"
             "  metadata/it/\n"
             "  metadata_ios/it/\n"
             "  screenshots_ios/it/\n"
             "Tessarin Studio sieht die Sprache jetzt. Texte und Screenshots dort füllen, dann in der App "
             "hochladen.\n");
    QCOMPARE(result.code, 0);

    // The source's texts as it reads them, without a trailing line feed; other fields empty.
    QCOMPARE(fileBytes(fastlane + "/metadata/it/name.txt"), QByteArray("Tankbuch"));
    QCOMPARE(fileBytes(fastlane + "/metadata/it/description.txt"), QByteArray("Zeile 1\nZeile 2"));
    QCOMPARE(fileBytes(fastlane + "/metadata_ios/it/name.txt"), QByteArray("Tankbuch iOS"));
    QCOMPARE(fileBytes(fastlane + "/metadata_ios/it/keywords.txt"), QByteArray("già\n")); // kept
    // Both trees end up with the full set of nine text fields, whatever the source held. In
    // metadata two have a text from de-DE and seven are empty; in metadata_ios the name is copied
    // and the keywords were there before.
    for (const char *tree : {"metadata", "metadata_ios"}) {
        const QDir folder(fastlane + "/" + tree + "/it");
        QCOMPARE(folder.entryList(QDir::Files).size(), 9);
        QVERIFY(QFileInfo::exists(folder.filePath("privacy_url.txt")));
        QCOMPARE(fileBytes(folder.filePath("subtitle.txt")), QByteArray());
    }
    QVERIFY(QFileInfo(fastlane + "/screenshots_ios/it").isDir());
    // A tree that was missing before is not created as long as another of its kind exists.
    QVERIFY(!QFileInfo::exists(fastlane + "/screenshots"));
}

void LocaleVersionTest::localeAddWithoutTrees()
{
    QTemporaryDir dir;
    // An empty fastlane folder is enough. With no tree to follow, the command falls back to plain
    // "metadata" and "screenshots".
    QVERIFY(QDir().mkpath(dir.path() + "/fastlane"));
    const CliResult result = runTessarin({"locale", "add", "zh-Hans", "--project", dir.path()});
    // Without --from the first line has no note about a source, but the field files are created
    // all the same, as the count of nine below shows.
    QCOMPARE(QString::fromUtf8(result.out),
             "Locale zh-Hans angelegt:\n"
             "  metadata/zh-Hans/\n"
             "  screenshots/zh-Hans/\n"
             "Tessarin Studio sieht die Sprache jetzt. Texte und Screenshots dort füllen, dann in der App "
             "hochladen.\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(QDir(dir.path() + "/fastlane/metadata/zh-Hans").entryList(QDir::Files).size(), 9);
    QVERIFY(QFileInfo(dir.path() + "/fastlane/screenshots/zh-Hans").isDir());
}

void LocaleVersionTest::localeAddFailedScaffold()
{
    QTemporaryDir dir;
    // A file where the language's folder belongs: the scaffold cannot create it.
    QVERIFY(writeFileIn(dir.path() + "/fastlane/metadata/it", "kein Ordner"));
    // The arguments are valid here, so the failure arises while folders are being created and the
    // exit code is 1, not the 2 of a refused command line.
    const CliResult result = runTessarin({"locale", "add", "it", "--project", dir.path()});
    // The store's message names the folder and the reason; nothing wraps it a second time.
    QCOMPARE(QString::fromUtf8(result.err), "Fehler: Der Ordner „" + dir.path()
                                                + "/fastlane/metadata/it“ konnte nicht angelegt werden: Ein Teil des "
                                                  "Pfads ist kein Ordner\n");
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, 1);
    // The text tree comes first and its failure ends the command, so no screenshot folder is left
    // behind.
    QVERIFY(!QFileInfo::exists(dir.path() + "/fastlane/screenshots"));
}

// The project file is App.xcodeproj/project.pbxproj; `after` empty: the file must be unchanged.
void LocaleVersionTest::versionSet_data()
{
    QTest::addColumn<QByteArray>("pbxproj"); // empty: no .xcodeproj; "<none>": one without the file
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QByteArray>("after");

    // Leaving out `after` makes it empty, which versionSet() reads as "nothing in the project may
    // change". Rows for failures and for "nothing to do" rely on that.
    auto row = [](const char *name, const QByteArray &pbxproj, QStringList args, int code, const char *out,
                  const char *err, const QByteArray &after = {}) {
        QTest::newRow(name) << pbxproj << (QStringList{"version", "set"} + args) << code << QString::fromUtf8(out)
                            << QString::fromUtf8(err) << after;
    };
    // The search text includes "= " and ";", so just whole values are replaced and the build
    // number keeps its 7.
    QByteArray both = appAndExtension;
    both.replace("= 1.2.0;", "= 1.3.0;");
    row("one value on two targets", appAndExtension, {"1.3.0", "--project", "@"}, 0,
        "MARKETING_VERSION 1.2.0 → 1.3.0 (2 Stellen in App.xcodeproj).\n", "", both);
    // The space and tab around the target are dropped before it is checked and written. With the
    // fastlane folder as project, App.xcodeproj is found in the folder above.
    row("target trimmed, fastlane folder named", appAndExtension, {" 1.3.0\t", "--project", "@/fastlane"}, 0,
        "MARKETING_VERSION 1.2.0 → 1.3.0 (2 Stellen in App.xcodeproj).\n", "", both);
    // A file without any target objects is still handled by its lines. The row also covers the
    // singular "Stelle" and the signs "-" and "+" in a version.
    row("one line", "MARKETING_VERSION = 1.0;\n", {"2.0-beta+7", "--project", "@"}, 0,
        "MARKETING_VERSION 1.0 → 2.0-beta+7 (1 Stelle in App.xcodeproj).\n", "",
        "MARKETING_VERSION = 2.0-beta+7;\n");
    // With two different values and no target that could decide between them, the command asks
    // instead of guessing.
    row("several values", twoVersions, {"1.3.0", "--project", "@"}, 2, "",
        "Fehler: Mehrere MARKETING_VERSION-Werte (1.2.0, 2.0.0) — bitte --from <wert> angeben, welcher "
        "ersetzt wird.\n");
    // --from is trimmed like the target. The constant is copied first because
    // QByteArray::replace() changes the array it is called on.
    row("--from picks the lines", twoVersions, {"1.3.0", "--project", "@", "--from", " 2.0.0 "}, 0,
        "MARKETING_VERSION 2.0.0 → 1.3.0 (1 Stelle in App.xcodeproj).\n", "",
        QByteArray(twoVersions).replace("= 2.0.0;", "= 1.3.0;"));
    row("only references", references, {"1.3.0", "--project", "@"}, 1, "",
        "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer "
        ".xcconfig/Variable. Dort setzen.\n");
    // The literal 1.0 belongs to the unit tests. Taking it for the app's version would report
    // success while the app stayed as it was.
    row("an app's version from the build, its tests' literal", runnerAndTests, {"9.9.9", "--project", "@"}, 1, "",
        "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer "
        ".xcconfig/Variable. Dort setzen.\n");
    // The UI-test bundle comes first in this file, so taking the first literal value would pick
    // 1.0. The app's 1.2.0 decides, and the extension's equal value moves along with it.
    row("the app's value, its extension in step, not the tests'", appExtensionAndTests, {"1.3.0", "--project", "@"},
        0, "MARKETING_VERSION 1.2.0 → 1.3.0 (2 Stellen in App.xcodeproj).\n", "",
        QByteArray(appExtensionAndTests).replace("= 1.2.0;", "= 1.3.0;"));
    // The same file that is refused without --from: a value named explicitly is matched whichever
    // target holds it, as long as the project has an app.
    row("--from still reaches the tests' value", runnerAndTests, {"2.0", "--project", "@", "--from", "1.0"}, 0,
        "MARKETING_VERSION 1.0 → 2.0 (1 Stelle in App.xcodeproj).\n", "",
        QByteArray(runnerAndTests).replace("= 1.0;", "= 2.0;"));
    // Neither app has a line of its own, so both lead to the one line in the project's
    // configuration. That is why the count is 1 and not 2.
    row("a version the apps inherit from the project", versionOfTheProject, {"1.6", "--project", "@"}, 0,
        "MARKETING_VERSION 1.5 → 1.6 (1 Stelle in App.xcodeproj).\n", "",
        QByteArray(versionOfTheProject).replace("= 1.5;", "= 1.6;"));
    // The target's own setting overrides the project's. Just 2.0 is the app's version, so the 1.0
    // beside it neither changes nor makes the choice ambiguous.
    row("the project's value where an app states its own", projectFile({{"application", "2.0"}}, "1.0"),
        {"2.1", "--project", "@"}, 0, "MARKETING_VERSION 2.0 → 2.1 (1 Stelle in App.xcodeproj).\n", "",
        projectFile({{"application", "2.1"}}, "1.0"));
    // Both targets are applications, but the first depends on the second, which marks the second
    // as embedded. Its 1.0 must not stand in for the app's reference.
    row("a login helper's version is not the app's", appAndLoginHelper, {"3.0", "--project", "@"}, 1, "",
        "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer "
        ".xcconfig/Variable. Dort setzen.\n");
    // A project of frameworks and tests is no app's, whatever its values: nothing is theirs to change.
    const char *noApp = "Fehler: App.xcodeproj enthält kein App-Target — seine Versionen sind nicht die einer App. "
                        "--project auf den Ordner des App-Projekts setzen.\n";
    row("frameworks and tests only", frameworksOnly, {"1.1", "--project", "@"}, 2, "", noApp);
    // Naming a value that is in the file does not get past the missing app target, unlike in the
    // row where --from reaches the tests' value.
    row("frameworks and tests only, --from named", frameworksOnly, {"1.1", "--project", "@", "--from", "1.0"}, 2, "",
        noApp);
    // This counts as success with exit code 0, yet the file must not be written again.
    row("already set", appAndExtension, {"1.2.0", "--project", "@"}, 0,
        "MARKETING_VERSION ist bereits 1.2.0 — nichts zu tun.\n", "");
    // A value that is absent is an error and not a silent success, since the caller expected a
    // change.
    row("--from not in the file", appAndExtension, {"1.3.0", "--project", "@", "--from", "9.9"}, 1, "",
        "Fehler: MARKETING_VERSION 9.9 steht nicht literal in der pbxproj — nichts geschrieben.\n");
    // Just the spelling with one space on each side of "=" is recognised, which is how Xcode
    // writes it.
    row("no spaces around the equals sign", "MARKETING_VERSION=1.2.0;\n", {"1.3.0", "--project", "@"}, 1, "",
        "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer "
        ".xcconfig/Variable. Dort setzen.\n");
    // The target is written between "= " and ";" without quoting. With this one the file would get
    // a second setting, so the characters are checked before the file is touched.
    row("target that would end the setting", appAndExtension, {"1.3; DEVELOPMENT_TEAM = X", "--project", "@"}, 2,
        "",
        "Fehler: Zielversion '1.3; DEVELOPMENT_TEAM = X' ist keine gültige Version (beginnt mit einer "
        "Ziffer; nur Buchstaben, Ziffern, '.', '+' und '-').\n");
    row("target with a quote", appAndExtension, {"1.3\"", "--project", "@"}, 2, "",
        "Fehler: Zielversion '1.3\"' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
        "Ziffern, '.', '+' und '-').\n");
    // The line break is shown as \n in the message, which keeps the error on one line.
    row("target with a line break", appAndExtension, {"1.3\n}", "--project", "@"}, 2, "",
        "Fehler: Zielversion '1.3\\n}' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
        "Ziffern, '.', '+' und '-').\n");
    // Trimming leaves nothing to write, but the message quotes the argument as it was typed, with
    // its two spaces.
    row("blank target", appAndExtension, {"  ", "--project", "@"}, 2, "",
        "Fehler: Zielversion '  ' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
        "Ziffern, '.', '+' und '-').\n");
    // In the target's place a leading minus is read as part of the value and not as an option, so
    // the answer is about the version.
    row("target that begins with a minus", appAndExtension, {"-1", "--project", "@"}, 2, "",
        "Fehler: Zielversion '-1' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
        "Ziffern, '.', '+' und '-').\n");
    // The rule for --from is looser than for the target: it has to match what a file already
    // holds, and that may begin with a letter.
    row("--from that begins with a letter", "MARKETING_VERSION = v1;\n", {"1.0", "--project", "@", "--from", "v1"},
        0, "MARKETING_VERSION v1 → 1.0 (1 Stelle in App.xcodeproj).\n", "", "MARKETING_VERSION = 1.0;\n");
    // The text does occur in the file, but "$", "(", ")" and "_" are outside the permitted
    // characters, so a reference cannot be overwritten this way.
    row("--from a reference", references, {"1.3.0", "--project", "@", "--from", "$(APP_VERSION)"}, 2, "",
        "Fehler: --from '$(APP_VERSION)' ist keine gültige Version (nur Buchstaben, Ziffern, '.', '+' und '-').\n");
    const char *missing = "Fehler: Zielversion fehlt (z. B. 'tessarin version set 1.3.0 --project .').\n";
    row("no target", appAndExtension, {}, 2, "", missing);
    row("option before the target", appAndExtension, {"--project", "@", "1.3.0"}, 2, "", missing);
    row("no project", appAndExtension, {"1.3.0"}, 2, "", "Fehler: --project fehlt\n");
    // Empty content makes versionSet() create no .xcodeproj at all, while the next row gets the
    // folder without its file. The first is exit code 2, the second a read failure with 1.
    row("no xcodeproj", "", {"1.3.0", "--project", "@"}, 2, "", "Fehler: Keine .xcodeproj in @ gefunden.\n");
    row("xcodeproj without project file", "<none>", {"1.3.0", "--project", "@"}, 1, "",
        "Fehler: project.pbxproj nicht lesbar: @/App.xcodeproj/project.pbxproj (Datei oder Ordner nicht gefunden)\n");
    // The bytes FF and FE cannot occur in UTF-8. The version line itself is readable, but the file
    // is refused as a whole instead of being rewritten with damaged bytes.
    row("not UTF-8", "// \xff\xfe\nMARKETING_VERSION = 1.2.0;\n", {"1.3.0", "--project", "@"}, 1, "",
        "Fehler: project.pbxproj nicht lesbar: @/App.xcodeproj/project.pbxproj (kein UTF-8-Text)\n");
}

void LocaleVersionTest::versionSet()
{
    QFETCH(QByteArray, pbxproj);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString file = dir.path() + "/App.xcodeproj/project.pbxproj";
    // Created for every row, so that "@/fastlane" exists where a row names it.
    QVERIFY(QDir().mkpath(dir.path() + "/fastlane"));
    if (pbxproj == "<none>")
        QVERIFY(QDir().mkpath(dir.path() + "/App.xcodeproj"));
    else if (!pbxproj.isEmpty())
        QVERIFY(writeFileIn(file, pbxproj));
    // Must be taken after the fixture is complete and before the tool runs; otherwise the
    // comparison below would see the setup as a change.
    const auto before = treeSnapshot(dir.path());

    const CliResult result = runTessarin(withProject(args, dir.path()));
    QCOMPARE(QString::fromUtf8(result.err), err.replace('@', dir.path()));
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, code);
    // The whole tree is compared, not just the project file, so a stray temporary file would fail
    // the row too.
    if (after.isEmpty()) {
        QCOMPARE(treeSnapshot(dir.path()), before);
    } else {
        QCOMPARE(fileBytes(file), after);
        // Written through a temporary file that is gone again.
        QCOMPARE(QDir(dir.path() + "/App.xcodeproj").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"project.pbxproj"});
    }
}

void LocaleVersionTest::versionSetOnRealProjects_data()
{
    QTest::addColumn<QString>("package"); // below tests/fixtures/projects
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QByteArray>("from"); // the value whose lines change
    // The app, its extensions and its tests take the version from the project's configurations.
    QTest::newRow("damus") << "damus/damus.xcodeproj" << "1.18"
                           << "MARKETING_VERSION 1.17 → 1.18 (2 Stellen in damus.xcodeproj).\n" << QByteArray("1.17");
    // The login helper the app embeds keeps its own version.
    QTest::newRow("MonitorControl") << "MonitorControl/MonitorControl.xcodeproj" << "4.3.5"
                                    << "MARKETING_VERSION 4.3.4 → 4.3.5 (2 Stellen in MonitorControl.xcodeproj).\n"
                                    << QByteArray("4.3.4");
}

void LocaleVersionTest::versionSetOnRealProjects()
{
    QFETCH(QString, package);
    QFETCH(QString, version);
    QFETCH(QString, out);
    QFETCH(QByteArray, from);
    // The fixture is read and a copy is changed, so the file in the source tree stays intact for
    // the next run. The check for empty content stops the test early if the fixture cannot be
    // read.
    const QByteArray original = fileBytes(testFixtures() + "/projects/" + package + "/project.pbxproj");
    QVERIFY(!original.isEmpty());
    QTemporaryDir dir;
    // Just the last part of the path is kept: "damus/damus.xcodeproj" becomes damus.xcodeproj
    // directly in the project folder, the name the output is expected to show.
    const QString file = dir.path() + u'/' + QFileInfo(package).fileName() + "/project.pbxproj";
    QVERIFY(writeFileIn(file, original));

    const CliResult result = runTessarin({"version", "set", version, "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, 0);
    const QByteArray before = "MARKETING_VERSION = " + from + ';';
    const QByteArray after = "MARKETING_VERSION = " + version.toUtf8() + ';';
    // The expected file is the original with every line of the old value replaced. Any other
    // difference, down to a single byte, fails the test.
    QCOMPARE(fileBytes(file), QByteArray(original).replace(before, after));
}

// A framework's project beside the app's in one folder, first in name order: the app's is the
// one the version belongs to, and the framework's stays as it is.
void LocaleVersionTest::versionSetTakesTheAppsProject()
{
    QTemporaryDir dir;
    // Core's targets have the value 1.0 as well, the same as the app's, so the version alone
    // cannot tell the two projects apart.
    const QString core = dir.path() + "/Core.xcodeproj/project.pbxproj";
    const QString shop = dir.path() + "/Shop.xcodeproj/project.pbxproj";
    QVERIFY(writeFileIn(core, frameworksOnly));
    QVERIFY(writeFileIn(shop, projectFile({{"application", "1.0"}, {"bundle.unit-test", "1.0"}})));
    const CliResult result = runTessarin({"version", "set", "1.1", "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // The count is 2 because the test bundle's value equals the app's and moves with it. In
    // appExtensionAndTests the tests' value differs from the app's and stays.
    QCOMPARE(QString::fromUtf8(result.out), "MARKETING_VERSION 1.0 → 1.1 (2 Stellen in Shop.xcodeproj).\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(fileBytes(core), frameworksOnly);
    QCOMPARE(fileBytes(shop), projectFile({{"application", "1.1"}, {"bundle.unit-test", "1.1"}}));
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(LocaleVersionTest)
#include "tst_localeversion.moc"
