// "screenshots validate" and the choice of the library folder, run as a process on
// libraries built in a temporary folder.
#include "tests/cli/CliTool.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tsn::test;

namespace {

// The two pointers are not owned: the text behind them must live until addImages has returned.
// String literals do so by nature.
struct Image {
    const char *locale;
    const char *name;
    int width;
    int height;
};

// Writes the images below <project>/fastlane/<subfolder>/<locale>/: PNG or JPEG headers by
// extension; a width of 0 writes a file that is no image.
void addImages(const QString &project, const QString &subfolder, const QList<Image> &images)
{
    for (const Image &image : images) {
        // The locale becomes the folder name just as given, so a row can also build folders such
        // as "de_DE" or ".cache".
        const QString folder = project + "/fastlane/" + subfolder + "/" + image.locale;
        QVERIFY(QDir().mkpath(folder));
        const QString name = QString::fromUtf8(image.name);
        QByteArray bytes = image.width == 0 ? QByteArray("not an image")
            : name.endsWith(".jpg") ? jpegBytes(image.width, image.height)
                                    : pngBytes(image.width, image.height);
        QVERIFY(writeBytes(folder + "/" + name, bytes));
    }
}

// Also writes the saved upload selection, which lies in the same folder under another name. mkpath
// succeeds when the folder is there already, so one project can take several files.
void writeConfigFile(const QString &project, const QString &name, const QByteArray &json)
{
    QVERIFY(QDir().mkpath(project + "/fastlane/tessarinstudio"));
    QVERIFY(writeBytes(project + "/fastlane/tessarinstudio/" + name, json));
}

void writeConfig(const QString &project, const QByteArray &json)
{
    writeConfigFile(project, "tessarin-screenshots.json", json);
}

// platform is a whole key and value, not the value alone, so a row can put "bundleID":null there
// and leave the platform undeclared. Nothing is escaped: the arguments must already be fit to
// stand inside JSON.
QByteArray configJson(const char *platform, const char *folder, const char *ascType)
{
    return QByteArray("{\"scheme\":\"App\",\"testTarget\":\"AppUITests\",") + platform
        + ",\"locales\":[{\"code\":\"de-DE\",\"locale\":\"de_DE\",\"folder\":\"" + folder
        + "\"}],\"slots\":[{\"ascType\":\"" + ascType + "\",\"device\":\"iPhone 16 Pro Max\"}]}";
}

} // namespace

// Qt Test runs each test once per row of the function of the same name ending in _data. Each run
// builds its own temporary folder, so rows share no files and their order does not matter.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validateReport_data();
    void validateReport();
    void validateNamesASetOverTheCap_data();
    void validateNamesASetOverTheCap();
    void libraryFolder_data();
    void libraryFolder();
    void projectPaths_data();
    void projectPaths();
};

