/*
 * Checks three text helpers that work on whole Unicode characters rather than UTF-16 units:
 * trimming blanks, ordering by code point, and cutting after a number of characters as a reader
 * sees them. The trimming and cutting tests are table-driven: the slot ending in _data fills the
 * rows, and the slot of the same name runs once per row. The ordering test stands alone and sorts
 * one mixed list.
 */
#include "core/support/Text.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

using namespace tsn;

class UnicodeTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimmedSpaceSeparatorsAndTabs_data();
    void trimmedSpaceSeparatorsAndTabs();
    void codePointOrder();
    void userPerceivedCut_data();
    void userPerceivedCut();
};

void UnicodeTextTest::trimmedSpaceSeparatorsAndTabs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("spaces and tabs") << QStringLiteral(" \t voll\t ") << QStringLiteral("voll");
    QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000wert\u2009\u202f")
                                                     << QStringLiteral("wert");
    QTest::newRow("inner blanks stay") << QStringLiteral("\u2002Max Muster ") << QStringLiteral("Max Muster");
    QTest::newRow("line breaks stay") << QStringLiteral(" \na\r\n ") << QStringLiteral("\na\r\n");
    // U+2028 and U+2029 separate lines and paragraphs. Unicode keeps them apart from the space
    // separators, so they stay, as \n and \r do.
    QTest::newRow("other separators stay") << QStringLiteral("\u2028a\u2029") << QStringLiteral("\u2028a\u2029");
    QTest::newRow("only blanks") << QStringLiteral(" \t\u00a0 ") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("beyond the basic plane") << QStringLiteral(" \U0001F600 ") << QStringLiteral("\U0001F600");
}

void UnicodeTextTest::trimmedSpaceSeparatorsAndTabs()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(tsn::trimmedSpaceSeparatorsAndTabs(text), trimmed);
}

void UnicodeTextTest::codePointOrder()
{
    // The emoji is the telling entry: in UTF-16 it starts with the surrogate 0xD83D, which is
    // below 0xE000 and 0xFF21. A plain QString comparison would put it before both, while by code
    // point 0x1F600 comes last.
    QStringList texts{QStringLiteral("\U0001F600"), QStringLiteral("\uFF21"), QStringLiteral("b"),
                      QStringLiteral("B"), QStringLiteral("\uE000x"), QStringLiteral("a"),
                      QStringLiteral("ab"), QString(), QStringLiteral("\U00010000")};
    std::sort(texts.begin(), texts.end(), codePointLess);
    QCOMPARE(texts, (QStringList{QString(), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("ab"),
                                 QStringLiteral("b"), QStringLiteral("\uE000x"), QStringLiteral("\uFF21"),
                                 QStringLiteral("\U00010000"), QStringLiteral("\U0001F600")}));
    // std::sort needs a strict order, so a text must not be less than itself.
    QVERIFY(!codePointLess(QStringLiteral("a"), QStringLiteral("a")));
}

void UnicodeTextTest::userPerceivedCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("kept"); // what stays before the cut; null: no cut

    const QString flagAfterEmoji = QStringLiteral("\U0001F466\U0001F1E9\U0001F1EA");
    QTest::newRow("shorter") << QStringLiteral("abc") << 5 << QString();
    QTest::newRow("exactly the count") << QStringLiteral("abc") << 3 << QString();
    QTest::newRow("one more") << QStringLiteral("abcd") << 3 << QStringLiteral("abc");
    // Two characters for the reader, six UTF-16 units: the boy takes two and the flag's two
    // regional indicators take four. The cut must fall at 6, not between the indicators.
    QTest::newRow("flag stays whole") << flagAfterEmoji + QStringLiteral("x") << 2 << flagAfterEmoji;
    // Joined by U+200D, the three people count as one character of eight units. With the "a" that
    // makes a count of 2 and a cut at 9.
    QTest::newRow("family stays whole") << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467ab") << 2
                                        << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467a");
    QTest::newRow("accent stays with its letter") << QStringLiteral("e\u0301e\u0301") << 1
                                                  << QStringLiteral("e\u0301");
    QTest::newRow("nothing kept") << QStringLiteral("a") << 0 << QStringLiteral("");
    QTest::newRow("empty") << QString() << 0 << QString();
}

void UnicodeTextTest::userPerceivedCut()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, kept);
    const std::optional<qsizetype> cut = tsn::userPerceivedCut(text, count);
    // Tests for null and not for empty, so that a row can also expect a cut that keeps nothing.
    QCOMPARE(cut.has_value(), !kept.isNull());
    if (cut)
        QCOMPARE(text.left(*cut), kept);
}

QTEST_GUILESS_MAIN(UnicodeTextTest)
#include "tst_unicodetext.moc"
