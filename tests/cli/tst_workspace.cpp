// The tool from end to end on a workspace of real projects: project files and store-text
// trees written by others, copied into a temporary folder for each test.
#include "tests/cli/CliTool.h"

#include "core/XcodeProjectInspector.h"
#include "core/XcodeProjectScanner.h"

#include <QTemporaryDir>

using namespace tsn::test;
namespace Inspector = tsn::XcodeProjectInspector;

namespace {

// One row per project that init() lays out below m_root. The flags decide what a command can find
// there: a row without a fastlane folder is missing from `list`, yet `version set` still reaches
// it through its project file.
struct Project {
    const char *folder;
    const char *xcodeproj;
    const char *pbxproj;  // in the shared fixtures' pbxproj folder
    // A tree is copied to fastlane/metadata inside the project, so a row that names one also sets
    // hasFastlane.
    const char *metadata; // tree in the shared fixtures' metadata folder; null: none
    bool hasFastlane;
};

// Tests pick rows by index: versionSetOnRealProjectFiles() takes 1 for HomeAssistant, 2 for
// IceCubes and 3 for Stats. Add new rows at the end, and expect the exact output in
// listShowsTheFastlaneProjects() to change if the new row has a fastlane folder.
constexpr Project workspaceProjects[] = {
    {"Kraftstoff", "Kraftstoff.xcodeproj", "kraftstoff", "kraftstoff", true},
    {"HomeAssistant", "HomeAssistant.xcodeproj", "home-assistant-ios", "home-assistant-ios", true},
    {"IceCubes", "IceCubesApp.xcodeproj", "icecubesapp", nullptr, true},
    {"Stats", "Stats.xcodeproj", "stats", nullptr, false},
};

// Gives one "name=version" string per target, in the order the inspector reports them, with "-"
// for a target that has no version of its own. Comparing the lists from before and after a run
// shows which targets moved, which a plain text comparison of the file does not.
QStringList targetVersions(const QByteArray &pbxproj)
{
    QStringList versions;
    for (const Inspector::Target &target : Inspector::targets(pbxproj))
        versions.append(target.name + "=" + target.marketingVersion.value_or("-"));
    return versions;
}

} // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and before every data row, so a test may
    // rewrite project files without affecting the next one.
    void init();
    void listShowsTheFastlaneProjects();
    void runnersOfOneAppAsTheAppShowsThem();
    void frameworkProjectsBesideTheApp();
    void metadataShowReadsRealTrees();
    void metadataSetChangesOnlyTheGivenFields();
    void localeAddCopiesRealTexts();
    void versionSetOnRealProjectFiles();
    void versionSetRefusals_data();
    void versionSetRefusals();
    void selectionRoundTrip();

private:
    QString projectPath(const char *name) const { return m_root + "/" + name; }
    // For the Stats row this gives m_root/Stats/Stats.xcodeproj/project.pbxproj. init() writes the
    // fixture to this path, and the version tests read it back from here.
    QString pbxprojPath(const Project &project) const
    {
        return m_root + "/" + project.folder + "/" + project.xcodeproj + "/project.pbxproj";
    }
    // The tool gets m_root as its folder, which is why tests can name projects as "Stats" or
    // "HomeAssistant/fastlane" instead of by full path.
    CliResult run(const QStringList &args) const { return runTessarin(args, m_root); }

    // Owns the files on disk: destroying the QTemporaryDir removes the folder. It is held by
    // pointer because init() needs a new one for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A subfolder of m_dir and not m_dir itself, so that a test can put files beside the
    // workspace, as selectionRoundTrip() does with its export folder.
    QString m_root;
};

