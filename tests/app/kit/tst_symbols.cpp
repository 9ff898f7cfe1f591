/*
 * Follows symbols from their names to the pixels drawn for them. Names are looked up in the
 * symbolGlyphs table, the table's code points are checked against the embedded font, and rendered
 * pixmaps and icons are measured for size, position, tint and opacity. The pixel tests share
 * inkOf, which reduces an image to a few figures that do not depend on the exact shape of a glyph.
 */
#include "app/kit/Symbol.h"
#include "app/kit/Symbols.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace tsn;

namespace {

// The ink of a rendered symbol: its bounding box and whether every inked pixel has the
// tint's colour.
struct Ink {
    QRect box;
    // Stays true for an image without any ink, so a caller must check box or maxAlpha as well.
    bool onlyTint = true;
    int maxAlpha = 0;
};

// Goes through all pixels once. Any pixel that is not fully transparent widens the box, but only
// those with an alpha above 128 are compared with the tint, so a faded image says little through
// onlyTint.
Ink inkOf(const QImage &image, const QColor &tint)
{
    Ink ink;
    // This format stores colours without the alpha multiplied in, so a half-transparent edge pixel
    // can be compared with the tint directly.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ink.box = ink.box.united(QRect(x, y, 1, 1));
            ink.maxAlpha = std::max(ink.maxAlpha, qAlpha(pixel));
            // Unpremultiplied edge pixels round; allow a few steps.
            if (qAlpha(pixel) > 128
                && (std::abs(qRed(pixel) - tint.red()) > 3 || std::abs(qGreen(pixel) - tint.green()) > 3
                    || std::abs(qBlue(pixel) - tint.blue()) > 3))
                ink.onlyTint = false;
        }
    }
    return ink;
}

} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontIsEmbedded();
    void everyScreenSymbolHasAGlyph();
    void tableLookupFindsEveryEntry();
    void glyphsExistInTheFont();
    void iconIsTintedAndFillsItsSize_data();
    void iconIsTintedAndFillsItsSize();
    void disabledIconIsFaded();
    void emptySizeDrawsNothing();
};

void SymbolsTest::fontIsEmbedded()
{
    QVERIFY(QFile::exists(QStringLiteral(":/kit/MaterialIcons-Regular.ttf")));
    QCOMPARE(Symbols::fontFamily(), QStringLiteral("Material Icons"));
}

void SymbolsTest::everyScreenSymbolHasAGlyph()
{
    QFile file(test::testFixtures() + QStringLiteral("/kit/symbol-names.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Missing names are collected so that one run reports all of them, not just the first.
    QStringList missing;
    int names = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(raw).trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('#')))
            continue;
        ++names;
        if (!Symbol::fromName(name))
            missing << name;
    }
    // Guards against a list that is empty or cut short, with which the check below would pass
    // without testing much.
    QVERIFY(names > 100);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph for: ") + missing.join(QStringLiteral(", "))));
}

void SymbolsTest::tableLookupFindsEveryEntry()
{
    // fromName searches the table by halves: a table out of order loses names.
    for (const SymbolGlyph &glyph : symbolGlyphs) {
        const QString name = QString::fromLatin1(glyph.name.data(), qsizetype(glyph.name.size()));
        const std::optional<Symbol> symbol = Symbol::fromName(name);
        QVERIFY2(symbol, qPrintable(name));
        QCOMPARE(symbol->name(), name);
        QCOMPARE(symbol->glyph(), QChar(glyph.codepoint));
    }
    // An unknown name, an empty one and one that differs only in case must all give no symbol.
    QVERIFY(!Symbol::fromName(u"no.such.symbol"));
    QVERIFY(!Symbol::fromName(u""));
    QVERIFY(!Symbol::fromName(u"Key.fill"));
    const Symbol literal("key.fill");
    QCOMPARE(literal.materialName(), QStringLiteral("vpn_key"));
}

