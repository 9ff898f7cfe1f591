/*
 * Checks which lanes are read from a Fastfile and from the local files it imports. Fastfiles
 * written into a temporary folder cover the spellings of a lane and the limits on imports, and a
 * project scan shows the same rules at work in XcodeProjectScanner. Fastfiles of real repositories
 * then cover longer files as a whole. The files must be on disk before lanes() is called, as it
 * takes a path, with an optional second folder that bounds the imports. Results are compared as
 * ordered lists, so the order of lanes counts too.
 */
#include "core/FastfileLanes.h"
#include "tests/support/TestSupport.h"

#include "core/XcodeProjectScanner.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tsn;

class FastfileLanesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laneSpellings_data();
    void laneSpellings();
    void importedLaneFiles();
    void importsResolveInsideTheRepository();
    void realFastfiles_data();
    void realFastfiles();

private:
    // Creates the parent folders first; mkpath also succeeds when they exist, so several files can
    // share one. A check that fails in here marks the running test as failed but leaves only this
    // helper.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFileAtomically(path, bytes));
    }
};

// Every way Ruby lets the `lane` call be written counts; private lanes, hash labels, longer
// names and symbols only Ruby could read do not.
void FastfileLanesTest::laneSpellings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("lanes");

    const QStringList beta{QStringLiteral("beta")};
    QTest::newRow("space") << QByteArray("lane :beta do") << beta;
    // In Ruby this is still a call with the symbol :beta. Only a blank after the colon, as in
    // "lane: beta" below, turns it into a hash label.
    QTest::newRow("no space") << QByteArray("lane:beta do") << beta;
    QTest::newRow("parentheses") << QByteArray("lane(:beta) do") << beta;
    QTest::newRow("spaced parentheses") << QByteArray("lane ( :beta ) do |options|") << beta;
    QTest::newRow("tab and spaces") << QByteArray("  \tlane \t  :beta do") << beta;
    QTest::newRow("double-quoted symbol") << QByteArray("lane :\"beta\" do") << beta;
    QTest::newRow("quoted symbol in parentheses") << QByteArray("lane(:'beta') do") << beta;
    // Quotes allow characters a bare symbol cannot have: Ruby reads :beta-2 as :beta minus 2.
    QTest::newRow("quoted symbol, no space") << QByteArray("lane:\"beta-2\" do") << QStringList{"beta-2"};
    // The accepted spellings again with private_lane, so that the "lane" at the end of the word is
    // not taken for the call.
    QTest::newRow("private, space") << QByteArray("private_lane :beta do") << QStringList{};
    QTest::newRow("private, no space") << QByteArray("private_lane:beta do") << QStringList{};
    QTest::newRow("private, parentheses") << QByteArray("private_lane(:beta) do") << QStringList{};
    QTest::newRow("private, quoted") << QByteArray("private_lane :\"beta\" do") << QStringList{};
    QTest::newRow("hash label") << QByteArray("lane: beta") << QStringList{};
    QTest::newRow("colon apart") << QByteArray("lane : beta do") << QStringList{};
    // The word has to end after "lane"; this row and the next continue it with other characters.
    QTest::newRow("longer name") << QByteArray("lanes :beta do") << QStringList{};
    QTest::newRow("lane context") << QByteArray("lane_context[:beta]") << QStringList{};
    QTest::newRow("assignment") << QByteArray("lane = :beta") << QStringList{};
    QTest::newRow("comment") << QByteArray("# lane :beta do") << QStringList{};
    QTest::newRow("empty quoted symbol") << QByteArray("lane :\"\" do") << QStringList{};
    // The name is known only once Ruby runs the file, so there is nothing to list.
    QTest::newRow("interpolated symbol") << QByteArray("lane :\"#{name}\" do") << QStringList{};
    QTest::newRow("unclosed quote") << QByteArray("lane :\"beta do") << QStringList{};
}

void FastfileLanesTest::laneSpellings()
{
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fastfile = dir.filePath(QStringLiteral("fastlane/Fastfile"));
    // The line sits inside a platform block, as in many Fastfiles. The block neither hides the
    // lane nor adds its name: the result is "beta", not "ios beta".
    write(fastfile, "platform :ios do\n" + line + "\nend\n");
    // QTEST compares with the "lanes" column of the current row.
    QTEST(FastfileLanes::lanes(fastfile), "lanes");
}

