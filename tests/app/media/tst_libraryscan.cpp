// The image probes and the classification of library images, and the completeness matrix
// over all languages, on images written at store slot sizes.
#include "app/media/LibraryScan.h"
#include "tests/app/media/MediaFixture.h"

#include <QImageReader>
#include <QThreadPool>

using namespace tsn;
using namespace tsn::test;

// Writes images of known size and pixel content into temporary folders and compares what
// LibraryScan reports about them: size and transparency, store slot and device, the order of a
// batch, and the device counts for each language. The _data functions fill the rows that the test
// of the same name fetches. Every test makes its own QTemporaryDir, so no test sees another's
// files; what the batch and matrix tests share is the thread pool. The metatype declaration lets
// Pixels values stand in a QTest column.
Q_DECLARE_METATYPE(tsn::test::Pixels)

class LibraryScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alphaTest_data();
    void alphaTest();
    void alphaTestDecodesAt64Pixels();
    void classification_data();
    void classification();
    void classificationKeepsOrder();
    void matrixHidesSupersededOriginals_data();
    void matrixHidesSupersededOriginals();
    void matrixCountsThePlatformFolder();

private:
    // A pool of the test object's own, not the global one. Its destructor waits for jobs still
    // running.
    QThreadPool m_pool;
};

// The one-pixel hole is the tight case: 1290 × 2796 shrinks by about 44 in each direction, so a
// decoded pixel averages roughly 1900 source pixels. A fully clear one among them lowers alpha
// from 255 to about 254.9; rounded down that is 254 and still counts, while rounding to nearest
// would give 255 and lose the hole.
void LibraryScanTest::alphaTest_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Pixels>("pixels");
    QTest::addColumn<bool>("hasAlpha");
    QTest::newRow("rgb png") << watch << Pixels::Opaque << false;
    // An alpha channel alone is not transparency: this file has one, yet no pixel makes use of it.
    QTest::newRow("rgba png, every pixel opaque") << watch << Pixels::OpaqueRgba << false;
    QTest::newRow("jpeg") << watch << Pixels::Jpeg << false;
    QTest::newRow("transparent block") << watch << Pixels::TransparentBlock << true;
    // Each pixel of the 64-pixel decode averages the area it covers, rounded down.
    QTest::newRow("one-pixel hole kept at 64 pixels") << iphone << Pixels::OnePixelHole << true;
    // A palette image keeps transparency in its colour table, not in a channel of its own, hence
    // one row without and one with a clear colour.
    QTest::newRow("palette png") << iphone << Pixels::Palette << false;
    QTest::newRow("palette png, one colour transparent") << iphone << Pixels::PaletteTransparentBlock << true;
}

void LibraryScanTest::alphaTest()
{
    QFETCH(QSize, size);
    QFETCH(Pixels, pixels);
    QFETCH(bool, hasAlpha);
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png"); // a JPEG named .png is read by its content
    QVERIFY(writeImage(path, size, pixels));
    const std::optional<LibraryScan::SizeAndAlpha> probe = LibraryScan::pixelSizeAndAlpha(path);
    // Stops the test before an empty optional is dereferenced.
    QVERIFY(probe);
    QCOMPARE(probe->size, size);
    QCOMPARE(probe->hasAlpha, hasAlpha);
    // The probe that reads just the size has to agree with the combined one, for the misnamed JPEG
    // too.
    QCOMPARE(LibraryScan::pixelSize(path), std::optional<QSize>(size));
}

// The alpha test reads the image at the size it looks at, not whole: a screenshot of
// several megapixels never lies decoded in memory.
void LibraryScanTest::alphaTestDecodesAt64Pixels()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QVERIFY(writeImage(path, iphone, Pixels::TransparentBlock));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QImageReader reader(&file);
    QVERIFY(LibraryScan::hasTransparency(reader));
    // The probe sets the scaled size on the reader it is given, so the test can read it back. The
    // longer side becomes 64: 1290 × 2796 turns into 29 × 64.
    QCOMPARE(reader.scaledSize(), iphone.scaled(64, 64, Qt::KeepAspectRatio));
}

void LibraryScanTest::classification_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // invalid: not an image
    QTest::addColumn<QString>("dimensions");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("device");
    QTest::newRow("portrait iPhone") << "01.png" << iphone << "1290 × 2796" << "APP_IPHONE_67" << "iPhone";
    // Turning matters for the slot search alone; the dimensions keep the order in which the image
    // is stored.
    QTest::newRow("landscape fits the slot turned") << "02.png" << iphone.transposed() << "2796 × 1290"
                                                    << "APP_IPHONE_67" << "iPhone";
    QTest::newRow("iPad") << "03.png" << ipad << "2064 × 2752" << "APP_IPAD_PRO_3GEN_129" << "iPad";
    // A readable image that fits no slot still gets a device, unlike the unreadable file in the
    // next row.
    QTest::newRow("size of no slot") << "04.png" << QSize(700, 900) << "700 × 900" << "" << "iPhone";
    QTest::newRow("not an image") << "05.png" << QSize() << "unbekannt" << "" << "Sonstige";
    QTest::newRow("not an image, device by name") << "watch-05.png" << QSize() << "unbekannt" << ""
                                                  << "Apple Watch";
}