void WorkspaceTest::init()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    // The new folder exists before the assignment destroys the previous one, so two tests never
    // share a path.
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/workspace";
    const QString shared = sharedFixtures();
    for (const Project &project : workspaceProjects) {
        const QString folder = m_root + "/" + project.folder;
        // mkpath creates the project folder and the .xcodeproj folder in one call. It has to come
        // first because QFile::copy does not create missing folders.
        QVERIFY(QDir().mkpath(folder + "/" + project.xcodeproj));
        // The fixtures lie flat in one folder under their own names, such as stats.pbxproj. The
        // copy takes the fixed name project.pbxproj inside the bundle.
        QVERIFY(QFile::copy(shared + "/pbxproj/" + project.pbxproj + ".pbxproj", pbxprojPath(project)));
        // For IceCubes this folder stays empty, which is enough for `list` to show the project.
        if (project.hasFastlane)
            QVERIFY(QDir().mkpath(folder + "/fastlane"));
        if (project.metadata)
            QVERIFY(copyTree(shared + "/metadata/" + project.metadata + "/metadata", folder + "/fastlane/metadata"));
    }
    // A fastlane folder below a hidden one. The exact output expected in
    // listShowsTheFastlaneProjects() has no line for it, so a search that entered hidden folders
    // would fail there.
    QVERIFY(QDir().mkpath(m_root + "/.trash/Old/fastlane"));
}

// Compares the complete output, so an extra line fails as well as a missing one. The lines come
// sorted by name although the table starts with Kraftstoff, and Stats is absent because it has no
// fastlane folder.
void WorkspaceTest::listShowsTheFastlaneProjects()
{
    const CliResult result = run({"list"});
    QCOMPARE(QString::fromUtf8(result.out), "HomeAssistant\t" + m_root + "/HomeAssistant\n"
                                            "IceCubes\t" + m_root + "/IceCubes\n"
                                            "Kraftstoff\t" + m_root + "/Kraftstoff\n");
    QCOMPARE(result.code, 0);
}

// A Flutter app whose iOS and macOS runners each have a fastlane folder: the application lists
// one project per runner, and the tool finds the same two folders, each with its own images.
void WorkspaceTest::runnersOfOneAppAsTheAppShowsThem()
{
    const QString app = m_root + "/lunasea";
    QVERIFY(copyTree(testFixtures() + "/projects/lunasea", app));
    // The runners get different languages and different numbers of images, two in en-US and one in
    // de-DE. If the tool read the wrong runner's folder, the status line below would not match.
    QVERIFY(writeFileIn(app + "/ios/fastlane/screenshots/en-US/01.png", pngBytes(1206, 2622)));
    QVERIFY(writeFileIn(app + "/ios/fastlane/screenshots/en-US/02.png", pngBytes(1206, 2622)));
    QVERIFY(writeFileIn(app + "/macos/fastlane/screenshots/de-DE/01.png", pngBytes(2880, 1800)));

    QList<tsn::XcodeProject> runners = tsn::XcodeProjectScanner().scan(m_root);
    // The scan also returns the projects from init(), so the list is cut down to those below this
    // app. The trailing slash keeps out a sibling folder whose name merely starts with "lunasea".
    runners.removeIf([&app](const tsn::XcodeProject &p) { return !p.id.startsWith(app + '/'); });
    QCOMPARE(runners.size(), 2);
    QString listed;
    // std::as_const keeps the range-for from detaching the implicitly shared list, which would
    // copy it.
    for (const tsn::XcodeProject &runner : std::as_const(runners)) {
        // Builds the line `list` should print from the scanner's own record: the last part of the
        // id, a tab, then the whole id. An id ending in /ios gives "ios" and that path.
        listed += runner.id.section('/', -1) + '\t' + runner.id + '\n';
        QCOMPARE(runner.fastlaneDirectory, std::optional(runner.id + "/fastlane"));
        // The tool reads the images the project's header counts.
        const CliResult status = run({"status", "--project", runner.id});
        QCOMPARE(status.code, 0);
        // firstKey() and first() need a map that is not empty. That holds because the images
        // written above give each runner exactly one language.
        const QString locale = runner.screenshotCounts.firstKey();
        const QString count = QString::number(runner.screenshotCounts.first());
        // For the iOS runner the line is "en-US: 2/2 ausgewählt". Nothing was selected beforehand,
        // so images without a stored selection count as selected.
        QVERIFY2(QString::fromUtf8(status.out).startsWith(locale + ": " + count + '/' + count + " ausgewählt\n"),
                 status.out.constData());
    }
    QCOMPARE(runners[0].name, QStringLiteral("lunasea (iOS)"));
    QCOMPARE(runners[1].name, QStringLiteral("lunasea (macOS)"));
    const CliResult list = run({"list", "--root", app});
    // Also fixes the order: the tool has to list the runners in the sequence in which the scanner
    // returned them.
    QCOMPARE(QString::fromUtf8(list.out), listed);
}

