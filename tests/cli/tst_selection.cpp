// "set", "clear", "status" and "list", run as a process on projects built in a temporary
// folder.
#include "tests/cli/CliTool.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tsn::test;

namespace {

// A PNG or JPEG header of that size by the name's extension; a width of 0 writes a file
// that is no image.
bool writeImage(const QString &path, int width, int height)
{
    // Lower-casing first gives "b.JPEG" a JPEG header too. Names with any other extension get a
    // PNG header.
    const QString lower = path.toLower();
    const QByteArray bytes = width == 0 ? QByteArray("not an image")
        : lower.endsWith(".jpg") || lower.endsWith(".jpeg") ? jpegBytes(width, height)
                                                            : pngBytes(width, height);
    // Returns the result instead of checking it here: a failed QVERIFY leaves only the function it
    // stands in, so the check belongs in the test itself.
    return writeFileIn(path, bytes);
}

// Content that is no JSON object gives an empty object, which then fails the comparison. Comparing
// objects ignores spacing and the order of the locales, but not the order of the names in a list.
QJsonObject selectionOf(const QString &project)
{
    return QJsonDocument::fromJson(fileBytes(project + "/fastlane/tessarinstudio/upload-selection.json")).object();
}

void writeSelection(const QString &project, const QByteArray &json)
{
    QVERIFY(writeFileIn(project + "/fastlane/tessarinstudio/upload-selection.json", json));
}

// Hidden entries are included so that a leftover temporary file starting with a dot would show up.
// Sorting by name makes the result comparable with a fixed list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const char *const iPhone61Label = "iPhone, mittleres Display (6,1\"/6,3\")";

} // namespace

// Each test, and each row of a test with data, builds its own temporary project, so nothing
// carries over from one to the next.
class SelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failures_data();
    void failures();
    void setCopiesAndSelectsInOrder();
    void setLimitIsPerSlot();
    void setKeepsImagesAlreadyInPlace();
    void setFailedCopyKeepsEarlierImage();
    void failedSelectionSave_data();
    void failedSelectionSave();
    void clear_data();
    void clear();
    void status_data();
    void status();
    void statusNamesASetOverTheCap_data();
    void statusNamesASetOverTheCap();
    void statusTakesFramedImages_data();
    void statusTakesFramedImages();
    void list();
};

