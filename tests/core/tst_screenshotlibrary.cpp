/*
 * Exercises listing, scanning, counting, importing, adopting, filing and removing store
 * screenshots against real files, with no mocks. Each test builds a small folder tree under a
 * fresh temporary directory, calls ScreenshotLibrary with the fastlane root, a subfolder and often
 * a locale, and then compares both the returned result and the files on disk. The disk comparison
 * mostly works by snapshot: a tree is read into a map before or after the call, so a leftover
 * temporary file or a lost image shows up as a difference. Modification dates are set explicitly,
 * because they decide which of two related images stands for the other. Links, FIFOs and oversized
 * files stand in for the awkward input that must be refused or passed over without touching the
 * destination.
 */
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"
#include "tests/cli/ImageBytes.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace tsn;

namespace {

// Fixed UTC dates make the comparisons independent of the clock and time zone. The three moments
// are 10:00:00.000, 10:01:00.000 and 09:59:59.999, so the last one also tests that dates are
// compared to the millisecond.
const QDateTime older = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
const QDateTime newer = older.addSecs(60);
const QDateTime justBefore = older.addMSecs(-1);

// Writes a small file (its content names it) with an optional modification date.
void put(const QString &path, const QByteArray &content = {},
         std::optional<QDateTime> modified = std::nullopt)
{
    // A QVERIFY that fails in here records the failure but returns from this helper alone; the
    // calling test runs on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Empty content is replaced by the file name, so a later snapshot shows which source file
    // ended up where. It also means that such an "image" has no readable header.
    file.write(content.isEmpty() ? QFileInfo(path).fileName().toUtf8() : content);
    // The buffered bytes must reach the file before the date is set: a write that happened on
    // closing would move the modification date to now.
    file.flush();
    if (modified)
        QVERIFY(file.setFileTime(*modified, QFileDevice::FileModificationTime));
}

// A regular file named like an image that cannot be copied as one: larger than any image
// is read (sparse, so it takes no room).
bool tooLargeImage(const QString &path)
{
    QFile file(path);
    // The order matters: opening creates the file but not its folders, so these have to exist
    // first. One byte above the limit is the smallest size that is refused.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.resize(maxFileBytes(FileKind::Image) + 1);
}

QStringList names(const QStringList &paths)
{
    // The order of the paths is kept, so a caller can check the upload order by names alone.
    QStringList result;
    for (const QString &path : paths)
        result.append(QFileInfo(path).fileName());
    return result;
}

// Every entry below a folder (relative paths, hidden ones too), with its content.
QMap<QString, QByteArray> tree(const QString &root)
{
    // A QMap sorts by key, so two snapshots compare equal whatever order the file system lists its
    // entries in.
    QMap<QString, QByteArray> result;
    // Hidden entries are included so that a temporary file with a leading dot cannot go unnoticed.
    // Linked folders are not descended into, as FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A file that cannot be read becomes "?", which keeps it in the snapshot instead of
        // dropping it. Folders get a marker of their own, so an empty folder created or removed by
        // a call also counts as a change.
        result.insert(relative, it.fileInfo().isFile() ? readFile(path).value_or("?") : "<dir>");
    }
    return result;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is no test; it supplies the rows for the test of the same name.
class ScreenshotLibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // test sees the files of another.
    void init();
    void listsImagesInUploadOrder();
    void scanReadsTheListedImages();
    void countsLocalesWithImages();
    void storeVariantName();
    void supersededOriginals_data();
    void supersededOriginals();
    void importsLooseImagesAndLocaleFolders();
    void importReplacesSameNamedImagesOnly();
    void importOfTheStoreFolderItselfChangesNothing();
    void failedImportLeavesDestinationAsItWas();
    void adoptionReplacesLocalesWithImages();
    void adoptionKeepsModificationDates();
    void adoptionRefusesTheSameFolder_data();
    void adoptionRefusesTheSameFolder();
    void failedAdoptionLeavesDestinationAsItWas();
    void transfersStayInsideTheFastlaneFolder();
    void fileImageReplacesOneImageWhole();
    void removeImagesRemovesWhatCountsCounts();
    void removeImagesStaysInsideTheFastlaneFolder();

private:
    // Owns the directory on disk: replacing or destroying the object deletes everything below it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A subfolder of the temporary directory and not the directory itself, so that tests can place
    // drop folders and link targets beside it, outside the fastlane folder but still cleaned up
    // with it.
    QString m_fastlane;
    QString path(const QString &relative) const { return m_fastlane + QLatin1Char('/') + relative; }
};

void ScreenshotLibraryTest::init()
{
    // Assigning a new object removes the directory of the previous test.
    m_dir = std::make_unique<QTemporaryDir>();
    m_fastlane = m_dir->filePath(QStringLiteral("fastlane"));
    QVERIFY(QDir().mkpath(m_fastlane));
}