void ScreenshotsTest::validateReport_data()
{
    QTest::addColumn<QList<Image>>("images");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");

    // 1206×2622 counts as iphone61 and 1290×2796 as iphone67. en-US has only the larger one, which
    // does not stand in for the required APP_IPHONE_61. No image is an iPad one, so no iPad slot
    // is asked for.
    QTest::newRow("iPhone only: primary iPhone slot missing in one language")
        << QList<Image>{{"de-DE", "01_home.png", 1206, 2622},
                        {"de-DE", "02_list.png", 1290, 2796},
                        {"en-US", "01_home.png", 1290, 2796}}
        << 1
        << "✅ de-DE: 2 Bilder, Slots iphone61, iphone67\n"
           "⚠️  en-US: 1 Bilder, Slots iphone67\n"
           "     fehlt Pflicht-Slot: APP_IPHONE_61\n"
           "\n1 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
    // 2752×2064 is the iPad size in landscape and still fills ipad13. That one image in de-DE
    // makes en-US incomplete, although its 1179×2556 image covers the iPhone slot.
    QTest::newRow("one iPad image makes the iPad slot required everywhere")
        << QList<Image>{{"de-DE", "01_home.png", 1206, 2622},
                        {"de-DE", "02_ipad.jpg", 2752, 2064},
                        {"en-US", "01_home.png", 1179, 2556}}
        << 1
        << "✅ de-DE: 2 Bilder, Slots ipad13, iphone61\n"
           "⚠️  en-US: 1 Bilder, Slots iphone61\n"
           "     fehlt Pflicht-Slot: APP_IPAD_PRO_3GEN_129\n"
           "\n1 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
    // Several sizes share a slot: 1206×2622 and 1170×2532 are both iphone61, and 416×496 is a
    // watch size either way round.
    QTest::newRow("all in order, mixed PNG and JPEG")
        << QList<Image>{{"de-DE", "a.png", 1206, 2622}, {"en-US", "a.JPG", 1170, 2532}, {"en-US", "b.jpeg", 416, 496},
                        {"de-DE", "w.png", 496, 416}}
        << 0
        << "✅ de-DE: 2 Bilder, Slots iphone61, watch\n"
           "✅ en-US: 2 Bilder, Slots iphone61, watch\n"
           "\nAlles im Rahmen der ASC-Specs.\n";
    // The three problems are the two locale codes and the square image. The file that is no image
    // counts among the three images of en-US but is not reported. A bad locale code leaves the
    // language's own line with its check mark.
    QTest::newRow("misfits, a fake image and locale warnings")
        << QList<Image>{{"de-AT", "01.png", 1206, 2622},
                        {"de_DE", "01.png", 1206, 2622},
                        {"en-US", "01.png", 1206, 2622},
                        {"en-US", "02_square.png", 1000, 1000},
                        {"en-US", "03_text.png", 0, 0}}
        << 1
        << "⚠️  de-AT: kein gültiger App-Store-Connect-Locale-Code – meinst du de-DE? (wird beim Upload übersprungen)\n"
           "⚠️  de_DE: kein gültiger App-Store-Connect-Locale-Code (wird beim Upload übersprungen)\n"
           "✅ de-AT: 1 Bilder, Slots iphone61\n"
           "✅ de_DE: 1 Bilder, Slots iphone61\n"
           "⚠️  en-US: 3 Bilder, Slots iphone61\n"
           "     passt in keinen ASC-Slot: 02_square.png (1000×1000)\n"
           "\n3 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
    // The misfits come sorted by name, not in the order written. The slot list is empty, so the
    // expected line ends in a space that must stay.
    QTest::newRow("nothing matches: nothing is required")
        << QList<Image>{{"fr-FR", "b.png", 640, 480}, {"fr-FR", "a.png", 100, 100}}
        << 1
        << "⚠️  fr-FR: 2 Bilder, Slots \n"
           "     passt in keinen ASC-Slot: a.png (100×100)\n"
           "     passt in keinen ASC-Slot: b.png (640×480)\n"
           "\n2 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
    // Files without a readable size are counted as images, yet they are neither misfits nor a
    // reason to require a slot, so the exit code is 0.
    QTest::newRow("no readable size anywhere")
        << QList<Image>{{"ja", "x.png", 0, 0}, {"de-DE", "y.jpg", 0, 0}}
        << 0
        << "✅ de-DE: 1 Bilder, Slots \n"
           "✅ ja: 1 Bilder, Slots \n"
           "\nAlles im Rahmen der ASC-Specs.\n";
    // An empty library is no error. The hidden folders that validateReport adds must not count as
    // languages here either.
    QTest::newRow("empty library") << QList<Image>{} << 0 << "Keine Screenshots unter screenshots/.\n";
    // frameit's "_framed.png" goes in place of its capture (written first, so not newer);
    // the iPad capture has no framed twin.
    QTest::newRow("framed images stand for their captures")
        << QList<Image>{{"de-DE", "01.png", 1206, 2622},
                        {"de-DE", "01_framed.png", 1206, 2622},
                        {"de-DE", "02.png", 1206, 2622},
                        {"de-DE", "02_framed.png", 1206, 2622},
                        {"de-DE", "03_ipad.png", 2064, 2752}}
        << 0
        << "✅ de-DE: 3 Bilder, Slots ipad13, iphone61\n"
           "\nAlles im Rahmen der ASC-Specs.\n";
    // 1450×2940 fits no slot, so the framed image does not replace 01.png: both are counted, and
    // only the framed one is a problem.
    QTest::newRow("a framed image without a store size leaves its capture")
        << QList<Image>{{"de-DE", "01.png", 1206, 2622}, {"de-DE", "01_framed.png", 1450, 2940}}
        << 1
        << "⚠️  de-DE: 2 Bilder, Slots iphone61\n"
           "     passt in keinen ASC-Slot: 01_framed.png (1450×2940)\n"
           "\n1 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
}

void ScreenshotsTest::validateReport()
{
    QFETCH(QList<Image>, images);
    QFETCH(int, code);
    QFETCH(QString, out);
    QTemporaryDir dir;
    addImages(dir.path(), "screenshots", images);
    // Hidden folders are no languages. If .cache were read, its name and its 1000×1000 image would
    // add lines to the report of each row.
    QVERIFY(QDir().mkpath(dir.path() + "/fastlane/screenshots/.hidden"));
    addImages(dir.path(), "screenshots", {{".cache", "x.png", 1000, 1000}});

    const CliResult result = runTessarin({"screenshots", "validate", "--project", dir.path()});
    // QCOMPARE leaves the test at the first mismatch, so comparing the error output first shows an
    // unexpected message before the differences it causes.
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, code);
}