// Run in the temporary folder, which holds the project "App" and the images under "in".
void SelectionTest::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    // The codes follow one rule: 2 for a command line that is incomplete or has an unusable value,
    // 1 for a complete one whose listed images are refused.
    auto row = [](const char *name, QStringList args, int code, const QString &err) {
        QTest::newRow(name) << args << code << err;
    };
    // Locale and list are missing as well, but only the project is named: it is checked first, and
    // one error is reported at a time.
    row("set: nothing", {"set"}, 2, "Fehler: --project fehlt\n");
    row("set: no project", {"set", "--locale", "de-DE", "--ordered", "in/a.png"}, 2, "Fehler: --project fehlt\n");
    row("set: no locale", {"set", "--project", "App", "--ordered", "in/a.png"}, 2, "Fehler: --locale fehlt\n");
    row("set: no list", {"set", "--project", "App", "--locale", "de-DE"}, 2, "Fehler: --ordered fehlt\n");
    // An option at the end without its value is treated like an option that is not there.
    row("set: list option last", {"set", "--project", "App", "--locale", "de-DE", "--ordered"}, 2,
        "Fehler: --ordered fehlt\n");
    // Entries are trimmed and empty ones dropped. Nothing is left of this list, which gets a
    // message of its own, apart from that for a missing option.
    row("set: empty list", {"set", "--project", "App", "--locale", "de-DE", "--ordered", " , ,"}, 2,
        "Fehler: --ordered ist leer\n");
    // The space after the comma is not part of the name. The message repeats the path as it was
    // given, not as an absolute one.
    row("set: missing file", {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png, in/nope.png"},
        1, "Fehler: Datei nicht gefunden: in/nope.png\n");
    // The extension decides, not the content: setCopiesAndSelectsInOrder has a file with a .png
    // name that is no image, and it is accepted.
    row("set: not an image", {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png,in/notes.txt"},
        1, "Fehler: Keine Bilddatei: in/notes.txt\n");
    // Both files would be copied to the same name in the locale's folder, and the selection, which
    // holds bare names, could not tell them apart.
    row("set: same name twice", {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png,in/sub/a.png"},
        1, "Fehler: Doppelte Dateinamen in --ordered, die Namen müssen eindeutig sein.\n");
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.append(QString("in/eleven/%1.png").arg(i, 2, 10, QChar('0')));
    // in/a.png is 1206×2622 and the other eleven are 1179×2556. Both sizes belong to
    // APP_IPHONE_61, so the message counts 12.
    row("set: eleven of one slot",
        {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png," + eleven.join(',')}, 1,
        QString("Fehler: ") + iPhone61Label
            + " (APP_IPHONE_61): 12 Bilder, App Store Connect nimmt höchstens 10 pro Screenshot-Set "
              "(Display-Typ).\n");
    // The locale is used as a folder name below the library, so a value that leads elsewhere must
    // be refused before any path is built from it.
    row("set: locale that climbs out", {"set", "--project", "App", "--locale", "../de-DE", "--ordered", "in/a.png"},
        2, "Fehler: --locale '../de-DE' ist kein einzelner Ordnername (z. B. de-DE).\n");
    row("clear: no locale", {"clear", "--project", "App", "--delete-files"}, 2, "Fehler: --locale fehlt\n");
    row("clear: no project", {"clear", "--locale", "de-DE"}, 2, "Fehler: --project fehlt\n");
    // "de-DE/.." would be the library folder itself, and with --delete-files the command would
    // work on the wrong folder.
    row("clear: locale with a slash", {"clear", "--project", "App", "--locale", "de-DE/..", "--delete-files"}, 2,
        "Fehler: --locale 'de-DE/..' ist kein einzelner Ordnername (z. B. de-DE).\n");
    row("status: no project", {"status", "--locale", "de-DE"}, 2, "Fehler: --project fehlt\n");
    // ".." contains no slash, so a test for slashes alone would let it through.
    row("status: locale ..", {"status", "--project", "App", "--locale", ".."}, 2,
        "Fehler: --locale '..' ist kein einzelner Ordnername (z. B. de-DE).\n");
}

// Every check comes before the first copy: a failure leaves every folder as it was.
void SelectionTest::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString in = dir.path() + "/in/";
    QVERIFY(writeImage(in + "a.png", 1206, 2622));
    // The same file name in two source folders, for the row with duplicate names.
    QVERIFY(writeImage(in + "sub/a.png", 1206, 2622));
    QVERIFY(writeFileIn(in + "notes.txt", "text"));
    for (int i = 1; i <= 11; ++i)
        QVERIFY(writeImage(in + QString("eleven/%1.png").arg(i, 2, 10, QChar('0')), 1179, 2556));
    // The project starts with an image and a selection, so there is something that a refused
    // command could have changed.
    QVERIFY(writeImage(dir.path() + "/App/fastlane/screenshots/de-DE/old.png", 1206, 2622));
    writeSelection(dir.path() + "/App", "{\"de-DE\":[\"old.png\"]}");
    checkRefusal(dir.path(), args, code, err, dir.path());
}

void SelectionTest::setCopiesAndSelectsInOrder()
{
    QTemporaryDir dir;
    const QString in = dir.path() + "/in/";
    const QString project = dir.path() + "/App";
    const QString folder = project + "/fastlane/screenshots/de-DE/";
    QVERIFY(writeImage(in + "01_home.png", 1206, 2622));
    QVERIFY(writeImage(in + "02_list.PNG", 2556, 1179)); // landscape counts for the same slot
    QVERIFY(writeImage(in + "03_square.jpg", 1000, 1000));
    QVERIFY(writeImage(in + "04_ipad.jpeg", 2064, 2752));
    // Not an image, but accepted because of its name; it is counted under "sonstige" along with
    // the square one.
    QVERIFY(writeImage(in + "05_fake.png", 0, 0));
    // A time long past and in whole seconds: it cannot be mistaken for the time of copying, and
    // file systems that store no fractions keep it exactly.
    const QDateTime taken = QDateTime(QDate(2020, 5, 17), QTime(9, 30), Qt::UTC);
    {
        // setFileTime needs an open file. The block closes it again before the tool reads it.
        QFile source(in + "01_home.png");
        QVERIFY(source.open(QIODevice::ReadWrite));
        QVERIFY(source.setFileTime(taken, QFileDevice::FileModificationTime));
    }
    // The content differs from the new image of the same name, so the comparison below shows that
    // it was replaced.
    QVERIFY(writeFileIn(folder + "01_home.png", "older image"));
    QVERIFY(writeImage(folder + "old.png", 1206, 2622));
    // en-US must survive although its x.png does not exist: set changes the entry of its own
    // locale and does not tidy up the others.
    writeSelection(project, "{\"de-DE\":[\"old.png\"],\"en-US\":[\"x.png\"]}");

    // The empty entry, the extra spaces and the comma at the end must all vanish, leaving five
    // names in the order given and not sorted. The project is named by its fastlane folder.
    const CliResult result = runTessarin({"set", "--ordered", "in/02_list.PNG, ,in/01_home.png,  in/04_ipad.jpeg,"
                                                              "in/03_square.jpg,in/05_fake.png,",
                                          "--locale", "de-DE", "--project", "App/fastlane"},
                                         dir.path());
    QCOMPARE(QString::fromUtf8(result.err), QString());
    // The landscape image and 01_home.png make the two of the iPhone slot. With one iPad image and
    // two that fit no slot, the counts add up to five.
    QCOMPARE(QString::fromUtf8(result.out),
             QString("Gesetzt: de-DE → 5 Bilder (iPad 13\": 1, ") + iPhone61Label + ": 2, sonstige: 2).\n");
    QCOMPARE(result.code, 0);

    // Copied whole, the earlier image of the same name replaced, no temporary file left.
    QCOMPARE(entries(folder), (QStringList{"01_home.png", "02_list.PNG", "03_square.jpg", "04_ipad.jpeg",
                                           "05_fake.png", "old.png"}));
    for (const char *name : {"01_home.png", "02_list.PNG", "03_square.jpg", "04_ipad.jpeg", "05_fake.png"})
        QCOMPARE(fileBytes(folder + name), fileBytes(in + name));
    // The copy keeps the modification time of its source instead of getting the time of copying.
    QCOMPARE(QFileInfo(folder + "01_home.png").lastModified().toUTC(), taken);
    // The locale's list replaced, not merged; other locales kept.
    QCOMPARE(selectionOf(project),
             QJsonDocument::fromJson("{\"de-DE\":[\"02_list.PNG\",\"01_home.png\",\"04_ipad.jpeg\","
                                     "\"03_square.jpg\",\"05_fake.png\"],\"en-US\":[\"x.png\"]}")
                 .object());
}

void SelectionTest::setLimitIsPerSlot()
{
    QTemporaryDir dir;
    // The project has no fastlane folder yet, so set has to create both the library and the folder
    // of the selection.
    QVERIFY(QDir().mkpath(dir.path() + "/App"));
    QStringList ordered;
    // Ten images for each of two slots: exactly the limit in each, twice the limit in all. They
    // alternate in the list, so each slot must be counted across the whole of it.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(writeImage(dir.path() + QString("/in/small%1.png").arg(i), 1206, 2622));
        QVERIFY(writeImage(dir.path() + QString("/in/large%1.png").arg(i), 1290, 2796));
        ordered << QString("in/small%1.png").arg(i) << QString("in/large%1.png").arg(i);
    }
    const CliResult result =
        runTessarin({"set", "--project", "App", "--locale", "en-US", "--ordered", ordered.join(',')}, dir.path());
    QCOMPARE(QString::fromUtf8(result.out), QString("Gesetzt: en-US → 20 Bilder (") + iPhone61Label
                                                + ": 10, iPhone, großes Display (6,9\"): 10).\n");
    QCOMPARE(result.code, 0);
    // All twenty are in the selection; the limit of ten applies to a set, not to a locale's list.
    QCOMPARE(selectionOf(dir.path() + "/App").value("en-US").toArray().size(), 20);
}

// Images named by their place in the library, also through a link, are selected without
// being copied onto themselves.
void SelectionTest::setKeepsImagesAlreadyInPlace()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/App/fastlane/screenshots/ja";
    QVERIFY(writeImage(folder + "/a.png", 1206, 2622));
    QVERIFY(writeImage(folder + "/b.png", 1206, 2622));
    const QByteArray a = fileBytes(folder + "/a.png");
    // Through the link the image has another path but is the same file. Comparing paths as text
    // would miss that, and a copy that first empties its target would destroy its own source.
    QVERIFY(QFile::link(folder, dir.path() + "/shots"));

    // One image is named through the link, the other by its absolute path, and in reverse order,
    // so the selection must keep the order given.
    const CliResult result = runTessarin(
        {"set", "--project", "App", "--locale", "ja", "--ordered", "shots/b.png," + folder + "/a.png"}, dir.path());
    QCOMPARE(QString::fromUtf8(result.out), QString("Gesetzt: ja → 2 Bilder (") + iPhone61Label + ": 2).\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(fileBytes(folder + "/a.png"), a);
    QCOMPARE(entries(folder), (QStringList{"a.png", "b.png"}));
    // The selection holds bare file names, whatever path was used to name the images.
    QCOMPARE(selectionOf(dir.path() + "/App").value("ja").toVariant().toStringList(), (QStringList{"b.png", "a.png"}));
}

// An image that cannot be written leaves what is in its place whole; images copied before
// it stay, and the selection is not touched.
void SelectionTest::setFailedCopyKeepsEarlierImage()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/App/fastlane/screenshots/de-DE/";
    QVERIFY(writeImage(dir.path() + "/in/first.png", 1206, 2622));
    QVERIFY(writeImage(dir.path() + "/in/shot.png", 1206, 2622));
    // The file inside keeps the folder from being removed as an empty one, and it shows afterwards
    // that the folder was left alone.
    QVERIFY(writeFileIn(folder + "shot.png/earlier.txt", "in the way")); // a folder where the image goes
    writeSelection(dir.path() + "/App", "{\"de-DE\":[\"shot.png\"]}");

    // first.png comes first in the list, so it is already copied when the second image fails.
    const CliResult result = runTessarin(
        {"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/first.png,in/shot.png"}, dir.path());
    QCOMPARE(QString::fromUtf8(result.err), "Fehler: Kopieren fehlgeschlagen für shot.png: Das ist ein Ordner\n");
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, 1);
    QCOMPARE(fileBytes(folder + "shot.png/earlier.txt"), QByteArray("in the way"));
    // first.png stays and there is no third entry, so the failed copy left no temporary file
    // behind.
    QCOMPARE(entries(folder), (QStringList{"first.png", "shot.png"}));
    // The selection is saved only after all copies have succeeded, so it still has the old entry
    // and not first.png.
    QCOMPARE(selectionOf(dir.path() + "/App"), QJsonDocument::fromJson("{\"de-DE\":[\"shot.png\"]}").object());
}