void ScreenshotLibraryTest::listsImagesInUploadOrder()
{
    for (const char *name : {"10.png", "2.png", "1.JPG", "b.JpEg", "notes.txt", "a.heic", "png",
                             ".hidden.png", "shot-store.png"})
        put(path(QStringLiteral("screenshots/de-DE/") + QLatin1String(name)));
    put(path(QStringLiteral("screenshots/de-DE/deeper/9.png"))); // below a locale: not read

    const QStringList listed = ScreenshotLibrary::imageURLs(m_fastlane, QStringLiteral("de-DE"),
                                                            QStringLiteral("screenshots"));
    // The hidden image has to be listed, but its place in the order is left open: it is taken out
    // first, and removeOne is false if it was missing.
    QStringList listedNames = names(listed);
    QVERIFY(listedNames.removeOne(QStringLiteral(".hidden.png")));
    // Numbers are compared by value, so 2 comes before 10, and the case of the extension does not
    // matter. The text file, the HEIC file and the file named just "png", which has no extension,
    // are left out.
    QCOMPARE(listedNames, QStringList({"1.JPG", "2.png", "10.png", "b.JpEg", "shot-store.png"}));
    QVERIFY(listed.contains(path(QStringLiteral("screenshots/de-DE/1.JPG"))));

    // A locale without a folder is an ordinary case that gives an empty list.
    QVERIFY(ScreenshotLibrary::imageURLs(m_fastlane, QStringLiteral("fr-FR"),
                                         QStringLiteral("screenshots"))
                .isEmpty());
    // A subfolder with a slash, as the staging folder is passed.
    put(path(QStringLiteral("tessarinstudio/screenshots/en-US/a.png")));
    QCOMPARE(names(ScreenshotLibrary::imageURLs(m_fastlane, QStringLiteral("en-US"),
                                                QStringLiteral("tessarinstudio/screenshots"))),
             QStringList{"a.png"});
}

// The scan finds what the listing finds, reads the headers of files and linked files; only
// regular files are images: a FIFO, a device or a folder named like an image is none, so
// nothing opens it and waits for ever.
void ScreenshotLibraryTest::scanReadsTheListedImages()
{
    const QString folder = path(QStringLiteral("screenshots/de-DE/"));
    // Both images have real headers of different sizes and formats, so a header assigned to the
    // wrong name would be noticed. The third has only its own name as content: it is still an
    // image by name, but its header cannot be read.
    put(folder + "a.png", test::pngBytes(1290, 2796));
    put(folder + "b.JPG", test::jpegBytes(2064, 2752));
    put(folder + ".hidden.png");
    put(folder + "notes.txt");
    QVERIFY(QDir().mkpath(folder + "folder.png"));
    // The target lies outside the fastlane folder on purpose: reading follows such a link, while
    // the transfers further down refuse to write through one.
    put(m_dir->filePath(QStringLiteral("elsewhere/c.png")), test::pngBytes(2880, 1800, false, 2));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere/c.png")), folder + "link.png"));
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. If
    // either were opened, this test could hang instead of failing.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "pipe.png").constData(), 0644), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + "zero.png"));

    // The optional keeps two cases apart: a listed image without a readable header has an entry
    // holding nullopt, an entry that is no image is absent from the map.
    QMap<QString, std::optional<QSize>> scanned;
    for (const ScreenshotLibrary::ScannedImage &image :
         ScreenshotLibrary::scanImages(m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots")))
        scanned.insert(image.name, image.header ? std::optional<QSize>(image.header->size) : std::nullopt);
    const QMap<QString, std::optional<QSize>> expected{
        {"a.png", QSize(1290, 2796)}, {"b.JPG", QSize(2064, 2752)}, {".hidden.png", std::nullopt},
        {"link.png", QSize(2880, 1800)}};
    QCOMPARE(scanned, expected);
    QStringList listed = names(ScreenshotLibrary::imageURLs(m_fastlane, "de-DE", "screenshots"));
    // The listing comes in upload order and the map keys in plain string order, so the list has to
    // be sorted before the two can be compared.
    listed.sort();
    QCOMPARE(listed, scanned.keys());
    QVERIFY(ScreenshotLibrary::scanImages(m_fastlane, QStringLiteral("fr-FR"), QStringLiteral("screenshots"))
                .isEmpty());
}

void ScreenshotLibraryTest::countsLocalesWithImages()
{
    // fastlane's own folders are no languages; a FIFO named like an image is no image.
    for (const char *name : {"de-DE/1.png", "de-DE/2.jpg", "de-DE/3.jpeg", "en-US/readme.txt",
                             ".git/x.png", "loose.png", "android/1.png", "default/1.png", "Default/2.png"})
        put(path(QStringLiteral("screenshots/") + QLatin1String(name)));
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("screenshots/de-DE/4.png"))).constData(), 0644), 0);
    // A locale folder that is itself a link is counted through the link.
    put(m_dir->filePath(QStringLiteral("elsewhere/a.png")));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")),
                        path(QStringLiteral("screenshots/fr-FR"))));

    // de-DE has 3 from 1.png, 2.jpg and 3.jpeg; the FIFO 4.png adds nothing. en-US holds only a
    // text file and so has no entry at all, not one of 0. The loose image and the images in .git,
    // android and both spellings of default do not appear either.
    const QMap<QString, int> expected{{QStringLiteral("de-DE"), 3}, {QStringLiteral("fr-FR"), 1}};
    QCOMPARE(ScreenshotLibrary::counts(m_fastlane, QStringLiteral("screenshots")), expected);
    QVERIFY(ScreenshotLibrary::counts(m_fastlane, QStringLiteral("screenshots_ios")).isEmpty());
}