// A repository with its fastlane folder at the top and the app's project beside framework
// projects, each in a folder of its own: the application shows the app's project, the tool
// lists the repository by that fastlane folder, and version set changes the app's lines only.
void WorkspaceTest::frameworkProjectsBesideTheApp()
{
    const QString repo = m_root + "/SoundFonts";
    QVERIFY(copyTree(testFixtures() + "/projects/SoundFonts", repo));
    QList<tsn::XcodeProject> records = tsn::XcodeProjectScanner().scan(m_root);
    // Keeps ids strictly below the repository. A record whose id were the repository folder itself
    // would be dropped here, and the size check would then fail.
    records.removeIf([&repo](const tsn::XcodeProject &p) { return !p.id.startsWith(repo + '/'); });
    QCOMPARE(records.size(), 1);
    const tsn::XcodeProject &app = records.first();
    QCOMPARE(app.xcodeprojPath, std::optional(repo + "/SoundFontsApp/SoundFontsApp.xcodeproj"));
    QCOMPARE(app.fastlaneDirectory, std::optional(repo + "/fastlane"));
    // The leading line feed ties the match to the start of a line. It works because HomeAssistant
    // sorts before SoundFonts, so this is not the first line.
    QVERIFY(QString::fromUtf8(run({"list"}).out).contains("\nSoundFonts\t" + repo + '\n'));

    // A framework's project, named on its own, is never rewritten: with or without --from.
    const QString noApp = " enthält kein App-Target — seine Versionen sind nicht die einer App. --project auf den "
                          "Ordner des App-Projekts setzen.\n";
    for (const char *framework : {"SF2Files", "SoundFontInfoLib", "SoundFontsFramework"}) {
        checkRefusal(repo, {"version", "set", "2.22.0", "--project", "@/" + QString(framework)}, 2,
                     "Fehler: " + QString(framework) + ".xcodeproj" + noApp);
        checkRefusal(repo, {"version", "set", "2.22.0", "--project", "@/" + QString(framework), "--from", "2.21.7"},
                     2, "Fehler: " + QString(framework) + ".xcodeproj" + noApp);
    }

    // The record's folder: the app's lines (the app, its extensions and tests), no framework's.
    const auto before = treeSnapshot(repo);
    // Snapshot keys are paths relative to the folder that was read, so this is relative to the
    // repository.
    const QString appFile = "SoundFontsApp/SoundFontsApp.xcodeproj/project.pbxproj";
    const CliResult result = run({"version", "set", "2.22.0", "--project", app.id});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out),
             "MARKETING_VERSION 2.21.7 → 2.22.0 (8 Stellen in SoundFontsApp.xcodeproj).\n");
    QCOMPARE(result.code, 0);
    // The expectation is the old tree with one file edited. Comparing whole trees also catches a
    // changed framework project or a leftover file anywhere in the repository.
    auto expected = before;
    expected[appFile].replace("MARKETING_VERSION = 2.21.7;", "MARKETING_VERSION = 2.22.0;");
    QCOMPARE(treeSnapshot(repo), expected);
}