void ScreenshotsTest::validateNamesASetOverTheCap_data()
{
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    // Both failing rows expect this same text. Twelve images lie in the folder, but only the
    // eleven of 1290×2796 belong to the set that is too large.
    const QString report = "⚠️  de-DE: 12 Bilder, Slots iphone61, iphone67\n"
                           "     Set über der Grenze: iPhone, großes Display (6,9\") (APP_IPHONE_67): 11 Bilder, "
                           "App Store Connect nimmt höchstens 10 pro Screenshot-Set (Display-Typ).\n"
                           "\n1 Problem(e). `tessarin specs` zeigt die geforderten Maße.\n";
    // Without a saved selection the upload would leave the eleventh out unasked.
    QTest::newRow("no saved selection") << QByteArray() << 1 << report;
    // The list has twelve names, but a.png belongs to the iphone61 set, which leaves eleven for
    // APP_IPHONE_67.
    QTest::newRow("a saved selection of eleven")
        << QByteArray("{\"de-DE\":[\"a.png\",\"01.png\",\"02.png\",\"03.png\",\"04.png\",\"05.png\",\"06.png\","
                      "\"07.png\",\"08.png\",\"09.png\",\"10.png\",\"11.png\"]}")
        << 1 << report;
    // Without 11.png the set has exactly ten, which is allowed. The first line still says 12,
    // since it counts the files in the folder and not the selection.
    QTest::newRow("a saved selection of ten")
        << QByteArray("{\"de-DE\":[\"a.png\",\"01.png\",\"02.png\",\"03.png\",\"04.png\",\"05.png\",\"06.png\","
                      "\"07.png\",\"08.png\",\"09.png\",\"10.png\"]}")
        << 0 << "✅ de-DE: 12 Bilder, Slots iphone61, iphone67\n\nAlles im Rahmen der ASC-Specs.\n";
}

void ScreenshotsTest::validateNamesASetOverTheCap()
{
    QFETCH(QByteArray, selection);
    QFETCH(int, code);
    QFETCH(QString, out);
    QTemporaryDir dir;
    // This image fills the required iphone61 slot. Without it the report would also name a missing
    // slot, and the problem count would be off.
    addImages(dir.path(), "screenshots", {{"de-DE", "a.png", 1206, 2622}});
    for (int i = 1; i <= 11; ++i) {
        // Pads to two digits, so 1 gives 01.png and 11 gives 11.png. The bytes need a variable of
        // their own because Image keeps only a pointer to them.
        const QByteArray name = QString("%1.png").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        addImages(dir.path(), "screenshots", {{"de-DE", name.constData(), 1290, 2796}});
    }
    // An empty column means that no selection file exists at all, which is a different case from a
    // file with an empty selection.
    if (!selection.isEmpty())
        writeConfigFile(dir.path(), "upload-selection.json", selection);

    const CliResult result = runTessarin({"screenshots", "validate", "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, code);
}

// Which of the two library folders validate reads: each holds one language, so the
// report's first line tells.
void ScreenshotsTest::libraryFolder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("config"); // empty: no configuration file
    QTest::addColumn<bool>("iosImages");
    QTest::addColumn<QString>("firstLine");

    // The folders hold different languages, so de-DE in the first line means screenshots and en-US
    // means screenshots_ios. The third text also names the iOS folder, but as one without images.
    const QString plain = "✅ de-DE: 1 Bilder, Slots iphone61";
    const QString ios = "✅ en-US: 1 Bilder, Slots iphone61";
    const QString noIos = "Keine Screenshots unter screenshots_ios/.";
    // With neither option nor configuration, the iOS folder is taken only if it holds images; this
    // row and the next differ in nothing else.
    QTest::newRow("no config, iOS folder with images") << QStringList{} << QByteArray() << true << ios;
    QTest::newRow("no config, iOS folder without images") << QStringList{} << QByteArray() << false << plain;
    // An explicit choice stands even when the folder is empty: there is no fallback to the plain
    // folder and its image.
    QTest::newRow("--platform ios") << QStringList{"--platform", "ios"} << QByteArray() << false << noIos;
    // The option's value is case-sensitive. "iOS" leads to the plain folder even though the
    // configuration says ios and the iOS folder has an image.
    QTest::newRow("--platform iOS means the plain folder")
        << QStringList{"--platform", "iOS"} << configJson("\"platform\":\"ios\"", "de-DE", "APP_IPHONE_67")
        << true << plain;
    QTest::newRow("--platform ios beats a macOS config")
        << QStringList{"--platform", "ios"} << configJson("\"platform\":\"macos\"", "de-DE", "APP_DESKTOP") << true
        << ios;
    // In the configuration, unlike in the option, the case of the platform does not matter. The
    // only slot is a watch slot, so the declared platform is what decides.
    QTest::newRow("config declares IOS") << QStringList{}
                                         << configJson("\"platform\":\"IOS\"", "de-DE", "APP_WATCH_ULTRA") << false
                                         << noIos;
    // An iPhone slot is enough to choose the iOS folder, whatever other platform is declared, and
    // even though that folder has no images.
    QTest::newRow("config with iPhone slot, platform tvos")
        << QStringList{} << configJson("\"platform\":\"tvos\"", "de-DE", "APP_IPHONE_61") << false << noIos;
    // The configuration is readable and points to nothing for iOS, so the plain folder is read.
    // Without a configuration the same folders would have given the iOS one.
    QTest::newRow("config with watch slots only does not look at the folders")
        << QStringList{} << configJson("\"bundleID\":null", "de-DE", "APP_WATCH_SERIES_10") << true << plain;
    QTest::newRow("undecodable config falls back to the folders")
        << QStringList{} << QByteArray("{\"scheme\":\"App\"}") << true << ios;
    // The outcome is that of a project without a configuration: the iOS folder wins because it
    // holds an image.
    QTest::newRow("config with a path as folder is refused")
        << QStringList{} << configJson("\"platform\":\"macos\"", "../../elsewhere", "APP_DESKTOP") << true << ios;
}

void ScreenshotsTest::libraryFolder()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, config);
    QFETCH(bool, iosImages);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    addImages(dir.path(), "screenshots", {{"de-DE", "a.png", 1206, 2622}});
    // The language folder exists in both cases, so the rows without images show that a bare folder
    // does not count.
    if (iosImages)
        addImages(dir.path(), "screenshots_ios", {{"en-US", "a.png", 1206, 2622}});
    else
        QVERIFY(QDir().mkpath(dir.path() + "/fastlane/screenshots_ios/en-US"));
    if (!config.isEmpty())
        writeConfig(dir.path(), config);

    const CliResult result =
        runTessarin(QStringList{"screenshots", "validate", "--project", dir.path()} + options);
    // Only the first line is compared, because the rest of the report does not tell the folders
    // apart.
    QCOMPARE(QString::fromUtf8(result.out).section('\n', 0, 0), firstLine);
}

