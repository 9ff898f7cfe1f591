// The routines the tool is built from that a command line cannot reach on its own:
// path resolution, the Xcode project search, image size probing, the run configuration and
// the limits on what the tool waits for.
#include "cli/CommandLine.h"
#include "core/ImageHeader.h"
#include "cli/ScreenshotConfig.h"
#include "cli/ScreenshotsCommand.h"
#include "cli/XcodeTools.h"
#include "tests/cli/CliTool.h"

#include <QTemporaryDir>

#include <chrono>

using namespace tsn;
using namespace tsn::cli;
using namespace tsn::test;

// Calls the tool's building blocks directly and compares what they return, so a broken rule shows
// up without a whole run of the tool. A slot with a _data partner is run once per row of the table
// that partner fills, and QFETCH reads the columns by name, so name and type must match the
// addColumn calls. The slots share no state and can run in any order. Those that need files make
// their own temporary folder, which goes away with the slot, and the child process checks start a
// real sh.
class RoutinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void options();
    void projectFolders_data();
    void projectFolders();
    void xcodeproj();
    void pixelSizes_data();
    void pixelSizes();
    void realImageFiles_data();
    void realImageFiles();
    void configDecoding_data();
    void configDecoding();
    void configPlatform_data();
    void configPlatform();
    void suffixes_data();
    void suffixes();
    void childWithoutEnd_data();
    void childWithoutEnd();
};

void RoutinesTest::options()
{
    // The option's value is whatever follows its first occurrence, even if that looks like an
    // option itself. "--project" is found at index 1 and yields index 2, "--locale"; the later
    // "--project b" is not reached. "--locale" is found at index 2, where it is also the value of
    // "--project", and yields index 3.
    const QStringList args{"de-DE", "--project", "--locale", "--locale", "fr", "--project", "b", "--json"};
    QCOMPARE(value(u"--project", args), std::optional<QString>("--locale"));
    QCOMPARE(value(u"--locale", args), std::optional<QString>("--locale"));
    // "--json" is the last argument, so nothing follows it and there is no value to return.
    QCOMPARE(value(u"--json", args), std::nullopt);
    QCOMPARE(value(u"--Project", args), std::nullopt);
    QVERIFY(hasFlag(u"--json", args));
    // Flags are compared whole: "--js" is a prefix of "--json" and must not match it.
    QVERIFY(!hasFlag(u"--js", args));
}

void RoutinesTest::projectFolders_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("fastlane");
    QTest::addColumn<QString>("root");

    // Relative and tilde paths depend on where the test runs and who runs it, so their expected
    // results are built from the same two folders at run time.
    const QString cwd = QDir::currentPath();
    const QString home = QDir::homePath();
    QTest::newRow("project") << "/p/App" << "/p/App/fastlane" << "/p/App";
    QTest::newRow("fastlane") << "/p/App/fastlane" << "/p/App/fastlane" << "/p/App";
    // The trailing slash must go before the last path component is compared, or the folder would
    // become /p/App/fastlane/fastlane.
    QTest::newRow("trailing slash") << "/p/App/fastlane/" << "/p/App/fastlane" << "/p/App";
    // The last component counts as the fastlane folder only if it is exactly "fastlane". Other
    // case, or a longer name as in the next row, makes it a project folder that gets "/fastlane"
    // appended.
    QTest::newRow("Fastlane") << "/p/App/Fastlane" << "/p/App/Fastlane/fastlane" << "/p/App/Fastlane";
    QTest::newRow("fastlane-ios") << "/p/fastlane-ios" << "/p/fastlane-ios/fastlane" << "/p/fastlane-ios";
    QTest::newRow("full stop") << "." << cwd + "/fastlane" << cwd;
    QTest::newRow("relative") << "a/fastlane" << cwd + "/a/fastlane" << cwd + "/a";
    QTest::newRow("tilde") << "~" << home + "/fastlane" << home;
    QTest::newRow("tilde slash") << "~/App" << home + "/App/fastlane" << home + "/App";
    // A name after the tilde is looked up as a user. The row expects root's home to be /root on
    // the machine that runs the test.
    QTest::newRow("tilde of root") << "~root/x" << "/root/x/fastlane" << "/root/x";
    // With an unknown user the tilde stays literal, and the text is an ordinary relative path
    // below the working folder.
    QTest::newRow("tilde of nobody known") << "~no-such-user-tsn/x" << cwd + "/~no-such-user-tsn/x/fastlane"
                                          << cwd + "/~no-such-user-tsn/x";
    // The parent of /fastlane is "/", not an empty string.
    QTest::newRow("fastlane at the top") << "/fastlane" << "/fastlane" << "/";
}