void ScreenshotLibraryTest::storeVariantName()
{
    // The suffix goes before the extension. A name that does not end in lower-case ".png" has no
    // variant, which is reported as an empty string.
    QCOMPARE(ScreenshotLibrary::storeVariantName(QStringLiteral("01_shot.png")),
             QStringLiteral("01_shot-store.png"));
    QVERIFY(ScreenshotLibrary::storeVariantName(QStringLiteral("shot.jpg")).isEmpty());
    QVERIFY(ScreenshotLibrary::storeVariantName(QStringLiteral("shot.PNG")).isEmpty());
}

void ScreenshotLibraryTest::supersededOriginals_data()
{
    // The full syntax of an entry is a name, then optionally "@" with "newer" or "justbefore",
    // then optionally "!". Without "@" the file gets the older date and a store size.
    QTest::addColumn<QStringList>("files"); // "name" or "name@newer"
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("variant newer") << QStringList{"shot.png", "shot-store.png@newer"}
                                   << QStringList{"shot.png"};
    // Equal dates count for the variant: the original is superseded unless it is strictly newer.
    QTest::newRow("same date") << QStringList{"shot.png", "shot-store.png"}
                               << QStringList{"shot.png"};
    QTest::newRow("original newer") << QStringList{"shot.png@newer", "shot-store.png"}
                                    << QStringList{};
    // Only a PNG has a store variant name, so the JPEG stays although a newer "-store" image with
    // the same stem lies beside it.
    QTest::newRow("jpeg original") << QStringList{"shot.jpg", "shot-store.png@newer"}
                                   << QStringList{};
    QTest::newRow("variant alone") << QStringList{"shot-store.png"} << QStringList{};
    // The names are matched exactly. Neither another case in the extension nor one in the suffix
    // makes a variant, even on a file system that ignores case.
    QTest::newRow("upper-case variant") << QStringList{"shot.png", "shot-store.PNG@newer"}
                                        << QStringList{};
    QTest::newRow("capital Store") << QStringList{"shot.png", "shot-Store.png@newer"}
                                   << QStringList{};
    // The counterpart to the equal dates above: 09:59:59.999 against 10:00:00.000 is enough to
    // make the variant outdated.
    QTest::newRow("variant a millisecond older") << QStringList{"shot.png", "shot-store.png@justbefore"}
                                                 << QStringList{};
    // Pairs are judged independently: a-store.png has the date of a.png and supersedes it, while
    // b.png is 60 seconds newer than b-store.png and stays.
    QTest::newRow("two pairs") << QStringList{"a.png", "a-store.png", "b.png@newer", "b-store.png"}
                               << QStringList{"a.png"};

    // fastlane's frameit writes "<name>_framed.png" beside each capture; "!" marks an image
    // whose size is no store size (a frame around the whole screen).
    QTest::newRow("framed beside its capture") << QStringList{"shot.png", "shot_framed.png@newer"}
                                               << QStringList{"shot.png"};
    QTest::newRow("framed, same date") << QStringList{"shot.png", "shot_framed.png"} << QStringList{"shot.png"};
    QTest::newRow("capture newer than its framed image") << QStringList{"shot.png@newer", "shot_framed.png"}
                                                         << QStringList{};
    // The framed image is newer, yet its size could not be uploaded, so hiding the capture behind
    // it would leave no usable image.
    QTest::newRow("framed without a store size") << QStringList{"shot.png", "shot_framed.png@newer!"}
                                                 << QStringList{};
    QTest::newRow("framed alone") << QStringList{"shot_framed.png"} << QStringList{};
    // Only a.png has a framed twin; b.png and ipad.png have none and must stay.
    QTest::newRow("captures with and without a framed twin")
        << QStringList{"a.png", "a_framed.png@newer", "b.png", "ipad.png"} << QStringList{"a.png"};
    // With three candidates for one capture, a single one remains. Here the framed image is 60
    // seconds newer than the store variant, so the variant is superseded along with the capture.
    QTest::newRow("store variant and framed image: the newer stands for the others")
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png@newer"}
        << QStringList{"shot.png", "shot-store.png"};
    // On a tie of dates the store variant wins over the framed image, so the outcome is definite.
    QTest::newRow("store variant and framed image of one date: the store variant")
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png"} << QStringList{"shot.png", "shot_framed.png"};
    // A framed image can also belong to a store variant. It shares its date with shot_framed.png
    // but is the one that remains, so four files come down to one.
    QTest::newRow("frameit after the store render: the framed store image")
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png@newer", "shot-store_framed.png@newer"}
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png"};
    // The date alone would favour the framed image, but without a store size it cannot stand for
    // the others and is itself superseded by the older variant.
    QTest::newRow("store variant beside a framed image without a store size")
        << QStringList{"shot.png", "shot-store.png", "shot_framed.png@newer!"}
        << QStringList{"shot.png", "shot_framed.png"};
    QTest::newRow("upper-case framed") << QStringList{"shot.png", "shot_framed.PNG@newer"} << QStringList{};
}

