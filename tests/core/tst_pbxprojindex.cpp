#include "core/PbxprojIndex.h"
#include "core/PbxprojText.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>

using namespace tsn;

class PbxprojIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findAgreesWithSearch();
    void utf8CheckAgreesWithQt();
};

namespace {

// Texts made of pieces of the needles, near misses and multi-byte characters, so that
// matches and false candidates fall on every position of the vector loop and its tail.
QByteArray randomText(QRandomGenerator &random, const QList<QByteArray> &pieces, int maxPieces)
{
    QByteArray text;
    for (int n = random.bounded(maxPieces); n > 0; --n)
        text += pieces[random.bounded(pieces.size())];
    return text;
}

} // namespace

void PbxprojIndexTest::findAgreesWithSearch()
{
    QList<QByteArray> pieces{"x", " ", "\n", "\t", "/", "*", "P", "R", "b", "{", "\xC3\xA9"};
    for (QByteArrayView needle : PbxprojIndex::needles) {
        pieces.append(needle.toByteArray());
        pieces.append(needle.chopped(1).toByteArray());
        pieces.append(needle.sliced(1).toByteArray());
    }
    pieces.append("/* Generated.swift */");
    QRandomGenerator random(20250214);
    for (int round = 0; round < 4000; ++round) {
        const QByteArray text = randomText(random, pieces, 24);
        const PbxprojIndex index(text);
        for (QByteArrayView needle : PbxprojIndex::needles) {
            for (qsizetype from = -1; from <= text.size() + 1; ++from) {
                if (index.find(needle, from) != PbxprojText::find(text, needle, from))
                    QFAIL(qPrintable(QStringLiteral("text '%1', needle '%2', from %3")
                                         .arg(QString::fromUtf8(text), QString::fromUtf8(needle))
                                         .arg(from)));
            }
        }
    }
    QCOMPARE(PbxprojIndex("a lane :b").find(QByteArrayView("lane :")), 2);
}

// The check goes piece by piece over the bytes above 0x7F; it must judge every split of a
// character, every fault and every alignment as Qt judges the whole text.
void PbxprojIndexTest::utf8CheckAgreesWithQt()
{
    const QList<QByteArray> pieces{
        "a",  "0123456789abcdef", "\n",   "\xC3\xA9",         "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xC3", "\xE2\x82",       "\x80", "\xBF",             "\xC0\x80",     "\xED\xA0\x80",
        "\xF4\x90\x80\x80",       "\xFF", "\xEF\xBB\xBF",     "\xE0\x80\xAF", "PRODUCT_BUNDLE_IDENTIFIER"};
    QRandomGenerator random(42);
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mostly long valid runs with at most one odd piece, so faults sit anywhere.
        QByteArray text = randomText(random, pieces.first(6), 30);
        if (random.bounded(2))
            text.insert(random.bounded(text.size() + 1), pieces[random.bounded(pieces.size())]);
        const bool expected = QByteArrayView(text).isValidUtf8();
        invalid += expected ? 0 : 1;
        if (PbxprojIndex(text).isValidUtf8() != expected)
            QFAIL(qPrintable(QStringLiteral("text %1").arg(QString::fromLatin1(text.toHex(' ')))));
    }
    QVERIFY(invalid > 1000);
}

QTEST_GUILESS_MAIN(PbxprojIndexTest)
#include "tst_pbxprojindex.moc"
