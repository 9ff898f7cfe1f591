// The image header reader shared by the tool and the application: whether a PNG's header
// leaves room for transparency (colour type with alpha, or a tRNS chunk before the data).
#include "core/ImageHeader.h"
#include "tests/cli/ImageBytes.h"

#include <QTemporaryDir>
#include <QTest>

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
    QTest::newRow("optimised for iOS, rgba") << pngBytes(1290, 2796, true) << true << true;
    QTest::newRow("header cut before the colour type") << pngBytes(1290, 2796).left(26) << false << false;
    QTest::newRow("jpeg") << jpegBytes(2064, 2752) << true << false;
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
}

QTEST_GUILESS_MAIN(ImageHeaderTest)
#include "tst_imageheader.moc"
