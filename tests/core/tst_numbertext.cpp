/*
 * Checks the texts made from a double by tsn::swiftDoubleText and tsn::wholeNumberText. For both,
 * a data function fills a table of numbers with expected texts, and Qt Test runs the matching test
 * function once for each row. The first table pins the decimal and exponent forms, the second the
 * rounding to a whole number.
 */
#include "core/support/NumberText.h"
#include "tests/support/TestSupport.h"

#include <limits>

using namespace tsn;

class NumberTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void swiftDoubleText_data();
    void swiftDoubleText();
    void wholeNumberText_data();
    void wholeNumberText();
};

void NumberTextTest::swiftDoubleText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const auto row = [](const char *name, double value, const char *text) {
        QTest::newRow(name) << value << QString::fromLatin1(text);
    };
    row("whole", 1, "1.0");
    row("zero", 0, "0.0");
    row("negative zero", -0.0, "-0.0");
    row("half", 0.5, "0.5");
    row("quarter", 2.25, "2.25");
    row("latitude", 52.52, "52.52");
    row("negative", -0.1278, "-0.1278");
    row("shortest round trip", 0.1 + 0.2, "0.30000000000000004");
    // The switch of notation lies between these two rows: 1e-4 is still written out, while 1e-5
    // gets an exponent of at least two digits.
    row("one ten-thousandth stays fixed", 1e-4, "0.0001");
    row("below it in exponent form", 1e-5, "1e-05");
    row("negative small", -2.5e-7, "-2.5e-07");
    row("smallest double", std::numeric_limits<double>::denorm_min(), "5e-324");
    row("large stays fixed", 1e16, "10000000000000000.0");
    row("large with digits", 123456789.125, "123456789.125");
    // This is 2 to the power of 60, which a double holds exactly, so no digit may be replaced by a
    // padding zero.
    row("large whole number, every digit", 1152921504606846976.0, "1152921504606846976.0");
    row("infinity", std::numeric_limits<double>::infinity(), "inf");
    row("minus infinity", -std::numeric_limits<double>::infinity(), "-inf");
    row("not a number", std::numeric_limits<double>::quiet_NaN(), "nan");
}

void NumberTextTest::swiftDoubleText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(tsn::swiftDoubleText(value), text);
    // Infinity and NaN are held to their spelling alone; NaN is unequal even to itself.
    if (std::isfinite(value))
        QCOMPARE(text.toDouble(), value); // reads back as the same number
}

void NumberTextTest::wholeNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Ties go to the even neighbour: 83.5 gives 84 and 12.5 gives 12, but 12.500001 is past the
    // tie and gives 13.
    QTest::newRow("82.5 to even") << 0.825 * 100 << QStringLiteral("82");
    QTest::newRow("83.5 to even") << 83.5 << QStringLiteral("84");
    QTest::newRow("12.5 to even") << 12.5 << QStringLiteral("12");
    QTest::newRow("just above a half") << 12.500001 << QStringLiteral("13");
    QTest::newRow("below a half") << 49.4 << QStringLiteral("49");
    QTest::newRow("negative half") << -2.5 << QStringLiteral("-2");
    // Rounding gives negative zero here, and its sign must reach the text.
    QTest::newRow("small negative keeps its sign") << -0.4 << QStringLiteral("-0");
    QTest::newRow("large") << 150.0 << QStringLiteral("150");
}

void NumberTextTest::wholeNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(tsn::wholeNumberText(value), text);
}

QTEST_GUILESS_MAIN(NumberTextTest)
#include "tst_numbertext.moc"