void LibraryScanTest::classification()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, dimensions);
    QFETCH(QString, slot);
    QFETCH(QString, device);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // An invalid size stands for a file that has an image's name but holds text.
    if (size.isValid())
        QVERIFY(writeImage(path, size, Pixels::TransparentBlock));
    else
        QVERIFY(writeText(path, "no picture here"));
    const ClassifiedImage record = LibraryScan::classifyImage(path);
    QCOMPARE(record.url, path);
    QCOMPARE(record.format.dimensions, dimensions);
    // Without a slot this gives a null QString, which compares equal to the empty text in the
    // table.
    QCOMPARE(record.format.slot ? record.format.slot->ascType : QString(), slot);
    // Every readable row is written with a transparent block, so a valid size also means alpha is
    // expected.
    QCOMPARE(record.format.hasAlpha, size.isValid());
    QCOMPARE(rawValue(record.device), device);
}

void LibraryScanTest::classificationKeepsOrder()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        paths.append(dir.filePath(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        // Odd indexes are upright, even ones turned, so a result in its neighbour's place shows in
        // the dimensions as well as in the path.
        QVERIFY(writeImage(paths.last(), i % 2 ? watch : watch.transposed()));
    }
    const QList<ClassifiedImage> records = LibraryScan::classifyImages(paths, &m_pool);
    QCOMPARE(records.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        QCOMPARE(records.at(i).url, paths.at(i));
        QCOMPARE(records.at(i).format.dimensions, i % 2 ? QStringLiteral("416 × 496") : QStringLiteral("496 × 416"));
    }
}

void LibraryScanTest::matrixHidesSupersededOriginals_data()
{
    QTest::addColumn<bool>("showOriginals");
    QTest::newRow("originals hidden") << false;
    QTest::newRow("originals shown") << true;
}

// de-DE: an iPhone shot with its newer store variant, and an iPad-sized original whose
// variant has the watch size (so the iPad has only a hidden original); en-US has no
// folder.
void LibraryScanTest::matrixHidesSupersededOriginals()
{
    QFETCH(bool, showOriginals);
    QTemporaryDir dir;
    const QString de = dir.filePath("screenshots/de-DE/");
    // Backdated because two files written one after the other could carry the same time, and then
    // neither would be newer.
    QVERIFY(writeImage(de + "shot.png", iphone) && age(de + "shot.png", 60));
    QVERIFY(writeImage(de + "shot-store.png", iphone));
    QVERIFY(writeImage(de + "tablet.png", ipad) && age(de + "tablet.png", 60));
    QVERIFY(writeImage(de + "tablet-store.png", watch));
    const ScreenshotSelection selection{{QStringLiteral("de-DE"), {QStringLiteral("shot.png")}}};

    const LibraryScan::Matrix matrix = LibraryScan::computeMatrix({"de-DE", "en-US"}, dir.path(), "screenshots",
                                                                  showOriginals, selection, &m_pool);
    QCOMPARE(matrix.rows.size(), 2);
    const LocaleDeviceRow &row = matrix.rows.at(0);
    QCOMPARE(row.locale, QStringLiteral("de-DE"));
    using D = ScreenshotDevice;
    // Shown: shot.png and shot-store.png make two iPhones, tablet.png one iPad, tablet-store.png
    // one watch. Hidden: both originals drop out, which leaves one iPhone and one watch.
    const QMap<D, int> counts = showOriginals ? QMap<D, int>{{D::IPhone, 2}, {D::IPad, 1}, {D::Watch, 1}}
                                              : QMap<D, int>{{D::IPhone, 1}, {D::Watch, 1}};
    QCOMPARE(row.counts, counts);
    // The upload list follows the store variant in either case.
    QCOMPARE(row.selected, (QMap<D, int>{{D::IPhone, 1}}));
    // A requested language without a folder keeps its row, with empty counts.
    QCOMPARE(matrix.rows.at(1), (LocaleDeviceRow{QStringLiteral("en-US"), {}, {}}));
    // A device is listed if some row counts it, so the iPad column goes with its one original.
    const QList<D> devices = showOriginals ? QList<D>{D::IPhone, D::IPad, D::Watch} : QList<D>{D::IPhone, D::Watch};
    QCOMPARE(matrix.devices, devices);
}

void LibraryScanTest::matrixCountsThePlatformFolder()
{
    QTemporaryDir dir;
    QVERIFY(writeImage(dir.filePath("screenshots/de-DE/a.png"), watch));
    QVERIFY(writeImage(dir.filePath("screenshots_ios/de-DE/b.png"), iphone.transposed()));
    QVERIFY(writeImage(dir.filePath("screenshots_ios/de-DE/c.png"), iphone.transposed()));
    // a.png lies in "screenshots" alone. The matrix is asked for "screenshots_ios", so of the two
    // selected names c.png counts and a.png does not.
    const ScreenshotSelection selection{{QStringLiteral("de-DE"), {QStringLiteral("c.png"), QStringLiteral("a.png")}}};
    const LibraryScan::Matrix matrix =
        LibraryScan::computeMatrix({"de-DE"}, dir.path(), "screenshots_ios", false, selection, &m_pool);
    // value(0) gives an empty row if there is none, so a missing row fails the comparison instead
    // of asserting inside QList.
    QCOMPARE(matrix.rows.value(0).counts, (QMap<ScreenshotDevice, int>{{ScreenshotDevice::IPhone, 2}}));
    QCOMPARE(matrix.rows.value(0).selected, (QMap<ScreenshotDevice, int>{{ScreenshotDevice::IPhone, 1}}));
    QCOMPARE(matrix.devices, QList<ScreenshotDevice>{ScreenshotDevice::IPhone});
}

QTEST_MAIN(LibraryScanTest)
#include "tst_libraryscan.moc"