void ScreenshotLibraryTest::supersededOriginals()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QStringList paths;
    for (const QString &file : files) {
        // Example: "shot_framed.png@newer!" gives the name "shot_framed.png" and the date part
        // "newer!". The mark sets storeSize to false and is then removed, which leaves "newer".
        // Without an "@" the date part is empty and falls through to the older date.
        const QString name = file.section(QLatin1Char('@'), 0, 0);
        QString date = file.section(QLatin1Char('@'), 1);
        const bool storeSize = !date.endsWith(QLatin1Char('!'));
        date.remove(QLatin1Char('!'));
        paths.append(path(QStringLiteral("screenshots/de-DE/") + name));
        // The files need real PNG headers, because the decision about framed images depends on the
        // pixel size: 1290 x 2796 is taken as a store size, 1450 x 2940 is not.
        put(paths.last(), storeSize ? test::pngBytes(1290, 2796) : test::pngBytes(1450, 2940),
            date == "newer" ? newer : date == "justbefore" ? justBefore : older);
    }
    const QSet<QString> wanted(expected.cbegin(), expected.cend());
    QCOMPARE(ScreenshotLibrary::supersededOriginals(paths), wanted);
    // The scan of the folder decides the same, and a scan for a view that hides them
    // leaves exactly the superseded originals unread.
    for (const auto headers : {ScreenshotLibrary::Headers::All, ScreenshotLibrary::Headers::ExceptSuperseded}) {
        // The set starts with an entry that no scan can produce. It must be gone afterwards, which
        // shows that the scan replaces the contents of the set and does not add to them.
        QSet<QString> scanned{QStringLiteral("stale")};
        QSet<QString> unread;
        for (const ScreenshotLibrary::ScannedImage &image : ScreenshotLibrary::scanImages(
                 m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"), &scanned, headers)) {
            if (!image.header)
                unread.insert(image.name);
        }
        QCOMPARE(scanned, wanted);
        // With All, the superseded originals are reported but their headers are read as well. With
        // ExceptSuperseded they are still returned as images, just without a header, and no other
        // image may lack one.
        QCOMPARE(unread, headers == ScreenshotLibrary::Headers::All ? QSet<QString>{} : wanted);
    }
}

// Regression: a folder that is no language became one the upload then passed over, and a
// loose image beside language folders went silently into the shown language.
void ScreenshotLibraryTest::importsLooseImagesAndLocaleFolders()
{
    const QString dropped = m_dir->filePath(QStringLiteral("drop"));
    for (const char *name : {"a.png", "notes.txt", "de-DE/1.png", "de-DE/2.jpg", "fr-FR/1.png",
                             ".hidden/x.png", "android/1.png", "Marketing/1.png"})
        put(dropped + QLatin1Char('/') + QLatin1String(name));
    // An empty folder, to show that it is reported as skipped and leaves no folder in the
    // destination.
    QVERIFY(QDir().mkpath(dropped + QStringLiteral("/it-IT")));

    // The fallback language is given but must not be used: as soon as the drop contains language
    // folders, a loose image has no clear language and is skipped.
    const auto result = ScreenshotLibrary::importImages(m_fastlane, dropped, QStringLiteral("en-US"),
                                                        QStringLiteral("screenshots"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.locales, QStringList({"de-DE", "fr-FR"}));
    QCOMPARE(result.count, 3);
    // Folders come before the loose image. Neither the hidden folder nor notes.txt is mentioned,
    // so the list contains only what a user might have expected to be imported.
    QCOMPARE(result.skipped, (QStringList{"Ordner „Marketing“ (kein App-Store-Sprachcode)",
                                          "Ordner „android“ (kein App-Store-Sprachcode)",
                                          "Ordner „it-IT“ (kein App-Store-Sprachcode)",
                                          "„a.png“ (liegt neben den Sprachordnern)"}));
    QVERIFY(result.replaced.isEmpty());
    const QMap<QString, QByteArray> expected{{"de-DE", "<dir>"},
                                             {"de-DE/1.png", "1.png"},
                                             {"de-DE/2.jpg", "2.jpg"},
                                             {"fr-FR", "<dir>"},
                                             {"fr-FR/1.png", "1.png"}};
    // The snapshot also shows that no en-US folder was created for the fallback and none for a
    // skipped folder.
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), expected);
    QVERIFY(QFileInfo::exists(dropped + QStringLiteral("/de-DE/1.png"))); // copied, not moved
    QCOMPARE(ScreenshotLibrary::importNotice(result),
             "Importiert: 3 Bilder (de-DE, fr-FR); übersprungen: Ordner „Marketing“ (kein App-Store-Sprachcode), "
             "Ordner „android“ (kein App-Store-Sprachcode), Ordner „it-IT“ (kein App-Store-Sprachcode), „a.png“ "
             "(liegt neben den Sprachordnern).");

    // A plain folder of images goes into the fallback language; without one it stays out.
    const QString plain = m_dir->filePath(QStringLiteral("plain"));
    put(plain + QStringLiteral("/a.png"));
    // Without language folders in the drop, the loose image is unambiguous and goes to the
    // fallback.
    const auto intoFallback = ScreenshotLibrary::importImages(m_fastlane, plain, QStringLiteral("en-US"),
                                                              QStringLiteral("screenshots"));
    QCOMPARE(intoFallback.locales, QStringList{"en-US"});
    QCOMPARE(ScreenshotLibrary::importNotice(intoFallback), "Importiert: 1 Bild (en-US).");
    const auto withoutFallback = ScreenshotLibrary::importImages(m_fastlane, plain, QString(),
                                                                 QStringLiteral("screenshots_ios"));
    QVERIFY(withoutFallback.locales.isEmpty());
    // An empty fallback is not an error: the image is reported as skipped, with a reason other
    // than the one for an image beside language folders.
    QCOMPARE(withoutFallback.skipped, QStringList{"„a.png“ (keine Sprache gewählt)"});
}