void RoutinesTest::projectFolders()
{
    QFETCH(QString, project);
    QFETCH(QString, fastlane);
    QFETCH(QString, root);
    // Both functions get the same input, so each row also pins that the two answers fit together.
    QCOMPARE(fastlaneDir(project), fastlane);
    QCOMPARE(projectRoot(project), root);
}

void RoutinesTest::xcodeproj()
{
    QTemporaryDir dir;
    QDir folder(dir.path());
    // Four near misses come first: a project one level down, an upper-case extension, an extension
    // without a base name and a longer extension. The search must return an empty list while they
    // are the sole entries.
    QVERIFY(folder.mkpath("sub/Deep.xcodeproj"));
    QVERIFY(folder.mkpath("Upper.XCODEPROJ"));
    QVERIFY(folder.mkpath(".xcodeproj"));
    QVERIFY(folder.mkpath("App.xcodeproj.bak"));
    QCOMPARE(findXcodeprojs(dir.path()), QStringList());
    // Lib is created before App, yet App is expected first: the result is sorted by name, not in
    // order of creation.
    QVERIFY(folder.mkpath("Lib.xcodeproj"));
    QVERIFY(folder.mkpath("App.xcodeproj"));
    QCOMPARE(findXcodeprojs(dir.path()), QStringList({dir.path() + "/App.xcodeproj", dir.path() + "/Lib.xcodeproj"}));
    // A folder that does not exist gives an empty list, the same answer as one without projects.
    QCOMPARE(findXcodeprojs(dir.path() + "/missing"), QStringList());
}

void RoutinesTest::pixelSizes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // invalid: no size

    QTest::newRow("png") << pngBytes(1206, 2622) << QSize(1206, 2622);
    QTest::newRow("png optimised for iOS") << pngBytes(1290, 2796, true) << QSize(1290, 2796);
    // 20 bytes hold the 8-byte signature, the chunk's length and type (4 each) and the 4-byte
    // width. The height is cut off, so no size may be reported.
    QTest::newRow("png cut short") << pngBytes(1206, 2622).left(20) << QSize();
    // 0x80000000 is 2147483648, one more than a 32-bit int can hold. It must give no size instead
    // of a negative width.
    QTest::newRow("png too large for int") << pngBytes(0x80000000u, 10) << QSize();
    QTest::newRow("jpeg") << jpegBytes(2752, 2064) << QSize(2752, 2064);
    QByteArray fill = jpegBytes(416, 496);
    // JPEG allows extra 0xFF bytes in front of a marker. Offset 2 is right behind the start marker
    // FF D8, so the reader meets the padding before its first segment.
    fill.insert(2, QByteArray("\xFF\xFF", 2));
    QTest::newRow("jpeg with fill bytes") << fill << QSize(416, 496);
    QByteArray progressive = jpegBytes(800, 600);
    // The byte after 0xFF names the marker. Turning C0 into C2 makes the baseline frame a
    // progressive one, whose size fields sit in the same place.
    progressive[progressive.indexOf("\xFF\xC0") + 1] = char(0xC2);
    QTest::newRow("progressive jpeg") << progressive << QSize(800, 600);
    QByteArray huffmanFirst = jpegBytes(800, 600);
    // A table segment of length 4: the two length bytes plus two bytes of content. The reader has
    // to jump by that length to reach the frame. The explicit count of 6 is needed because the
    // literal contains zero bytes.
    huffmanFirst.insert(2, QByteArray("\xFF\xC4\x00\x04\x00\x00", 6));
    QTest::newRow("jpeg with a table before the frame") << huffmanFirst << QSize(800, 600);
    // The start marker is followed at once by the end marker, so the search for a frame has to
    // stop without a result.
    QTest::newRow("jpeg without frame") << QByteArray("\xFF\xD8\xFF\xD9", 4) << QSize();
    QTest::newRow("text") << QByteArray("hello, not an image") << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
}

