/*
 * Checks the byte search and the two trimming functions of PbxprojText. The search is compared
 * with QByteArrayView::indexOf on random texts and then held to fixed results at its edges.
 * Trimming runs over a table in which each text has two expected results, one for spaces and one
 * for white space.
 */
#include "core/PbxprojText.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>

using namespace tsn;

class PbxprojTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findAgreesWithIndexOf();
    void findEdges();
    void trimming_data();
    void trimming();
};

// The vector search must find exactly what a plain search finds, at every alignment and
// near both ends; a small alphabet makes near misses frequent.
void PbxprojTextTest::findAgreesWithIndexOf()
{
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(20240521);
    const auto randomText = [&random](qsizetype length) {
        QByteArray text(length, Qt::Uninitialized);
        for (char &c : text)
            c = "ab/* \n"[random.bounded(6)];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = randomText(random.bounded(0, 120));
        // About one needle in four is cut from a non-empty text, so that real matches occur often.
        // It has up to 19 bytes, fewer where the text ends first; the others are random with 1 to
        // 5 bytes.
        const QByteArray needle = random.bounded(4) == 0 && !text.isEmpty()
                                      ? text.mid(random.bounded(text.size()), random.bounded(1, 20))
                                      : randomText(random.bounded(1, 6));
        // The upper bound is exclusive, so the start reaches size + 1, one past the last valid
        // position, where the answer must be -1.
        const qsizetype from = random.bounded(qsizetype(0), text.size() + 2);
        const qsizetype expected = from > text.size() ? -1 : QByteArrayView(text).indexOf(needle, from);
        if (PbxprojText::find(text, needle, from) != expected)
            QFAIL(qPrintable(QStringLiteral("text '%1', needle '%2', from %3")
                                 .arg(QString::fromLatin1(text), QString::fromLatin1(needle))
                                 .arg(from)));
    }
}

void PbxprojTextTest::findEdges()
{
    const QByteArray text = QByteArray(40, 'x') + "MARKETING_VERSION = 1.0;";
    // The match ends on the last byte of the text. Starting at 41 skips its first letter, and the
    // needle "1.0;x" would need one byte more than there is.
    QCOMPARE(PbxprojText::find(text, "MARKETING_VERSION = 1.0;"), 40);
    QCOMPARE(PbxprojText::find(text, "MARKETING_VERSION = 1.0;", 41), -1);
    QCOMPARE(PbxprojText::find(text, "1.0;x"), -1);
    // An empty needle is found even at the very end.
    QCOMPARE(PbxprojText::find(text, "", text.size()), text.size());
    // A negative start finds nothing; it does not count from the end as in QByteArray::indexOf.
    QCOMPARE(PbxprojText::find(text, "x", -1), -1);
    QCOMPARE(PbxprojText::find("ab", "abc"), -1);
}

void PbxprojTextTest::trimming_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("spaces");     // trimmed of spaces
    QTest::addColumn<QByteArray>("whiteSpace"); // trimmed of white space
    QTest::newRow("ASCII") << QByteArray(" \tv a\t ") << QByteArray("v a") << QByteArray("v a");
    QTest::newRow("line breaks are no spaces") << QByteArray("\nv\r") << QByteArray("\nv\r") << QByteArray("v");
    QTest::newRow("no-break and ideographic space")
        << QByteArray("\xC2\xA0v\xE3\x80\x80") << QByteArray("v") << QByteArray("v");
    // U+2028 and U+0085 separate lines, so only the white space variant removes them.
    QTest::newRow("line and next-line separators")
        << QByteArray("\xE2\x80\xA8v\xC2\x85") << QByteArray("\xE2\x80\xA8v\xC2\x85") << QByteArray("v");
    // The last character is U+200B, the zero width space, which neither variant trims.
    QTest::newRow("other letters stay") << QByteArray("\xC3\xA9v\xE2\x80\x8B") << QByteArray("\xC3\xA9v\xE2\x80\x8B")
                                        << QByteArray("\xC3\xA9v\xE2\x80\x8B");
    QTest::newRow("only spaces") << QByteArray(" \xE2\x80\x83 ") << QByteArray() << QByteArray();
}

void PbxprojTextTest::trimming()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, spaces);
    QFETCH(QByteArray, whiteSpace);
    QCOMPARE(PbxprojText::trimmedSpaces(text).toByteArray(), spaces);
    QCOMPARE(PbxprojText::trimmedWhiteSpace(text).toByteArray(), whiteSpace);
}

QTEST_GUILESS_MAIN(PbxprojTextTest)
#include "tst_pbxprojtext.moc"