void SymbolsTest::glyphsExistInTheFont()
{
    QFile font(QStringLiteral(":/kit/MaterialIcons-Regular.ttf"));
    QVERIFY(font.open(QIODevice::ReadOnly));
    // Loaded straight from the file's bytes, so supportsCharacter answers for this font alone and
    // no fallback font can fill a gap.
    const QRawFont raw(font.readAll(), 24);
    QVERIFY(raw.isValid());

    // The font package's own list of glyph names and code points, where installed.
    QHash<QString, char16_t> codepoints;
    QFile list(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    // Where the list is not installed the map stays empty, and the loop below checks only that the
    // font has each character.
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Matches a quoted name, a colon and a hexadecimal number: "abc": e001 would be stored as
        // abc with the value 0xe001.
        static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\": ([0-9a-f]+)"));
        auto matches = entry.globalMatch(QString::fromUtf8(list.readAll()));
        while (matches.hasNext()) {
            const auto match = matches.next();
            codepoints.insert(match.captured(1), char16_t(match.captured(2).toUInt(nullptr, 16)));
        }
    }

    for (const SymbolGlyph &glyph : symbolGlyphs) {
        const QString name = QString::fromLatin1(glyph.name.data(), qsizetype(glyph.name.size()));
        QVERIFY2(raw.supportsCharacter(QChar(glyph.codepoint)), qPrintable(name));
        if (codepoints.isEmpty())
            continue;
        const QString material = QString::fromLatin1(glyph.material.data(), qsizetype(glyph.material.size()));
        // Checked first because value() returns 0 for a missing key, and the comparison would then
        // report a wrong code point instead of an unknown name.
        QVERIFY2(codepoints.contains(material), qPrintable(name + QStringLiteral(" → ") + material));
        QCOMPARE(codepoints.value(material), glyph.codepoint);
    }
}

void SymbolsTest::iconIsTintedAndFillsItsSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("small red") << 12 << QColor(255, 59, 48) << 1.0;
    QTest::newRow("header blue") << 24 << QColor(0, 122, 255) << 1.0;
    QTest::newRow("large green, 2x") << 64 << QColor(52, 199, 89) << 2.0;
}

void SymbolsTest::iconIsTintedAndFillsItsSize()
{
    QFETCH(int, size);
    QFETCH(QColor, tint);
    QFETCH(qreal, dpr);
    // "xmark.circle.fill" is a filled disc: its ink is a centred square of about 5/6 of
    // the glyph box (the font leaves 2 of 24 units free on each side).
    const QPixmap pixmap = Symbols::pixmap("xmark.circle.fill", tint, size, dpr);
    // The pixmap is measured in device pixels: size 64 at a ratio of 2 gives 128 by 128.
    QCOMPARE(pixmap.size(), QSize(size, size) * dpr);
    const Ink ink = inkOf(pixmap.toImage(), tint);
    QVERIFY(ink.onlyTint);
    const qreal side = size * dpr;
    // 20 of 24 units is about 0.83 of the side. For a side of 12 that is 10 pixels, with 9 to 11
    // allowed; the margin covers smoothed edges.
    QVERIFY2(ink.box.width() >= side * 0.75 && ink.box.width() <= side * 0.92, qPrintable(QString::number(ink.box.width())));
    QVERIFY(std::abs(ink.box.height() - ink.box.width()) <= 1);
    // QRectF keeps half pixels, whereas QRect::center() would round them away. One pixel of
    // deviation is allowed.
    QVERIFY(std::abs(QRectF(ink.box).center().x() - side / 2) <= 1);
    QVERIFY(std::abs(QRectF(ink.box).center().y() - side / 2) <= 1);
    QCOMPARE(ink.maxAlpha, 255);
}

void SymbolsTest::disabledIconIsFaded()
{
    const QIcon icon = Symbols::icon("checkmark.circle.fill", Qt::black, 24);
    const Ink normal = inkOf(icon.pixmap(24, QIcon::Normal).toImage(), Qt::black);
    const Ink disabled = inkOf(icon.pixmap(24, QIcon::Disabled).toImage(), Qt::black);
    QCOMPARE(normal.maxAlpha, 255);
    QVERIFY(disabled.maxAlpha < 128);
    // Fading may change only the opacity; the same box shows that the symbol neither moves nor
    // shrinks when disabled.
    QCOMPARE(disabled.box, normal.box);
}

void SymbolsTest::emptySizeDrawsNothing()
{
    // A squeezed tool button asks for a pixmap without height: nothing to paint into.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QIcon icon = Symbols::icon("checkmark.circle.fill", Qt::black, 16);
    QVERIFY(icon.pixmap(QSize(16, 0)).isNull());
    QVERIFY(icon.pixmap(QSize(0, 0)).isNull());
}

QTEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"