void WorkspaceTest::metadataShowReadsRealTrees()
{
    const CliResult german = run({"metadata", "show", "--project", "Kraftstoff", "--locale", "de-DE"});
    QCOMPARE(QString::fromUtf8(german.err), QString());
    // Fields come sorted by name, and an empty one keeps its line. Long values are cut to 80
    // characters plus "…": the description stops after "Kraftstoffv", its 80th character, and the
    // keywords after the "s" that is theirs.
    QCOMPARE(QString::fromUtf8(german.out),
             "Sprache de-DE:\n"
             "  description: 'Kraftstoff' bietet Ihnen eine einfache und elegante Erfassung ihres "
             "Kraftstoffv…\n"
             "  keywords: spritsparen, sparen, tanken, spritrechner, benzinverbrauch, verbrauchsrechner, s…\n"
             "  name: Kraftstoff 2\n"
             "  promotional_text: \n"
             "  release_notes: Problem bei der Validierung von In-App-Käufen behoben.\n"
             "  subtitle: \n");
    QCOMPARE(german.code, 0);

    // fastlane's "default" and trade representative folders are no languages; the app-wide and
    // review blocks come last.
    const CliResult all = run({"metadata", "show", "--project", "Kraftstoff/fastlane"});
    // The output ends with a line feed, so the split leaves an empty last entry. It does not start
    // with a space, which is why the expected titles end with "".
    const QStringList lines = QString::fromUtf8(all.out).split('\n');
    QStringList titles;
    // Field lines are indented by two spaces, so whatever does not start with a space is a block
    // title.
    for (const QString &line : lines) {
        if (!line.startsWith(' '))
            titles.append(line);
    }
    QCOMPARE(titles, (QStringList{"Sprache de-DE:", "Sprache en-US:", "Sprache fr-FR:", "Sprache ja:", "App:",
                                  "Review:", ""}));
    QVERIFY(lines.contains("  privacy_url: https://ingmarstein.github.io/Kraftstoff/"));
    const qsizetype app = lines.indexOf("App:");
    // Taking everything from "App:" to the end proves that no language block follows. In the notes
    // a line break is shown as ⏎ and counts as one character towards the 80, so the value stays on
    // one line.
    QCOMPARE(lines.mid(app),
             (QStringList{"App:", "  copyright: 2020 Ingmar Stein", "Review:", "  demo_password: ", "  demo_user: ",
                          "  email_address: IngmarStein@icloud.com", "  first_name: Ingmar", "  last_name: Stein",
                          "  notes: To fill the app with some demonstration data do the following:⏎⏎- select the "
                          "\"Ca…",
                          "  phone_number: +41786312609", ""}));

    const CliResult home = run({"metadata", "show", "--project", "HomeAssistant"});
    // A review block without any fields still gets its title, with "(leer)" in place of the
    // fields.
    QVERIFY(home.out.endsWith("App:\n  copyright: 2016-2019 Robert Trencheny\nReview:\n  (leer)\n"));
    // The first title has no line feed before it and is not counted, hence the + 1: 12 matches
    // stand for 13 languages.
    QCOMPARE(home.out.count("\nSprache ") + 1, 13);
}

void WorkspaceTest::metadataSetChangesOnlyTheGivenFields()
{
    const QString folder = projectPath("HomeAssistant") + "/fastlane/metadata/de-DE";
    auto before = treeSnapshot(folder);
    const CliResult result =
        run({"metadata", "set", "--project", "HomeAssistant", "--locale", "de-DE", "--json",
             "{\"subtitle\":\"Dein Zuhause im Blick\",\"promotional_text\":\"Neu: Widgets für den Sperrbildschirm\","
             "\"name\":\"Home Assistant Companion\"}"});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // The message names the fields sorted and not in the order of the JSON. It includes name,
    // although that file is left as it was.
    QCOMPARE(QString::fromUtf8(result.out), "Gesetzt: de-DE → name, promotional_text, subtitle\n");
    QCOMPARE(result.code, 0);

    // insert() replaces an entry that exists and adds one that does not, so this holds either way.
    // The tool ends a value it writes with one line feed.
    before.insert("subtitle.txt", "Dein Zuhause im Blick\n");
    before.insert("promotional_text.txt", "Neu: Widgets für den Sperrbildschirm\n");
    QCOMPARE(treeSnapshot(folder), before); // name.txt held that text already: untouched

    const CliResult shown = run({"metadata", "show", "--project", "HomeAssistant", "--locale", "de-DE"});
    QVERIFY(shown.out.contains("\n  subtitle: Dein Zuhause im Blick\n"));

    const CliResult tooLong = run({"metadata", "set", "--project", "HomeAssistant", "--locale", "de-DE", "--json",
                                   "{\"subtitle\":\"Steuere und überwache dein Zuhause\"}"});
    // The limit counts characters, not bytes: the text has 34 characters, while the "ü" makes it
    // 35 bytes in UTF-8.
    QCOMPARE(QString::fromUtf8(tooLong.err),
             "Fehler: Feld subtitle: 34 Zeichen, App Store Connect erlaubt höchstens 30.\n");
    QCOMPARE(tooLong.code, 1);
    // `before` already contains the first call's two changes, so this shows that the refused call
    // wrote nothing at all.
    QCOMPARE(treeSnapshot(folder), before);
}