void RoutinesTest::pixelSizes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // JPEG rows are written under the .png name too, so the probe has to go by the content and not
    // by the extension.
    const QString path = dir.filePath("image.png");
    QVERIFY(writeBytes(path, bytes));
    const std::optional<QSize> probed = pixelSize(path);
    QCOMPARE(probed.value_or(QSize()), size);
    // A default QSize is invalid, so the comparison above cannot tell "no value" from "a value
    // holding an invalid size". This one can.
    QCOMPARE(probed.has_value(), size.isValid());
    QCOMPARE(pixelSize(dir.filePath("missing.png")), std::nullopt);
}

// Files written by an image tool: comment and table segments before the frame,
// progressive scans, palette PNGs.
void RoutinesTest::realImageFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Width and height differ in these rows, so swapping them would fail. JPEG stores the height
    // before the width.
    QTest::newRow("png palette") << "palette-7x5.png" << QSize(7, 5);
    QTest::newRow("jpeg with comment and tables") << "comment-9x4.jpg" << QSize(9, 4);
    QTest::newRow("progressive jpeg") << "progressive-6x11.jpg" << QSize(6, 11);
}

void RoutinesTest::realImageFiles()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(pixelSize(testFixtures() + "/cli/images/" + name), std::optional<QSize>(size));
}