void SelectionTest::failedSelectionSave_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("set") << QStringList{"set", "--project", "App", "--locale", "de-DE", "--ordered", "in/a.png"};
    QTest::newRow("clear") << QStringList{"clear", "--project", "App", "--locale", "de-DE"};
}

// A selection that could not be saved is a failure, never reported as done.
void SelectionTest::failedSelectionSave()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    // Only the "set" row needs this image. It is a valid one, so that the command gets as far as
    // saving.
    QVERIFY(writeImage(dir.path() + "/in/a.png", 1206, 2622));
    // A file where the selection's folder belongs.
    QVERIFY(writeFileIn(dir.path() + "/App/fastlane/tessarinstudio", "no folder"));

    const CliResult result = runTessarin(args, dir.path());
    // Only the beginning is fixed, since the reason follows it. On failure the whole error output
    // is printed.
    QVERIFY2(result.err.startsWith("Fehler: Upload-Auswahl konnte nicht gespeichert werden: "),
             result.err.constData());
    // The line that reports success must not appear before the save has succeeded.
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, 1);
}

void SelectionTest::clear_data()
{
    QTest::addColumn<bool>("deleteFiles");
    QTest::newRow("selection only") << false;
    QTest::newRow("with the images") << true;
}

void SelectionTest::clear()
{
    QFETCH(bool, deleteFiles);
    QTemporaryDir dir;
    const QString fastlane = dir.path() + "/fastlane/";
    QVERIFY(writeImage(fastlane + "screenshots/de-DE/a.png", 1206, 2622));
    // The capital extension counts as an image too, so --delete-files removes this file while
    // notes.txt stays.
    QVERIFY(writeImage(fastlane + "screenshots/de-DE/b.JPEG", 1206, 2622));
    QVERIFY(writeFileIn(fastlane + "screenshots/de-DE/notes.txt", "stays"));
    // The same locale in the other library: clear must leave it alone, even with --delete-files.
    QVERIFY(writeImage(fastlane + "screenshots_ios/de-DE/a.png", 1206, 2622));
    QVERIFY(writeImage(fastlane + "screenshots/en-US/a.png", 1206, 2622));
    writeSelection(dir.path(), "{\"de-DE\":[\"a.png\"],\"en-US\":[\"a.png\"]}");

    // The project is given by its fastlane folder with a slash at the end, while the checks below
    // read the selection from the project folder.
    QStringList args{"clear", "--locale", "de-DE", "--project", fastlane};
    if (deleteFiles)
        args.append("--delete-files");
    const CliResult result = runTessarin(args);
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), deleteFiles ? "Geleert: de-DE (inkl. Bilder).\n" : "Geleert: de-DE.\n");
    QCOMPARE(result.code, 0);

    // Only images are deleted. The folder itself stays with whatever else it contains.
    QCOMPARE(entries(fastlane + "screenshots/de-DE"),
             (deleteFiles ? QStringList{"notes.txt"} : QStringList{"a.png", "b.JPEG", "notes.txt"}));
    QVERIFY(QFileInfo::exists(fastlane + "screenshots_ios/de-DE/a.png"));
    QVERIFY(QFileInfo::exists(fastlane + "screenshots/en-US/a.png"));
    // The entry becomes an empty list and is not removed. The difference matters: with an empty
    // list nothing is selected, while a locale without an entry counts as having all its images
    // selected, as the status rows show.
    QCOMPARE(selectionOf(dir.path()), QJsonDocument::fromJson("{\"de-DE\":[],\"en-US\":[\"a.png\"]}").object());
}