void WorkspaceTest::localeAddCopiesRealTexts()
{
    const QString metadata = projectPath("HomeAssistant") + "/fastlane/metadata";
    // Taken before the run because it serves twice: as the origin of the copied texts and as proof
    // that de-DE itself stays unchanged.
    const auto source = treeSnapshot(metadata + "/de-DE");
    const CliResult result = run({"locale", "add", "pt-BR", "--project", "HomeAssistant", "--from", "de-DE"});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out),
             "Locale pt-BR angelegt (Texte aus de-DE):\n"
             "  metadata/pt-BR/\n"
             "  screenshots/pt-BR/\n"
             "Tessarin Studio sieht die Sprache jetzt. Texte und Screenshots dort füllen, dann in der App "
             "hochladen.\n");
    QCOMPARE(result.code, 0);

    const auto created = treeSnapshot(metadata + "/pt-BR");
    QCOMPARE(created.size(), 9); // the per-language fields only, not apple_tv_privacy_policy
    // The copy carries no line feed at the end, unlike a value written by `metadata set`.
    QCOMPARE(created.value("name.txt"), QByteArray("Home Assistant Companion"));
    QCOMPARE(created.value("promotional_text.txt"), QByteArray()); // a lone line feed reads as empty
    // Both sides get the same line feed appended, so this requires the copy to equal the source
    // text without its surrounding whitespace.
    QCOMPARE(created.value("description.txt") + "\n", source.value("description.txt").trimmed() + "\n");
    QCOMPARE(treeSnapshot(metadata + "/de-DE"), source);
    // The folder is created even though no images are copied. isDir() is false for a missing path,
    // so this checks existence too.
    QVERIFY(QFileInfo(projectPath("HomeAssistant") + "/fastlane/screenshots/pt-BR").isDir());

    const CliResult shown = run({"metadata", "show", "--project", "HomeAssistant", "--locale", "pt-BR"});
    QVERIFY(shown.out.contains("\n  subtitle: Erwecke dein Zuhause\n"));

    // Repeating the command counts as success, even without --from, so a script can call it again.
    const CliResult again = run({"locale", "add", "pt-BR", "--project", "HomeAssistant"});
    QCOMPARE(again.code, 0);
    QCOMPARE(treeSnapshot(metadata + "/pt-BR"), created); // existing files are never overwritten
}