void RoutinesTest::configDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    const auto row = [](const char *name, const QByteArray &json, bool decodes) {
        QTest::newRow(name) << json << decodes;
    };

    // These pieces are fragments, not complete JSON: head ends in a comma and base has no closing
    // brace. A row adds its own keys and then closes the object.
    const QByteArray head = "{\"scheme\":\"App\",\"testTarget\":\"AppUITests\",";
    const QByteArray locales = "\"locales\":[{\"code\":\"de-DE\",\"locale\":\"de_DE\",\"folder\":\"de-DE\"}]";
    const QByteArray slots = "\"slots\":[{\"ascType\":\"APP_IPHONE_67\",\"device\":\"iPhone 16 Pro Max\"}]";
    const QByteArray base = head + locales + "," + slots;
    row("minimal", base + "}", true);
    // Unknown keys are skipped, null in an optional key counts as absent, and 2.0 passes as a
    // whole number. The row with 2.5 further down is rejected.
    row("unknown keys and nulls",
        base + ",\"extra\":[1],\"bundleID\":null,\"statusBar\":{\"time\":null,\"wifiBars\":2.0}}", true);
    row("all optional keys",
        base + ",\"bundleID\":\"a.b\",\"runtimeHint\":\"iOS 18.2\",\"platform\":\"ios\","
               "\"statusBar\":{\"time\":\"9:41\",\"wifiBars\":3,\"cellularBars\":4}}",
        true);
    row("not an object", "[" + base + "]", false);
    row("not JSON", "{\"scheme\":", false);
    row("scheme missing", "{\"testTarget\":\"B\"," + locales + "," + slots + "}", false);
    row("scheme a number", "{\"scheme\":1,\"testTarget\":\"B\"," + locales + "," + slots + "}", false);
    // Null is accepted in optional keys but not in a required one.
    row("scheme null", "{\"scheme\":null,\"testTarget\":\"B\"," + locales + "," + slots + "}", false);
    // A wrong type in an optional key rejects the whole configuration; the key is not quietly
    // dropped.
    row("bundleID a number", base + ",\"bundleID\":7}", false);
    row("statusBar not an object", base + ",\"statusBar\":\"9:41\"}", false);
    row("wifiBars a fraction", base + ",\"statusBar\":{\"wifiBars\":2.5}}", false);
    row("cellularBars text", base + ",\"statusBar\":{\"cellularBars\":\"4\"}}", false);
    row("locale without locale",
        head + "\"locales\":[{\"code\":\"de-DE\",\"folder\":\"de-DE\"}]," + slots + "}", false);
    row("slot without device", head + locales + ",\"slots\":[{\"ascType\":\"APP_IPHONE_67\"}]}", false);
    row("slots missing", head + locales + "}", false);
    row("slots not a list", head + locales + ",\"slots\":{}}", false);
    // Decoding asks that both lists are present, not that they have entries.
    row("empty lists", head + "\"locales\":[],\"slots\":[]}", true);
    // The return type is spelled out so that the lambda yields a finished QByteArray. If string
    // building by expression templates is switched on, a deduced type would refer to temporaries
    // that are gone.
    const auto withFolder = [&](const QByteArray &folder) -> QByteArray {
        return head + "\"locales\":[{\"code\":\"de-DE\",\"locale\":\"de\",\"folder\":\"" + folder + "\"}],"
            + slots + "}";
    };
    // The folder becomes part of a path, so it must be one plain folder name. Spaces and dots
    // inside the name are fine, as the last row shows.
    row("folder with a path", withFolder("de/../../x"), false);
    row("folder ..", withFolder(".."), false);
    row("folder empty", withFolder(""), false);
    row("folder absolute", withFolder("/tmp"), false);
    row("folder with spaces and dots", withFolder("de DE.v2"), true);
}

void RoutinesTest::configDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const std::optional<ScreenshotConfig> config = decodeScreenshotConfig(json);
    QCOMPARE(config.has_value(), decodes);
}

void RoutinesTest::configPlatform_data()
{
    QTest::addColumn<QString>("platform"); // empty: absent
    QTest::addColumn<QStringList>("slots");
    QTest::addColumn<QString>("expected"); // raw value, empty: none

    // A recognised platform is matched without regard to case and wins over the slots: "IOS" gives
    // iOS although the sole slot is a desktop one.
    QTest::newRow("IOS declared") << "IOS" << QStringList{"APP_DESKTOP"} << "iOS";
    QTest::newRow("Mac declared") << "Mac" << QStringList{"APP_IPHONE_61"} << "macOS";
    // A platform that is not recognised does not fail; the slots decide as if none had been
    // declared.
    QTest::newRow("tvos ignored, iPhone slot") << "tvos" << QStringList{"APP_IPHONE_61"} << "iOS";
    QTest::newRow("desktop only") << "" << QStringList{"APP_DESKTOP"} << "macOS";
    // An iPhone slot outweighs a desktop slot, wherever it stands in the list.
    QTest::newRow("desktop before iPhone") << "" << QStringList{"APP_DESKTOP", "APP_IPHONE_67"} << "iOS";
    QTest::newRow("iPad") << "" << QStringList{"APP_WATCH_ULTRA", "APP_IPAD_PRO_3GEN_11"} << "iOS";
    QTest::newRow("watch only") << "" << QStringList{"APP_WATCH_ULTRA"} << "";
    QTest::newRow("no slots") << "visionos" << QStringList{} << "";
    // Slot codes are compared with case, unlike the declared platform.
    QTest::newRow("lower-case codes do not count") << "" << QStringList{"app_iphone_67"} << "";
}