void ScreenshotLibraryTest::importReplacesSameNamedImagesOnly()
{
    // Different contents and dates on both sides show which file survived, and whether its date
    // came along.
    put(path(QStringLiteral("screenshots/de-DE/a.png")), "old a", older);
    put(path(QStringLiteral("screenshots/de-DE/b.png")), "old b");
    const QString dropped = m_dir->filePath(QStringLiteral("drop"));
    put(dropped + QStringLiteral("/a.png"), "new a", newer);

    const auto result = ScreenshotLibrary::importImages(m_fastlane, dropped, QStringLiteral("de-DE"),
                                                        QStringLiteral("screenshots"));
    QVERIFY(result.ok());
    QCOMPARE(result.locales, QStringList{"de-DE"});
    // Import merges: a.png is overwritten, while b.png, which the drop does not contain, stays.
    // Adoption, tested below, would remove it.
    const QMap<QString, QByteArray> expected{
        {"de-DE", "<dir>"}, {"de-DE/a.png", "new a"}, {"de-DE/b.png", "old b"}};
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), expected);
    // The copy carries the date of its source. With the time of copying instead, the comparison
    // between an original and its variant would lose its meaning.
    QCOMPARE(QFileInfo(path(QStringLiteral("screenshots/de-DE/a.png"))).lastModified(), newer);
    QCOMPARE(result.replaced, QStringList{"de-DE/a.png"});
    QCOMPARE(ScreenshotLibrary::importNotice(result), "Importiert: 1 Bild (de-DE); ersetzt: de-DE/a.png.");
}

void ScreenshotLibraryTest::importOfTheStoreFolderItselfChangesNothing()
{
    put(path(QStringLiteral("screenshots/de-DE/1.png")), "one");
    put(path(QStringLiteral("screenshots/de-DE/2.png")), "two");
    put(path(QStringLiteral("screenshots/fr-FR/1.png")), "un");
    QVERIFY(QDir().mkpath(path(QStringLiteral("screenshots/it-IT"))));
    // Source and destination are the same files here, so opening a destination for writing before
    // its source is read would empty it. The snapshot would show that.
    const auto before = tree(path(QStringLiteral("screenshots")));

    auto result = ScreenshotLibrary::importImages(m_fastlane, path(QStringLiteral("screenshots")),
                                                  QStringLiteral("en-US"),
                                                  QStringLiteral("screenshots"));
    QVERIFY(result.ok());
    // The locales are reported as if they had been imported; the empty it-IT folder is not.
    QCOMPARE(result.locales, QStringList({"de-DE", "fr-FR"}));
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), before);

    // Through a link to the locale folder the images are still found in place.
    QVERIFY(QFile::link(path(QStringLiteral("screenshots/de-DE")),
                        m_dir->filePath(QStringLiteral("linked-de"))));
    // The source path differs as text from the destination but leads to the same files, so
    // comparing path strings would not be enough to recognise them.
    result = ScreenshotLibrary::importImages(m_fastlane, m_dir->filePath(QStringLiteral("linked-de")),
                                             QStringLiteral("de-DE"), QStringLiteral("screenshots"));
    QVERIFY(result.ok());
    QCOMPARE(result.locales, QStringList{"de-DE"});
    QCOMPARE(result.count, 2);
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), before);
}