void WorkspaceTest::versionSetOnRealProjectFiles()
{
    // One value on every target of a multi-target project.
    const Project &iceCubes = workspaceProjects[2];
    // The bytes from before the run are the basis for the expected file, so they must be read
    // first.
    const QByteArray original = fileBytes(pbxprojPath(iceCubes));
    const CliResult result = run({"version", "set", "2.1.5", "--project", "IceCubes"});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), "MARKETING_VERSION 2.1.4 → 2.1.5 (10 Stellen in IceCubesApp.xcodeproj).\n");
    QCOMPARE(result.code, 0);
    const QByteArray changed = fileBytes(pbxprojPath(iceCubes));
    // replace() edits in place, so it works on a copy and leaves `original` for the checks below.
    // The semicolon in the pattern keeps a longer value such as 2.1.40 from matching.
    QCOMPARE(changed, QByteArray(original).replace("MARKETING_VERSION = 2.1.4;", "MARKETING_VERSION = 2.1.5;"));
    QStringList expected = targetVersions(original);
    expected.replaceInStrings("=2.1.4", "=2.1.5");
    QCOMPARE(targetVersions(changed), expected);
    // The inspector must still find the same app in the rewritten file.
    QCOMPARE(Inspector::primaryApp(changed), Inspector::primaryApp(original));

    // The apps' versions live in configuration files; the literal values are an extension's
    // and frameworks': without --from nothing is theirs to change, with it only its lines.
    const Project &home = workspaceProjects[1];
    const QByteArray homeOriginal = fileBytes(pbxprojPath(home));
    const CliResult notTheApps = run({"version", "set", "2026.9.0", "--project", "HomeAssistant"});
    QCOMPARE(QString::fromUtf8(notTheApps.err), "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt "
                                                "vermutlich aus einer .xcconfig/Variable. Dort setzen.\n");
    QCOMPARE(notTheApps.code, 1);
    QCOMPARE(fileBytes(pbxprojPath(home)), homeOriginal);

    // The project is given by its fastlane folder this time, and the tool still finds the
    // .xcodeproj beside it.
    const CliResult chosen = run({"version", "set", "2026.9.0", "--project", "HomeAssistant/fastlane", "--from", "2026.8.0"});
    QCOMPARE(QString::fromUtf8(chosen.out),
             "MARKETING_VERSION 2026.8.0 → 2026.9.0 (2 Stellen in HomeAssistant.xcodeproj).\n");
    QCOMPARE(chosen.code, 0);
    const QByteArray homeChanged = fileBytes(pbxprojPath(home));
    QCOMPARE(homeChanged,
             QByteArray(homeOriginal).replace("MARKETING_VERSION = 2026.8.0;", "MARKETING_VERSION = 2026.9.0;"));
    QStringList homeExpected = targetVersions(homeOriginal);
    // These two checks guard the comparison below: the file must hold targets with the chosen
    // version and targets with another one. Otherwise it could not show that --from leaves the
    // others alone.
    QVERIFY(homeExpected.filter("=2026.8.0").size() > 0);
    QVERIFY(homeExpected.filter("=1.0").size() > 0);
    homeExpected.replaceInStrings("=2026.8.0", "=2026.9.0");
    QCOMPARE(targetVersions(homeChanged), homeExpected);

    // Four values in the file, one of them the app's: the frameworks' and widgets' stay.
    const Project &stats = workspaceProjects[3];
    const QByteArray statsOriginal = fileBytes(pbxprojPath(stats));
    const CliResult app = run({"version", "set", "3.1.0", "--project", "Stats"});
    QCOMPARE(QString::fromUtf8(app.out), "MARKETING_VERSION 3.0.11 → 3.1.0 (2 Stellen in Stats.xcodeproj).\n");
    QCOMPARE(app.code, 0);
    // Comparing the whole file shows that the other three values, and everything around them, are
    // unchanged byte for byte.
    QCOMPARE(fileBytes(pbxprojPath(stats)),
             QByteArray(statsOriginal).replace("MARKETING_VERSION = 3.0.11;", "MARKETING_VERSION = 3.1.0;"));
}