void SelectionTest::status_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");

    // Numbered within each set, as the media browser numbers them; an iPhone of two sizes
    // names its sets.
    // The original that its store variant stands for is no screen of its own.
    const QString german = "de-DE: 4/4 ausgewählt\n"
                           "  iPhone APP_IPHONE_61 #1  01.png\n"
                           "  iPhone APP_IPHONE_61 #2  02.png\n"
                           "  iPad #1  03_ipad.png\n"
                           "  iPhone APP_IPHONE_67 #1  04_shot-store.png\n";
    // c.png is in the folder but not in the entry, hence 2 of 3. The watch image comes first
    // because the entry names it first, and each set starts its own numbering at 1.
    const QString english = "en-US: 2/3 ausgewählt\n"
                            "  Apple Watch #1  b.png\n"
                            "  iPhone #1  a.png\n";
    // fr-FR has one image but an empty entry, so 0 of 1. ja has an entry but no images, so its
    // z.png counts on neither side.
    QTest::newRow("every locale, the iOS folder holding images")
        << QStringList{} << german + english + "fr-FR: 0/1 ausgewählt\nja: 0/0 ausgewählt\n";
    QTest::newRow("one locale") << QStringList{"--locale", "en-US"} << english;
    // A locale that is asked for by name gets its line even if nothing is known about it.
    QTest::newRow("a locale without images or entry") << QStringList{"--locale", "ko"} << "ko: 0/0 ausgewählt\n";
    // Only it has images in the plain folder. The other three are listed because the selection
    // names them, with 0 of 0; de-DE has neither an entry nor a folder here and is left out.
    QTest::newRow("--platform macos reads the plain folder")
        << QStringList{"--platform", "macos"}
        << "en-US: 0/0 ausgewählt\nfr-FR: 0/0 ausgewählt\nit: 1/1 ausgewählt\n  Mac #1  mac.png\nja: 0/0 ausgewählt\n";
}

