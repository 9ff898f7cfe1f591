// The text stage: the band rule, the headline shrunk into its band, the AI label at the
// bottom edge, the opaque copy and the PNG writer.
#include "app/marketing/MarketingShotRenderer.h"
#include "core/support/Files.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextLayout>

using namespace tsn;
using Renderer = MarketingShotRenderer;

class HeadlineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void band_data();
    void band();
    void nothingToDrawReturnsTheBase();
    void headlineStaysInItsBand_data();
    void headlineStaysInItsBand();
    void tooLongHeadlineShrinksThenOverflows();
    void typesetting();
    void labelCentredAtTheBottom_data();
    void labelCentredAtTheBottom();
    void opaqueCopy();
    void writePNG();
    void writtenAsEightBitRGB_data();
    void writtenAsEightBitRGB();
    void writePNGDoesNotFollowALinkOutOfTheProject();
    void writePNGOnAFullDiskFailsAndKeepsTheOldFile();
};

namespace {

const QColor headlineBackground(0x20, 0x40, 0x80);

QImage plainHeadlineImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(headlineBackground);
    return image;
}

MarketingConfig config(bool above = true)
{
    MarketingConfig config;
    config.gradientColors = {Qt::white, Qt::black};
    config.textColor = Qt::white;
    config.fontWeightValue = 700;
    config.fontSizeRatio = 0.08;
    config.textAbove = above;
    return config;
}

// The rectangle of pixels that differ from the plain background; empty when none.
QRect changedHeadlineArea(const QImage &image, QRect area = {})
{
    return test::changedArea(image, headlineBackground, area);
}

} // namespace

void HeadlineTest::band_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("above");
    QTest::addColumn<double>("top");    // pixels
    QTest::addColumn<double>("height"); // pixels

    QTest::newRow("phone, text above") << QSize(1320, 2868) << true << 129.06 << 387.18;
    QTest::newRow("phone, text below") << QSize(1320, 2868) << false << 2868 * 0.82 << 387.18;
    QTest::newRow("iPad, text below: 0.755 to 0.945") << QSize(2048, 2732) << false << 2732 * 0.755 << 2732 * 0.19;
    QTest::newRow("square of exactly 1200 keeps the small band") << QSize(1200, 1200) << true << 54.0 << 162.0;
    QTest::newRow("square of 1201 takes the large band") << QSize(1201, 1201) << true << 1201 * 0.055 << 1201 * 0.19;
    QTest::newRow("landscape Mac") << QSize(2880, 1800) << true << 99.0 << 342.0;
}

void HeadlineTest::band()
{
    QFETCH(QSize, size);
    QFETCH(bool, above);
    QFETCH(double, top);
    QFETCH(double, height);
    const Renderer::Band band = Renderer::headlineBand(size.width(), size.height(), above);
    QVERIFY(qFuzzyCompare(band.top * size.height(), top));
    QVERIFY(qFuzzyCompare(band.height * size.height(), height));
}

void HeadlineTest::nothingToDrawReturnsTheBase()
{
    const QImage base = plainHeadlineImage({400, 800});
    MarketingConfig blankLabel = config();
    blankLabel.aiLabel = QStringLiteral(" \n\t ");
    QCOMPARE(Renderer::drawHeadline(base, QString(), config()).cacheKey(), base.cacheKey());
    QCOMPARE(Renderer::drawHeadline(base, QString(), blankLabel).cacheKey(), base.cacheKey());

    // Spaces are a headline: a new image, nothing visible on it.
    const QImage spaces = Renderer::drawHeadline(base, QStringLiteral("   "), blankLabel);
    QVERIFY(spaces.cacheKey() != base.cacheKey());
    QVERIFY(changedHeadlineArea(spaces).isNull());
}

void HeadlineTest::headlineStaysInItsBand_data()
{
    QTest::addColumn<bool>("above");
    QTest::newRow("above") << true;
    QTest::newRow("below") << false;
}

void HeadlineTest::headlineStaysInItsBand()
{
    QFETCH(bool, above);
    const QImage image = Renderer::drawHeadline(plainHeadlineImage({1320, 2868}), QStringLiteral("Reisen planen"), config(above));
    QVERIFY(!image.hasAlphaChannel());
    const QRect ink = changedHeadlineArea(image);
    QVERIFY(!ink.isNull());
    const double top = above ? 129.06 : 2868 * 0.82;
    QVERIFY2(ink.top() >= top && ink.bottom() <= top + 387.18,
             qPrintable(QStringLiteral("%1–%2").arg(ink.top()).arg(ink.bottom())));
    // Centred within the side margins of 105.6 pixels.
    QVERIFY(ink.left() >= 105 && ink.right() <= 1320 - 105);
    QVERIFY(std::abs(ink.left() - (1319 - ink.right())) <= 8);
    QVERIFY2(std::abs((ink.top() + ink.bottom()) / 2.0 - (top + 387.18 / 2)) < 30, "not centred in the band");
}