// "--project" names the project folder or its fastlane folder, relative or with a tilde.
void ScreenshotsTest::projectPaths_data()
{
    QTest::addColumn<QString>("project");     // "@" stands for the temporary folder
    QTest::addColumn<QString>("workingDir");  // relative to the temporary folder
    QTest::addColumn<bool>("found");

    QTest::newRow("project folder") << "@/App" << "" << true;
    QTest::newRow("fastlane folder") << "@/App/fastlane" << "" << true;
    QTest::newRow("fastlane folder with slash") << "@/App/fastlane/" << "" << true;
    QTest::newRow("full stop") << "." << "App" << true;
    QTest::newRow("relative fastlane") << "fastlane" << "App" << true;
    QTest::newRow("relative with dots") << "../App" << "Other" << true;
    QTest::newRow("tilde") << "~/App" << "" << true;
    // Only the lower-case name is taken for the fastlane folder. Here a fastlane folder is looked
    // for inside Fastlane, and there is none.
    QTest::newRow("capital Fastlane is a project folder") << "@/App/Fastlane" << "" << false;
}

void ScreenshotsTest::projectPaths()
{
    QFETCH(QString, project);
    QFETCH(QString, workingDir);
    QFETCH(bool, found);
    QTemporaryDir dir;
    addImages(dir.path() + "/App", "screenshots", {{"de-DE", "a.png", 1206, 2622}});
    // Where the file system ignores case, this is the fastlane folder made above; elsewhere it is
    // a second, empty one. The row expects no images in either case.
    QVERIFY(QDir().mkpath(dir.path() + "/App/Fastlane"));
    QVERIFY(QDir().mkpath(dir.path() + "/Other"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child process gets this home folder, so "~/App" leads into the temporary folder and
    // not into the real home.
    environment.insert("HOME", dir.path());

    // replace changes the row's local copy; paths without "@" pass unchanged. An empty workingDir
    // leaves the temporary folder itself as the place to run in.
    const CliResult result = runTessarin({"screenshots", "validate", "--project", project.replace("@", dir.path())},
                                         dir.path() + "/" + workingDir, environment);
    // A project without images also ends with 0, so the exit code cannot tell the rows apart; the
    // start of the report does.
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out.startsWith("✅ de-DE: 1 Bilder"), found);
}

QTEST_GUILESS_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