void SelectionTest::status()
{
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    QTemporaryDir dir;
    const QString ios = dir.path() + "/fastlane/screenshots_ios/";
    // de-DE has no entry: every image but the original that its store variant supersedes.
    QVERIFY(writeImage(ios + "de-DE/01.png", 1206, 2622));
    QVERIFY(writeImage(ios + "de-DE/02.png", 1206, 2622));
    // With the iPad image in the third place, the second iPhone set appears only after it, so the
    // expected text also fixes the order of the lines.
    QVERIFY(writeImage(ios + "de-DE/03_ipad.png", 2064, 2752));
    QVERIFY(writeImage(ios + "de-DE/04_shot.png", 1290, 2796));
    QVERIFY(writeImage(ios + "de-DE/04_shot-store.png", 1290, 2796));
    // en-US: the entry's order; a name without a file is dropped.
    QVERIFY(writeImage(ios + "en-US/a.png", 1206, 2622));
    QVERIFY(writeImage(ios + "en-US/b.png", 416, 496));
    QVERIFY(writeImage(ios + "en-US/c.png", 1206, 2622));
    QVERIFY(writeImage(ios + "fr-FR/x.png", 1206, 2622));
    QVERIFY(writeImage(dir.path() + "/fastlane/screenshots/it/mac.png", 2880, 1800));
    // The three entries cover different cases: a name without a file, an empty list, and a locale
    // without any images. de-DE and it have no entry on purpose.
    writeSelection(dir.path(), "{\"en-US\":[\"b.png\",\"gone.png\",\"a.png\"],\"fr-FR\":[],\"ja\":[\"z.png\"]}");

    const CliResult result = runTessarin(QStringList{"status", "--project", dir.path()} + options);
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(result.code, 0);

    // A project without a library and without a selection gets one sentence instead of a list of
    // locales.
    QTemporaryDir empty;
    QCOMPARE(runTessarin({"status", "--project", empty.path()}).out, QByteArray("Keine Screenshots in diesem Projekt.\n"));
}