void HeadlineTest::tooLongHeadlineShrinksThenOverflows()
{
    // Fits after some shrinking: inside the band.
    const QString medium = QStringLiteral("Plane deine Reisen in Sekunden und teile sie mit allen Freunden");
    const QImage fitted = Renderer::drawHeadline(plainHeadlineImage({1320, 2868}), medium, config());
    const QRect fittedInk = changedHeadlineArea(fitted);
    QVERIFY(fittedInk.top() >= 129 && fittedInk.bottom() <= 129.06 + 387.18);

    // Still too tall after 14 steps: drawn from the band's top, running below it.
    const QString tooLong = QString(QStringLiteral("Unendlich lange Überschrift ")).repeated(30);
    const QImage overflowing = Renderer::drawHeadline(plainHeadlineImage({1320, 2868}), tooLong, config());
    const QRect ink = changedHeadlineArea(overflowing);
    QVERIFY(ink.top() >= 129 && ink.top() < 160);
    QVERIFY(ink.bottom() > 129.06 + 387.18);

    // The size it ends at: 14 steps of 7 % from 105.6.
    const double smallest = 105.6 * std::pow(0.93, 14);
    QVERIFY(Renderer::typesetText(tooLong, config(), smallest, 1108.8).height > 387.18);
}

void HeadlineTest::typesetting()
{
    const auto one = Renderer::typesetText(QStringLiteral("Kurz"), config(), 105.6, 1108.8);
    const auto two = Renderer::typesetText(QStringLiteral("Kurz\nKurz"), config(), 105.6, 1108.8);
    const auto smaller = Renderer::typesetText(QStringLiteral("Kurz"), config(), 52.8, 1108.8);
    QVERIFY(one.layout);
    QCOMPARE(one.layout->lineCount(), 1);
    QCOMPARE(two.layout->lineCount(), 2);
    QVERIFY(qFuzzyCompare(two.height, 2 * one.height));
    // Line height 102 % of the font's own.
    const double natural = one.layout->lineAt(0).height();
    QVERIFY(qFuzzyCompare(one.height, natural * 1.02));
    QVERIFY(one.height > 105.6 && one.height < 105.6 * 1.5);
    QVERIFY(qAbs(smaller.height - one.height / 2) < 2);
    // A word wider than the box is broken inside.
    const auto word = Renderer::typesetText(QString(60, u'W'), config(), 105.6, 1108.8);
    QVERIFY(word.layout->lineCount() > 1);
}

void HeadlineTest::labelCentredAtTheBottom_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("fontSize");
    QTest::newRow("phone: 2.4 % of the width") << QSize(1320, 2868) << 31.68;
    QTest::newRow("narrow watch: at least 12") << QSize(410, 502) << 12.0;
}

void HeadlineTest::labelCentredAtTheBottom()
{
    QFETCH(QSize, size);
    QFETCH(double, fontSize);
    MarketingConfig withLabel = config(false);
    withLabel.aiLabel = QStringLiteral("  Bild mit KI erstellt \n");
    const QImage image = Renderer::drawHeadline(plainHeadlineImage(size), QString(), withLabel);
    const QRect ink = changedHeadlineArea(image);
    QVERIFY(!ink.isNull());
    // The lowest ink max(1.1 × size, 2 % of the height) above the bottom edge, give or
    // take the edge pixels of antialiasing.
    const double gap = std::max(fontSize * 1.1, size.height() * 0.02);
    QVERIFY2(std::abs(size.height() - 1 - ink.bottom() - gap) <= 2,
             qPrintable(QStringLiteral("%1 vs %2").arg(size.height() - 1 - ink.bottom()).arg(gap)));
    QVERIFY(std::abs(ink.left() - (size.width() - 1 - ink.right())) <= 2);
    QVERIFY(ink.height() < fontSize * 1.3);
    // White at 72 % opacity over the background's red of 0x20: 0.72 × 255 + 0.28 × 32.
    int brightest = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            brightest = std::max(brightest, qRed(image.pixel(x, y)));
    QVERIFY2(std::abs(brightest - 192.56) < 2, qPrintable(QString::number(brightest)));
}

void HeadlineTest::opaqueCopy()
{
    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    const QImage opaque = Renderer::opaqueCopy(translucent);
    QCOMPARE(opaque.format(), QImage::Format_RGB32);
    QVERIFY(!opaque.hasAlphaChannel());
    // Drawn over black.
    QVERIFY(std::abs(qRed(opaque.pixel(1, 1)) - 128) <= 1);
    QCOMPARE(qGreen(opaque.pixel(1, 1)), 0);

    const QImage already = plainHeadlineImage({4, 4});
    QCOMPARE(Renderer::opaqueCopy(already).cacheKey(), already.cacheKey());
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(Qt::gray);
    QCOMPARE(Renderer::opaqueCopy(grey).format(), QImage::Format_RGB32);
}