void ScreenshotLibraryTest::failedImportLeavesDestinationAsItWas()
{
    put(path(QStringLiteral("screenshots/de-DE/a.png")), "old a");
    // The snapshot covers the whole fastlane folder, so a temporary file placed beside the
    // screenshots would be found too.
    const auto before = tree(m_fastlane);
    const QString dropped = m_dir->filePath(QStringLiteral("drop"));
    put(dropped + QStringLiteral("/de-DE/a.png"), "new a");
    put(dropped + QStringLiteral("/fr-FR/1.png"), "un");
    // Two good images, one of which would replace an existing file, accompany the bad one. An
    // import that wrote each image as it went could leave a half-finished result.
    QVERIFY(tooLargeImage(dropped + QStringLiteral("/fr-FR/2.png")));

    const auto result = ScreenshotLibrary::importImages(m_fastlane, dropped, QString(),
                                                        QStringLiteral("screenshots"));
    QVERIFY(!result.ok());
    // The message has to name the failing file with its locale, as the same name can occur in
    // several folders.
    QVERIFY2(result.error.contains(QLatin1String("fr-FR/2.png")), qPrintable(result.error));
    QVERIFY(result.locales.isEmpty());
    QCOMPARE(tree(m_fastlane), before); // no new image, no temporary file, no fr-FR folder
}

void ScreenshotLibraryTest::adoptionReplacesLocalesWithImages()
{
    const QString staging = QStringLiteral("tessarinstudio/screenshots");
    put(path(staging + QStringLiteral("/de-DE/01_start.png")), "new start");
    put(path(staging + QStringLiteral("/de-DE/02_list.png")), "new list");
    // A staged locale without images must not empty its counterpart in the destination.
    QVERIFY(QDir().mkpath(path(staging + QStringLiteral("/fr-FR"))));
    put(path(QStringLiteral("screenshots/de-DE/01_start.png")), "old start");
    put(path(QStringLiteral("screenshots/de-DE/03_old.png")), "old");
    put(path(QStringLiteral("screenshots/de-DE/notes.txt")), "notes");
    put(path(QStringLiteral("screenshots/fr-FR/1.png")), "fr");
    put(path(QStringLiteral("screenshots/en-US/1.png")), "en");

    const auto result = ScreenshotLibrary::replaceImages(m_fastlane, staging,
                                                         QStringLiteral("screenshots"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.count, 2);
    QCOMPARE(result.locales, QStringList{"de-DE"});
    // In de-DE the staged images take the place of all former ones, so 03_old.png is gone although
    // nothing has its name. notes.txt stays because it is no image. fr-FR is staged but empty and
    // en-US is not staged, so both keep their images.
    const QMap<QString, QByteArray> expected{{"de-DE", "<dir>"},
                                             {"de-DE/01_start.png", "new start"},
                                             {"de-DE/02_list.png", "new list"},
                                             {"de-DE/notes.txt", "notes"},
                                             {"en-US", "<dir>"},
                                             {"en-US/1.png", "en"},
                                             {"fr-FR", "<dir>"},
                                             {"fr-FR/1.png", "fr"}};
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), expected);
    // The staged images are still there: adoption copies and does not move.
    QCOMPARE(ScreenshotLibrary::counts(m_fastlane, staging).value(QStringLiteral("de-DE")), 2);
}

void ScreenshotLibraryTest::adoptionKeepsModificationDates()
{
    // Whichever of the two is copied last, the variant must stay older than its original.
    const QString staging = QStringLiteral("tessarinstudio/screenshots");
    // The two pairs have opposite dates. If the copies got the time of copying, the order in which
    // they were written would decide, and at least one pair could come out wrong.
    put(path(staging + QStringLiteral("/de-DE/shot.png")), {}, newer);
    put(path(staging + QStringLiteral("/de-DE/shot-store.png")), {}, older);
    put(path(staging + QStringLiteral("/de-DE/other.png")), {}, older);
    put(path(staging + QStringLiteral("/de-DE/other-store.png")), {}, newer);

    QVERIFY(ScreenshotLibrary::replaceImages(m_fastlane, staging, QStringLiteral("screenshots")).ok());
    const QStringList adopted = ScreenshotLibrary::imageURLs(m_fastlane, QStringLiteral("de-DE"),
                                                             QStringLiteral("screenshots"));
    QCOMPARE(adopted.size(), 4);
    // Only other.png has a variant that is not older; shot.png is 60 seconds newer than its
    // variant and remains.
    QCOMPARE(ScreenshotLibrary::supersededOriginals(adopted), QSet<QString>{"other.png"});
}

void ScreenshotLibraryTest::adoptionRefusesTheSameFolder_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("same name") << false;
    QTest::newRow("link to the destination") << true;
}