void SelectionTest::statusNamesASetOverTheCap_data()
{
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<QString>("out");
    QString firstTen;
    // The first arg fills %1 with the plain number and the second fills %2 with two digits, so 3
    // gives "#3  n03.png".
    for (int i = 1; i <= 10; ++i)
        firstTen += QString("  iPhone #%1  n%2.png\n").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    // The sentence has no line break at its end, because each row adds its own ending about what
    // the upload will do.
    const QString over = QString("  ⚠️  iPhone, großes Display (6,9\") (APP_IPHONE_67): 11 Bilder, App Store Connect "
                                 "nimmt höchstens 10 pro Screenshot-Set (Display-Typ).");
    // The image that fits no slot is numbered on its own, as the media browser groups it.
    const QString odd = "  iPhone (1000 × 1000, kein Apple-Format) #1  odd.png\n";
    // Eleven of twelve: ten of the full set and odd.png, which belongs to no set and so does not
    // use up a place. Only n11.png is left out.
    QTest::newRow("no saved selection: the first ten go")
        << QByteArray() << "de-DE: 11/12 ausgewählt\n" + firstTen + odd + over + " Ohne gespeicherte Auswahl gehen die ersten 10.\n";
    // Each name in the loop brings its own comma; odd.png closes the list without one, which keeps
    // the JSON valid.
    QByteArray all = "{\"de-DE\":[";
    for (int i = 1; i <= 11; ++i)
        all += QString("\"n%1.png\",").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    all += "\"odd.png\"]}";
    // A saved selection is shown in full, so n11.png appears as number 11, and nothing is cut off
    // in silence.
    QTest::newRow("saved selection of eleven: the upload refuses it")
        << all << "de-DE: 12/12 ausgewählt\n" + firstTen + "  iPhone #11  n11.png\n" + odd + over
               + " Der Upload lehnt diese Auswahl ab.\n";
}

