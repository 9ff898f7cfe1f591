// The image header reader shared by the tool and the application: whether a PNG's header
// leaves room for transparency (colour type with alpha, or a tRNS chunk before the data),
// and the same file read through its folder for the size alone, as library scans do.
#include "core/ImageHeader.h"
#include "tests/cli/ImageBytes.h"

#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>

using namespace tsn;
using namespace tsn::test;

class ImageHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alphaFlag_data();
    void alphaFlag();
};

void ImageHeaderTest::alphaFlag_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("mayHaveAlpha");

    const QByteArray trns = pngChunk("tRNS", QByteArray(1, '\0'));
    const QByteArray text = pngChunk("tEXt", QByteArray("Software\0test", 13));
    const QByteArray data = pngChunk("IDAT", QByteArray(4, '\0'));
    QTest::newRow("rgba") << pngBytes(1290, 2796) << true << true;
    QTest::newRow("grey with alpha") << pngBytes(1290, 2796, false, 4) << true << true;
    QTest::newRow("rgb") << pngBytes(1290, 2796, false, 2) << true << false;
    QTest::newRow("palette") << pngBytes(1290, 2796, false, 3) << true << false;
    QTest::newRow("palette with tRNS after text") << pngBytes(1290, 2796, false, 3, text + trns) << true << true;
    QTest::newRow("rgb with tRNS") << pngBytes(1290, 2796, false, 2, trns) << true << true;
    QTest::newRow("tRNS after the data does not count") << pngBytes(1290, 2796, false, 2, data + trns) << true
                                                       << false;
    // Chunks and segments past the first read: the window moves on.
    const QByteArray longText = pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(6000, 'x'));
    QTest::newRow("tRNS after a long text chunk") << pngBytes(1290, 2796, false, 2, longText + trns) << true
                                                  << true;
    QTest::newRow("optimised for iOS, rgba") << pngBytes(1290, 2796, true) << true << true;
    QTest::newRow("header cut before the colour type") << pngBytes(1290, 2796).left(26) << false << false;
    QTest::newRow("jpeg") << jpegBytes(2064, 2752) << true << false;
    QByteArray exif = jpegBytes(2064, 2752);
    const QByteArray app1 = QByteArray("\xFF\xE1\x1F\x42", 4) + QByteArray(0x1F40, 'e'); // 8,002 bytes
    exif.insert(2, app1);
    QTest::newRow("jpeg with a long segment before the frame") << exif << true << false;
}

void ImageHeaderTest::alphaFlag()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(bool, mayHaveAlpha);
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QVERIFY(writeBytes(path, bytes));
    const std::optional<ImageHeader> header = readImageHeader(path);
    QCOMPARE(header.has_value(), readable);
    if (!header)
        return;
    QCOMPARE(header->mayHaveAlpha, mayHaveAlpha);
    QVERIFY(header->size == QSize(1290, 2796) || header->size == QSize(2064, 2752));

    // Read for the size alone through the open folder: the same size; a PNG's alpha is
    // not looked into, so it may have some.
    DIR *folder = opendir(QFile::encodeName(dir.path()).constData());
    QVERIFY(folder);
    const std::optional<ImageHeader> sized = readImageHeaderAt(dirfd(folder), "shot.png", true, HeaderDepth::Size);
    closedir(folder);
    QVERIFY(sized);
    QCOMPARE(sized->size, header->size);
    QCOMPARE(sized->format, header->format);
    QCOMPARE(sized->mayHaveAlpha, header->format == ImageHeader::Format::Png);
}

QTEST_GUILESS_MAIN(ImageHeaderTest)
#include "tst_imageheader.moc"