void ScreenshotLibraryTest::adoptionRefusesTheSameFolder()
{
    QFETCH(bool, throughLink);
    put(path(QStringLiteral("screenshots/de-DE/1.png")), "one");
    put(path(QStringLiteral("screenshots/de-DE/2.png")), "two");
    QString source = QStringLiteral("screenshots");
    if (throughLink) {
        // The staging path is a link to the destination, so two different subfolder names lead to
        // one folder.
        QVERIFY(QDir().mkpath(path(QStringLiteral("tessarinstudio"))));
        QVERIFY(QFile::link(path(QStringLiteral("screenshots")),
                            path(QStringLiteral("tessarinstudio/screenshots"))));
        source = QStringLiteral("tessarinstudio/screenshots");
    }
    const auto before = tree(path(QStringLiteral("screenshots")));

    const auto result = ScreenshotLibrary::replaceImages(m_fastlane, source,
                                                         QStringLiteral("screenshots"));
    // Unlike import, which accepts its own folder as a source, adoption reports an error here: it
    // deletes images that are already in the destination, and those would be its sources.
    QVERIFY(!result.ok());
    QVERIFY(result.error.contains(QLatin1String("derselbe Ordner")));
    QCOMPARE(result.count, 0);
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), before);
}

void ScreenshotLibraryTest::failedAdoptionLeavesDestinationAsItWas()
{
    const QString staging = QStringLiteral("tessarinstudio/screenshots");
    put(path(staging + QStringLiteral("/de-DE/1.png")), "new one");
    put(path(staging + QStringLiteral("/fr-FR/1.png")), "nouveau");
    // The failure lies in the second locale, so de-DE could already have been replaced by the time
    // it is noticed.
    QVERIFY(tooLargeImage(path(staging + QStringLiteral("/fr-FR/2.png"))));
    put(path(QStringLiteral("screenshots/de-DE/1.png")), "old one");
    put(path(QStringLiteral("screenshots/de-DE/9.png")), "old nine");
    put(path(QStringLiteral("screenshots/fr-FR/5.png")), "vieux");
    const auto before = tree(path(QStringLiteral("screenshots")));

    const auto result = ScreenshotLibrary::replaceImages(m_fastlane, staging,
                                                         QStringLiteral("screenshots"));
    QVERIFY(!result.ok());
    QVERIFY2(result.error.contains(QLatin1String("fr-FR/2.png")), qPrintable(result.error));
    QCOMPARE(result.count, 0);
    // The old images that have no staged counterpart, 9.png and 5.png, are the telling ones: had
    // they been deleted before all copies succeeded, they would be missing here.
    QCOMPARE(tree(path(QStringLiteral("screenshots"))), before);
}

// A locale folder linked from outside the fastlane folder gets no image, and adoption
// deletes none there.
void ScreenshotLibraryTest::transfersStayInsideTheFastlaneFolder()
{
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    put(outside + QStringLiteral("/keep.png"), "keep");
    // The screenshots folder itself is real and only the locale below it is a link, so checking
    // the subfolder alone would not notice the way out.
    QVERIFY(QDir().mkpath(path(QStringLiteral("screenshots"))));
    QVERIFY(QFile::link(outside, path(QStringLiteral("screenshots/de-DE"))));
    const QString dropped = m_dir->filePath(QStringLiteral("drop"));
    put(dropped + QStringLiteral("/de-DE/new.png"), "new");
    put(path(QStringLiteral("tessarinstudio/screenshots/de-DE/new.png")), "new");

    const auto imported = ScreenshotLibrary::importImages(m_fastlane, dropped, QString(), QStringLiteral("screenshots"));
    QVERIFY(!imported.ok());
    QVERIFY2(imported.error.contains(QStringLiteral("führt über eine Verknüpfung aus")), qPrintable(imported.error));
    const auto adopted = ScreenshotLibrary::replaceImages(m_fastlane, QStringLiteral("tessarinstudio/screenshots"),
                                                          QStringLiteral("screenshots"));
    QVERIFY(!adopted.ok());
    // Both transfers are covered by one snapshot: new.png has not arrived, and adoption has not
    // deleted keep.png.
    QCOMPARE(tree(outside), (QMap<QString, QByteArray>{{"keep.png", "keep"}}));
}