void HeadlineTest::writePNG()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot-store.png"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    Renderer::writePNG(plainHeadlineImage({40, 80}), path, dir.path());
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(40, 80));
    QVERIFY(!back.hasAlphaChannel());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"shot-store.png"});

    try {
        Renderer::writePNG(plainHeadlineImage({4, 4}), dir.filePath(QStringLiteral("missing/x.png")), dir.path());
        QFAIL("written into a missing folder");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(), QStringLiteral("Rendern fehlgeschlagen: PNG-Ziel"));
    }
}

void HeadlineTest::writtenAsEightBitRGB_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("16 bits with opaque alpha") << QImage::Format_RGBA64;
    QTest::newRow("16 bits without alpha") << QImage::Format_RGBX64;
    QTest::newRow("8 bits with opaque alpha") << QImage::Format_ARGB32;
    QTest::newRow("grey, 16 bits") << QImage::Format_Grayscale16;
    QTest::newRow("palette") << QImage::Format_Indexed8;
}

// The store takes 8-bit RGB without alpha only; Qt would write each of these as it is.
void HeadlineTest::writtenAsEightBitRGB()
{
    QFETCH(QImage::Format, format);
    QImage image = plainHeadlineImage({12, 20}).convertToFormat(format);
    QCOMPARE(image.format(), format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x-store.png"));
    Renderer::writePNG(image, path, dir.path());
    const std::optional<test::PngHeader> header = test::pngHeader(path);
    QVERIFY(header);
    QCOMPARE(header->size, QSize(12, 20));
    QCOMPARE(header->bitDepth, 8);
    QCOMPARE(header->colourType, 2);
}

// A store image named like a link that a cloned project put there: the write must not
// land outside the project, and nothing there changes.
void HeadlineTest::writePNGDoesNotFollowALinkOutOfTheProject()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("fastlane"));
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    QVERIFY(QDir().mkpath(project + QStringLiteral("/screenshots/de-DE")));
    QVERIFY(writeFileAtomically(outside, "not yours"));
    const QString out = project + QStringLiteral("/screenshots/de-DE/01-store.png");
    QVERIFY(QFile::link(outside, out));
    try {
        Renderer::writePNG(plainHeadlineImage({4, 4}), out, project);
        QFAIL("written through the link");
    } catch (const MarketingRenderError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Rendern fehlgeschlagen: PNG-Ziel (") + outsideFolderReason(project) + u')');
    }
    QCOMPARE(test::fileContents(outside), QByteArray("not yours"));
    QVERIFY(QFileInfo(out).isSymLink());

    // A link that stays inside is followed, as for every other file of the project.
    const QString inside = project + QStringLiteral("/screenshots/de-DE/02-store.png");
    QVERIFY(QFile::remove(out));
    QVERIFY(writeFileAtomically(inside, "old"));
    QVERIFY(QFile::link(inside, out));
    Renderer::writePNG(plainHeadlineImage({4, 4}), out, project);
    QVERIFY(QFileInfo(out).isSymLink());
    QCOMPARE(QImage(inside).size(), QSize(4, 4));
}

// Qt's own writer committed an empty file on a full disk and the run said "written". The
// write runs in a child that sees the disk full.
void HeadlineTest::writePNGOnAFullDiskFailsAndKeepsTheOldFile()
{
    if (test::isTestChild()) {
        const QString path = qEnvironmentVariable("TSN_TARGET");
        try {
            Renderer::writePNG(plainHeadlineImage({40, 80}), path, QFileInfo(path).path());
            QFAIL("written on a full disk");
        } catch (const MarketingRenderError &error) {
            QCOMPARE(error.message(), QStringLiteral("Rendern fehlgeschlagen: PNG-Export (Kein Speicherplatz mehr frei)"));
        }
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("01-store.png"));
    QVERIFY(writeFileAtomically(path, "old image"));
    const test::FullDisk full(test::FullDisk::Kind::Preload, dir.path());
    QProcessEnvironment environment = full.environment();
    environment.insert(QStringLiteral("TSN_TARGET"), path);
    QCOMPARE(test::runTestChild(QStringLiteral("writePNGOnAFullDiskFailsAndKeepsTheOldFile"), environment), 0);
    QCOMPARE(test::fileContents(path), QByteArray("old image"));
    QCOMPARE(test::filesBelow(dir.path()), QStringList{"01-store.png"});
}

QTEST_MAIN(HeadlineTest)
#include "tst_headline.moc"