void RoutinesTest::configPlatform()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, slots);
    QFETCH(QString, expected);
    ScreenshotConfig config;
    // The member stays unset for an empty column, so these rows test an absent platform and not an
    // empty text.
    if (!platform.isEmpty())
        config.platform = platform;
    for (const QString &slot : slots)
        config.slots.append({slot, "iPhone 16"});
    const std::optional<AppPlatform> result = config.appPlatform();
    QCOMPARE(result ? rawValue(*result) : QString(), expected);
}

void RoutinesTest::suffixes_data()
{
    QTest::addColumn<QString>("ascType");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("67") << "APP_IPHONE_67" << "iphone67";
    QTest::newRow("55") << "APP_IPHONE_55" << "iphone55";
    QTest::newRow("iPad 13") << "APP_IPAD_PRO_3GEN_129" << "ipad13";
    QTest::newRow("iPad 11") << "APP_IPAD_PRO_3GEN_11" << "ipad11";
    QTest::newRow("desktop") << "APP_DESKTOP" << "mac";
    // Watch codes lose their size: the series 10 type gives plain "watch". Two watch slots can
    // therefore claim the same file name, which a run refuses.
    QTest::newRow("watch") << "APP_WATCH_SERIES_10" << "watch";
    // A type without a short form of its own loses "APP_" and is put in lower case.
    QTest::newRow("duo") << "APP_IPHONE_DUO_OUTER" << "iphone_duo_outer";
    // The short forms are looked up with case, so this gives "iphone_67" and not "iphone67".
    // Removing the prefix ignores case.
    QTest::newRow("lower case") << "app_iphone_67" << "iphone_67";
    QTest::newRow("lower-case watch") << "app_watch_x" << "watch_x";
    // The prefix is removed wherever it occurs, not once: APP_APP_TV ends as "tv".
    QTest::newRow("twice") << "APP_APP_TV" << "tv";
}

void RoutinesTest::suffixes()
{
    QFETCH(QString, ascType);
    QFETCH(QString, suffix);
    QCOMPARE(slotSuffix(ascType), suffix);
}

QTEST_GUILESS_MAIN(RoutinesTest)
// A simulator service that hangs, or a tool gone astray, must not hold the run for good:
// the call ends at its deadline (SIGKILL for a child that ignores SIGTERM) or at the output
// cap, and says it failed.
void RoutinesTest::childWithoutEnd_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("deadline"); // milliseconds
    QTest::addColumn<bool>("timedOut");

    // The deadline leaves ample time for echo, while the hanging rows need not wait for their 30
    // seconds or for ever.
    QTest::newRow("answers in time") << "echo '{}'" << 1500 << false;
    QTest::newRow("never ends") << "sleep 30" << 1500 << true;
    // The empty trap makes the shell ignore SIGTERM, so this row ends in time only if SIGKILL
    // follows.
    QTest::newRow("never ends, ignores SIGTERM") << "trap '' TERM; while :; do sleep 1; done" << 1500 << true;
    // A deadline far off, so that the cap ends it even in a slow instrumented build.
    QTest::newRow("endless output") << "exec cat /dev/zero" << 120000 << false;
}

void RoutinesTest::childWithoutEnd()
{
    QFETCH(QString, script);
    QFETCH(int, deadline);
    QFETCH(bool, timedOut);

    const ShellResult result
        = shell(QStringLiteral("sh"), {QStringLiteral("-c"), script}, std::chrono::milliseconds(deadline));
    // The flag separates the two ways to be stopped: true at the deadline, false at the output
    // cap, although both count as failed.
    QCOMPARE(result.timedOut, timedOut);
    const bool answers = QTest::currentDataTag() == QByteArray("answers in time");
    QCOMPARE(result.ok, answers);
    // A failed call hands back no output at all, not even the part read before the endless row hit
    // the cap. On success the line break from echo is kept.
    QCOMPARE(result.out, answers ? QStringLiteral("{}\n") : QString());
}

#include "tst_routines.moc"