void ScreenshotLibraryTest::fileImageReplacesOneImageWhole()
{
    const QString subfolder = QStringLiteral("tessarinstudio/screenshots");
    put(path(subfolder + QStringLiteral("/de-DE/Home.png")), "old home");
    put(path(subfolder + QStringLiteral("/de-DE/Alt.png")), "kept");
    QString error;
    QVERIFY2(ScreenshotLibrary::fileImage("new home", m_fastlane, subfolder, QStringLiteral("de-DE"),
                                          QStringLiteral("Home.png"), &error),
             qPrintable(error));
    // The en-US folder does not exist yet and is created by the call. The error pointer may be
    // left out.
    QVERIFY(ScreenshotLibrary::fileImage("karte", m_fastlane, subfolder, QStringLiteral("en-US"),
                                         QStringLiteral("Karte.png")));
    QCOMPARE(tree(path(subfolder)), (QMap<QString, QByteArray>{{"de-DE", "<dir>"},
                                                               {"de-DE/Alt.png", "kept"},
                                                               {"de-DE/Home.png", "new home"},
                                                               {"en-US", "<dir>"},
                                                               {"en-US/Karte.png", "karte"}}));

    // Names that are no single folder or file name, and a folder that leads out of the
    // fastlane folder, write nothing.
    const auto before = tree(m_fastlane);
    // The cases are a locale that climbs up, a file name that climbs up, and an empty locale,
    // which would put the file directly into the subfolder.
    for (const auto &[locale, name] : {std::pair{QStringLiteral(".."), QStringLiteral("x.png")},
                                       std::pair{QStringLiteral("de-DE"), QStringLiteral("../x.png")},
                                       std::pair{QString(), QStringLiteral("x.png")}}) {
        // Cleared in each round, so that the message of the previous round cannot pass for one of
        // this round.
        error.clear();
        QVERIFY(!ScreenshotLibrary::fileImage("x", m_fastlane, subfolder, locale, name, &error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(tree(m_fastlane), before);
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    // The locale name is valid this time; only resolving the link shows that the file would land
    // outside.
    QVERIFY(QFile::link(outside, path(subfolder + QStringLiteral("/fr-FR"))));
    QVERIFY(!ScreenshotLibrary::fileImage("x", m_fastlane, subfolder, QStringLiteral("fr-FR"),
                                          QStringLiteral("x.png"), &error));
    QCOMPARE(tree(outside), (QMap<QString, QByteArray>{}));
}

// A name that is not valid UTF-8 has no path text: decoded and encoded again it names
// another file. It counts as an image, so it is removed as one, by its own bytes.
void ScreenshotLibraryTest::removeImagesRemovesWhatCountsCounts()
{
    put(path(QStringLiteral("screenshots/de-DE/a.png")));
    put(path(QStringLiteral("screenshots/de-DE/B.JPEG")));
    put(path(QStringLiteral("screenshots/de-DE/notes.txt")));
    put(path(QStringLiteral("screenshots/de-DE/folder.png/inner.png")));
    put(path(QStringLiteral("screenshots/en-US/a.png")));
    // From here on paths are built as bytes, because a QString cannot hold the name used below
    // without changing it.
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("screenshots/de-DE")));
    // The file is created under an ordinary name and then renamed with the system call, which
    // takes the bytes as they are. 0xFF does not occur in valid UTF-8.
    QVERIFY(::rename(QFile::encodeName(path(QStringLiteral("screenshots/de-DE/a.png"))).constData(),
                     QByteArray(folder + "/x\xFF.png").constData())
            == 0);
    // The 2 are B.JPEG and the renamed file. The text file and the folder named like an image do
    // not count, so removal must leave both.
    QCOMPARE(ScreenshotLibrary::counts(m_fastlane, QStringLiteral("screenshots")).value(QStringLiteral("de-DE")), 2);

    // The result lists what could not be removed, so an empty list means success.
    QCOMPARE(ScreenshotLibrary::removeImages(m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots")),
             QStringList());
    QCOMPARE(QDir(QFile::decodeName(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("folder.png"), QStringLiteral("notes.txt")}));
    struct stat info;
    // This asks for the file by its raw bytes, since the Qt listing above is no proof for a name
    // that Qt cannot represent. lstat returns -1 once the entry is gone.
    QCOMPARE(::lstat(QByteArray(folder + "/x\xFF.png").constData(), &info), -1);
    QVERIFY(QFileInfo::exists(path(QStringLiteral("screenshots/en-US/a.png"))));
    // A locale without a folder has nothing to remove and therefore nothing that remains; it is no
    // error.
    QCOMPARE(ScreenshotLibrary::removeImages(m_fastlane, QStringLiteral("fr-FR"), QStringLiteral("screenshots")),
             QStringList());
}

void ScreenshotLibraryTest::removeImagesStaysInsideTheFastlaneFolder()
{
    // A directory of its own, which is deleted when the test ends.
    QTemporaryDir outside;
    put(outside.filePath(QStringLiteral("a.png")));
    QVERIFY(QDir().mkpath(path(QStringLiteral("screenshots"))));
    QVERIFY(QFile::link(outside.path(), path(QStringLiteral("screenshots/de-DE"))));
    const QStringList remaining =
        ScreenshotLibrary::removeImages(m_fastlane, QStringLiteral("de-DE"), QStringLiteral("screenshots"));
    // The refusal covers the folder as a whole: there is one entry with the path of the locale and
    // the reason in brackets, not one for each image behind the link.
    QCOMPARE(remaining.size(), 1);
    QVERIFY2(remaining.first().startsWith(path(QStringLiteral("screenshots/de-DE (")) + outsideFolderReason(m_fastlane)),
             qPrintable(remaining.first()));
    QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("a.png"))));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included at
// the end because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ScreenshotLibraryTest)
#include "tst_screenshotlibrary.moc"