void WorkspaceTest::versionSetRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    QTest::newRow("version from configuration files")
        << QStringList{"version", "set", "3.0", "--project", "Kraftstoff"} << 1
        << "Fehler: Keine literale MARKETING_VERSION in der pbxproj — kommt vermutlich aus einer .xcconfig/Variable. "
           "Dort setzen.\n";
    // 3.0.1 is the beginning of the app's real version 3.0.11. The refusal shows that --from is
    // compared with whole values and not with prefixes.
    QTest::newRow("a value that is not there")
        << QStringList{"version", "set", "3.1.0", "--project", "Stats", "--from", "3.0.1"} << 1
        << "Fehler: MARKETING_VERSION 3.0.1 steht nicht literal in der pbxproj — nichts geschrieben.\n";
    // In a pbxproj the semicolon ends an assignment and the brace closes a block, so this text
    // would damage the file's structure. --from names a version that exists, so the target alone
    // causes the refusal.
    QTest::newRow("a target that breaks the file")
        << QStringList{"version", "set", "3.1.0;}", "--project", "Stats", "--from", "3.0.11"} << 2
        << "Fehler: Zielversion '3.1.0;}' ist keine gültige Version (beginnt mit einer Ziffer; nur Buchstaben, "
           "Ziffern, '.', '+' und '-').\n";
    // "." is the workspace root. It holds projects in its subfolders but no .xcodeproj directly,
    // and the tool does not pick one from below.
    QTest::newRow("no Xcode project") << QStringList{"version", "set", "1.0", "--project", "."} << 2
                                      << "Fehler: Keine .xcodeproj in @ gefunden.\n";
}

void WorkspaceTest::versionSetRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    checkRefusal(m_root, args, code, err, m_root);
}

void WorkspaceTest::selectionRoundTrip()
{
    // Lies beside the workspace and not in it, so the images come from outside the project.
    const QString shots = m_dir->path() + "/export/";
    QVERIFY(writeFileIn(shots + "01_dashboard.png", pngBytes(1206, 2622)));
    QVERIFY(writeFileIn(shots + "02_watch.png", pngBytes(416, 496)));
    QVERIFY(writeFileIn(shots + "03_ipad.png", pngBytes(2048, 2732)));

    // --ordered takes one comma-separated list. The first two paths are absolute; the third is
    // relative and leads from the workspace to the export folder next to it.
    const CliResult set = run({"set", "--project", "HomeAssistant", "--locale", "de-DE", "--ordered",
                               shots + "02_watch.png," + shots + "01_dashboard.png,../export/03_ipad.png"});
    QCOMPARE(QString::fromUtf8(set.err), QString());
    // The summary groups the images by display size and has an order of its own, while the status
    // below keeps the order of the list: watch, iPhone, iPad.
    QCOMPARE(QString::fromUtf8(set.out),
             "Gesetzt: de-DE → 3 Bilder (iPad 13\": 1, iPhone, mittleres Display (6,1\"/6,3\"): 1, "
             "Apple Watch (Series 10/11/12): 1).\n");
    QCOMPARE(set.code, 0);

    // The number after "#" counts within a device, so three images for three devices are each #1.
    const QString selected = "de-DE: 3/3 ausgewählt\n"
                             "  Apple Watch #1  02_watch.png\n"
                             "  iPhone #1  01_dashboard.png\n"
                             "  iPad #1  03_ipad.png\n";
    QCOMPARE(QString::fromUtf8(run({"status", "--project", "HomeAssistant"}).out), selected);

    const CliResult clear = run({"clear", "--project", "HomeAssistant", "--locale", "de-DE"});
    QCOMPARE(QString::fromUtf8(clear.out), "Geleert: de-DE.\n");
    // Clearing drops the selection but keeps the files: three images are still there and none is
    // selected. With --delete-files the total falls to 0 as well.
    QCOMPARE(QString::fromUtf8(run({"status", "--project", "HomeAssistant"}).out), "de-DE: 0/3 ausgewählt\n");

    QCOMPARE(run({"clear", "--project", "HomeAssistant", "--locale", "de-DE", "--delete-files"}).code, 0);
    QCOMPARE(QString::fromUtf8(run({"status", "--project", "HomeAssistant"}).out), "de-DE: 0/0 ausgewählt\n");
    // The store texts beside the screenshots are untouched.
    QVERIFY(QFileInfo::exists(projectPath("HomeAssistant") + "/fastlane/metadata/de-DE/name.txt"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