void SelectionTest::statusNamesASetOverTheCap()
{
    QFETCH(QByteArray, selection);
    QFETCH(QString, out);
    QTemporaryDir dir;
    // The two digits make the order by name the order by number, so the first ten are n01.png to
    // n10.png.
    for (int i = 1; i <= 11; ++i)
        QVERIFY(writeImage(dir.path() + QString("/fastlane/screenshots/de-DE/n%1.png").arg(i, 2, 10, QLatin1Char('0')),
                           1290, 2796));
    QVERIFY(writeImage(dir.path() + "/fastlane/screenshots/de-DE/odd.png", 1000, 1000));
    if (!selection.isEmpty())
        writeSelection(dir.path(), selection);

    const CliResult result = runTessarin({"status", "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(QString::fromUtf8(result.out), out);
    // Unlike "screenshots validate", which ends with 1 for a set that is too large, status only
    // reports and ends with 0.
    QCOMPARE(result.code, 0);
}

void SelectionTest::statusTakesFramedImages_data()
{
    QTest::addColumn<QString>("fixture"); // a real library below tests/fixtures/projects; empty: `images`
    QTest::addColumn<QStringList>("images"); // "name:width:height" in de-DE, written in this order
    QTest::addColumn<QString>("counts");     // the first line
    QTest::addColumn<QStringList>("taken");  // names that must be listed
    QTest::addColumn<QStringList>("left");   // names that must not

    // Twelve framed captures over two iPhone sets and three iPad captures without a twin:
    // fifteen screens, not twenty-seven.
    QStringList images;
    QStringList framed;
    QStringList raw;
    for (int i = 1; i <= 12; ++i) {
        // Six screens for each of the two iPhone sizes, so both sets stay below the limit of ten
        // and no warning mixes with the listed names.
        const QString size = i <= 6 ? ":1290:2796" : ":1206:2622";
        raw.append(QString("shot%1.png").arg(i, 2, 10, QLatin1Char('0')));
        framed.append(QString("shot%1_framed.png").arg(i, 2, 10, QLatin1Char('0')));
        images << raw.last() + size << framed.last() + size;
    }
    images << "ipad1.png:2064:2752" << "ipad2.png:2064:2752" << "ipad3.png:2064:2752";
    // The counts cover all fifteen screens. Of the iPad captures one is checked by name, to show
    // that a capture without a framed twin is taken.
    QTest::newRow("framed beside raw, iPad captures without a twin")
        << QString() << images << "de-DE: 15/15 ausgewählt" << framed + QStringList{"ipad1.png"} << raw;
    // 1450×2940 is no store size, so the framed image cannot stand for its capture, and both are
    // counted and listed.
    QTest::newRow("framed without a store size: the capture stays")
        << QString() << QStringList{"a.png:1290:2796", "a_framed.png:1450:2940"} << "de-DE: 2/2 ausgewählt"
        << QStringList{"a.png", "a_framed.png"} << QStringList{};
    // Framed with a background at the size of the capture: only the 5.5" size is a store
    // size, so the other framed images leave their captures in place.
    const QStringList screens{"01Dining", "02Building", "03GSR", "03Laundry", "05Fitness", "06More"};
    // The two lists are built in step: for "01Dining" they get the framed name and the name of the
    // capture it replaces.
    QStringList plusFramed, plusRaw;
    for (const QString &screen : screens) {
        plusFramed.append("iPhone 8 Plus-" + screen + "_framed.png");
        plusRaw.append("iPhone 8 Plus-" + screen + ".png");
    }
    // Both iPhone X names are expected, the capture and the framed one, while the captures with
    // the 5.5" size must be missing.
    QTest::newRow("penn-mobile-ios, framed by frameit")
        << "penn-mobile-ios" << QStringList{} << "en-US: 42/42 ausgewählt"
        << plusFramed + QStringList{"iPhone X-03GSR.png", "iPhone X-03GSR_framed.png"} << plusRaw;
}

void SelectionTest::statusTakesFramedImages()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, images);
    QFETCH(QString, counts);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    const QString fastlane = dir.path() + "/fastlane";
    // The library is copied because the loop below changes file times, which must not touch the
    // fixture itself.
    if (!fixture.isEmpty())
        QVERIFY(copyTree(testFixtures() + "/projects/" + fixture + "/fastlane", fastlane));
    for (const QString &image : images) {
        // "a.png:1290:2796" gives the name, 1290 and 2796. A file name with a colon would shift
        // the parts.
        const QStringList parts = image.split(':');
        QVERIFY(writeImage(fastlane + "/screenshots/de-DE/" + parts[0], parts[1].toInt(), parts[2].toInt()));
    }
    // frameit made the framed images from the captures: the captures are older.
    QDirIterator files(fastlane + "/screenshots", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // fileName() of a QFile is the whole path, which is enough to test the ending. Files
        // ending in "_framed.png" keep their time.
        if (!file.fileName().endsWith("_framed.png")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // An hour is far more than the resolution of file times, so the captures are clearly
            // older than framed images written just now.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    }

    const CliResult result = runTessarin({"status", "--project", dir.path()});
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(result.code, 0);
    const QStringList lines = QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
    // value(0) gives an empty string if nothing was printed, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(lines.value(0), counts);
    QStringList listed;
    // Two spaces stand before the file name, so the last field of "  iPhone #1  a.png" is "a.png".
    // Single spaces inside a name, as in "iPhone 8 Plus-01Dining.png", do not split it.
    for (const QString &line : lines.mid(1))
        listed.append(line.section(QStringLiteral("  "), -1));
    for (const QString &name : taken)
        QVERIFY2(listed.contains(name), qPrintable(name));
    // contains compares whole entries, so "a_framed.png" in the list does not count as "a.png".
    for (const QString &name : left)
        QVERIFY2(!listed.contains(name), qPrintable(name));
}

void SelectionTest::list()
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Workspace";
    // The root is a project itself and must be listed beside its subfolders. Hidden folders are
    // left out, and so is Nested/Deeper, because only the folders directly below the root are
    // looked at.
    for (const char *project : {"Workspace", "Workspace/Beta", "Workspace/alpha", "Workspace/Zulu",
                                "Workspace/.hidden", "Workspace/Nested/Deeper", "External"})
        QVERIFY(QDir().mkpath(dir.path() + "/" + project + "/fastlane"));
    QVERIFY(QDir().mkpath(root + "/NoFastlane"));
    // A file named fastlane does not make its folder a project.
    QVERIFY(writeFileIn(root + "/FileFastlane/fastlane", "a file"));
    QVERIFY(writeFileIn(root + "/plain.txt", "text"));
    // A link to a project outside the root is listed under the link's own name and path, not under
    // those of its target.
    QVERIFY(QFile::link(dir.path() + "/External", root + "/ext"));

    // Capitals sort before small letters, so Zulu comes before alpha, and the root takes its place
    // by name instead of leading the list.
    const QString listed = "Beta\t" + root + "/Beta\n"
                           "Workspace\t" + root + "\n"
                           "Zulu\t" + root + "/Zulu\n"
                           "alpha\t" + root + "/alpha\n"
                           "ext\t" + root + "/ext\n";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    // The tool replaces the tilde by HOME itself, and the paths it prints are the full ones.
    const CliResult tilde = runTessarin({"list", "--root", "~/Workspace"}, {}, environment);
    QCOMPARE(QString::fromUtf8(tilde.out), listed);
    QCOMPARE(tilde.code, 0);
    // Without --root the working folder is the root, and the result is the same.
    QCOMPARE(QString::fromUtf8(runTessarin({"list"}, root).out), listed);

    // A folder without projects and one that does not exist are treated alike: a sentence with the
    // path, and exit code 0.
    for (const QString &other : QStringList{root + "/NoFastlane", dir.path() + "/missing"}) {
        const CliResult none = runTessarin({"list", "--root", other});
        QCOMPARE(QString::fromUtf8(none.out), "Keine Projekte mit fastlane/ unter " + other + ".\n");
        QCOMPARE(none.code, 0);
    }
}

QTEST_GUILESS_MAIN(SelectionTest)
#include "tst_selection.moc"