// Local files imported by path or glob add their lanes after the Fastfile's own, in import
// order and each once; nothing outside the project, behind a link leading out, interpolated
// or fetched from git is followed.
void FastfileLanesTest::importedLaneFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Brackets in a folder's name are no glob: only the imported path as written can be one.
    const QString project = dir.filePath(QStringLiteral("App [1]"));
    const QString fastlane = project + QStringLiteral("/fastlane");
    // Import paths start from the fastlane folder: "../shared" is the project's own folder, while
    // "../../Outside" lies beside the project. The lane own_last comes after all the imports to
    // show that the Fastfile's own lanes are still listed first. The missing file is passed over
    // without spoiling the rest.
    write(fastlane + QStringLiteral("/Fastfile"),
          "lane :own do\nend\n"
          "import \"lanes/b.rb\"\n"
          "import('lanes/*.rb')\n"
          "  import \"../shared/Fastfile.common\"\n"
          "import \"../../Outside/lanes.rb\"\n"
          "import \"outward.rb\"\n"
          "import \"inward.rb\"\n"
          "import \"missing.rb\"\n"
          "import \"#{ENV['LANES']}/lanes.rb\"\n"
          "import_from_git(url: \"https://example.com/lanes.git\", path: \"fastlane/Fastfile\")\n"
          "# import \"more/commented.rb\"\n"
          "lane:own_last do\nend\n");
    // This file imports the Fastfile, and c.rb imports this one. Neither may lead to an endless
    // loop or a lane listed twice. The private lane stays out of the result, as it does in a
    // Fastfile.
    write(fastlane + QStringLiteral("/lanes/a.rb"), "lane :a do\nend\nprivate_lane :a_helper do\nend\nimport 'Fastfile'\n");
    write(fastlane + QStringLiteral("/lanes/b.rb"), "lane :b do\nend\n");
    write(fastlane + QStringLiteral("/lanes/c.rb"), "import \"lanes/a.rb\"\nlane(:c) do\nend\n");
    // A star does not match a leading dot, so the glob passes this file over, and notes.txt below
    // has the wrong ending.
    write(fastlane + QStringLiteral("/lanes/.hidden.rb"), "lane :hidden do\nend\n");
    write(fastlane + QStringLiteral("/lanes/notes.txt"), "lane :notes do\nend\n");
    // Named only in a commented import, so its lane must not appear.
    write(fastlane + QStringLiteral("/more/commented.rb"), "lane :commented do\nend\n");
    // The byte FF never occurs in UTF-8. The glob matches this file, but it adds no lane, and its
    // neighbours still count.
    write(fastlane + QStringLiteral("/lanes/broken.rb"), "lane :broken do \xFF\nend\n");
    write(project + QStringLiteral("/shared/Fastfile.common"), "lane :shared do\nend\n");
    write(dir.filePath(QStringLiteral("Outside/lanes.rb")), "lane :outside do\nend\n");
    // The link lies inside the project but its target does not, and the target decides. The second
    // link leads to a file inside that has been imported already, so "shared" is not repeated.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("Outside/lanes.rb")), fastlane + QStringLiteral("/outward.rb")));
    QVERIFY(QFile::link(project + QStringLiteral("/shared/Fastfile.common"), fastlane + QStringLiteral("/inward.rb")));

    // The Fastfile's own lanes come first, then b from the direct import. The glob adds a and c,
    // with b already there, and shared follows from the next import.
    const QStringList expected{"own", "own_last", "b", "a", "c", "shared"};
    QCOMPARE(FastfileLanes::lanes(fastlane + QStringLiteral("/Fastfile"), project), expected);
    // Without a project folder, the folder above the fastlane folder bounds the imports.
    QCOMPARE(FastfileLanes::lanes(fastlane + QStringLiteral("/Fastfile")), expected);
    // A narrower project folder keeps the files outside it out.
    QCOMPARE(FastfileLanes::lanes(fastlane + QStringLiteral("/Fastfile"), fastlane + QStringLiteral("/lanes")),
             (QStringList{"own", "own_last", "b", "a", "c"}));

    // An unreadable Fastfile gives nothing, whatever it imports.
    write(fastlane + QStringLiteral("/Fastfile"), "import 'lanes/b.rb'\nlane :own do \xFF\n");
    // The import of b.rb is sound and comes before the bad byte, yet it is not followed. A bad
    // imported file costs only its own lanes; a bad Fastfile costs the whole list.
    QVERIFY(FastfileLanes::lanes(fastlane + QStringLiteral("/Fastfile"), project).isEmpty());
}

// A scan follows the imports of a Fastfile in the project's child folder to lane files
// elsewhere in the repository, but not beyond it.
void FastfileLanesTest::importsResolveInsideTheRepository()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // An empty dictionary is enough for the scan to list the project.
    write(root.filePath(QStringLiteral("App/ios/App.xcodeproj/project.pbxproj")), "// !$*UTF8*$!\n{\n}\n");
    // Seen from App/ios/fastlane, the first import leads to App/shared and the second to Other,
    // next to App.
    write(root.filePath(QStringLiteral("App/ios/fastlane/Fastfile")),
          "lane :ios do\nend\nimport '../../shared/*.rb'\nimport '../../../Other/lanes.rb'\n");
    write(root.filePath(QStringLiteral("App/shared/release.rb")), "lane :release do\nend\n");
    // Lies below the scanned root and is left out all the same, so the root of the scan is not
    // what bounds the imports.
    write(root.filePath(QStringLiteral("Other/lanes.rb")), "lane :other do\nend\n");

    const QList<XcodeProject> projects = XcodeProjectScanner().scan(root.path());
    // A wrong size ends the test here, before projects[0] is read.
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0].lanes, (QStringList{"ios", "release"}));
}

// What fastlane lists for the Fastfiles of real repositories (tests/fixtures/projects).
void FastfileLanesTest::realFastfiles_data()
{
    QTest::addColumn<QString>("fastfile"); // below the projects folder
    QTest::addColumn<QStringList>("lanes");

    // Splits at blanks, and the literals below are joined by the compiler. Each piece but the last
    // needs its blank at the end, or two lane names would run together.
    const auto words = [](const char *joined) {
        return QString::fromUtf8(joined).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // Three imported lane files: 11 lanes of the Fastfile's own, 20 of the lane files.
    QTest::newRow("simplenote-ios")
        << "simplenote-ios/fastlane/Fastfile"
        << words("update_metadata_on_app_store_connect build_and_upload_installable_build take_screenshots "
                 "build_app_for_screenshots take_screenshots_from_app create_promo_screenshots "
                 "rebuild_screenshot_devices run_unit_tests run_ui_tests pick_test_account_and_run_ui_tests "
                 "update_certs_and_profiles "
                 "build_for_app_store_connect upload_to_app_store_connect generate_strings_file_for_glotpress "
                 "update_appstore_strings download_localized_strings_and_metadata_from_glotpress "
                 "download_localized_strings_from_glotpress download_localized_metadata_from_glotpress "
                 "sanitize_appstore_keywords lint_localizations check_translation_progress_all "
                 "check_translation_progress_strings check_translation_progress_release_notes start_code_freeze "
                 "complete_code_freeze new_beta_release finalize_release new_hotfix_release finalize_hotfix_release "
                 "trigger_beta_build trigger_release_build");
    // Two lanes written "lane:name do", called by others.
    QTest::newRow("ios-mac-app")
        << "ios-mac-app/fastlane/Fastfile"
        << words("mac_build_debug ios_prepare_certificates_develop macos_prepare_certificates_develop "
                 "ios_build_debug build_tests run_testplan ios_bugreport_ui_test macos_bugreport_ui_test "
                 "create_macos_keychain delete_macos_keychain create_ios_keychain delete_ios_keychain "
                 "onboarding_test modals_ios_test ios_internal_beta mac_update_build_numbers");
    QTest::newRow("logseq") << "logseq/ios/App/fastlane/Fastfile" << words("beta");
}

void FastfileLanesTest::realFastfiles()
{
    QFETCH(QString, fastfile);
    const QString root = test::testFixtures() + QStringLiteral("/projects");
    // The first part of the path names the repository: "logseq/ios/App/fastlane/Fastfile" gives
    // "logseq". Passing it as the bound lets imports reach the whole repository, not just the
    // folder above fastlane.
    const QString repository = root + QLatin1Char('/') + fastfile.section(QLatin1Char('/'), 0, 0);
    QTEST(FastfileLanes::lanes(root + QLatin1Char('/') + fastfile, repository), "lanes");
}

QTEST_GUILESS_MAIN(FastfileLanesTest)
#include "tst_fastfilelanes.moc"
