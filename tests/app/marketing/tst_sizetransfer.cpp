// Designing only the largest iPhone size of a screenshot and making the smaller ones from it.
#include "app/marketing/MarketingSizeTransfer.h"

#include <QTest>

using namespace tsn;
using namespace tsn::MarketingSizeTransfer;

// Table-driven checks for three functions that decide which smaller iPhone screenshots are made
// from a larger one. variantKey reduces a file name to the key of its family, pairs chooses source
// and targets within such families, and expandSelection applies that choice to what the user
// selected. The rows of a _data slot feed the slot of the same name, which Qt Test runs once per
// row. Images are plain name and size values, so no file is read or written.
class SizeTransferTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void variantKey_data();
    void variantKey();
    void pairs_data();
    void pairs();
    void expandSelection_data();
    void expandSelection();
};

namespace {

// "name WxH" → an image.
QList<Image> images(const QStringList &specs)
{
    // The last word after a blank is the size and the words before it are joined again, so names
    // may contain blanks: "x iphone61.png 1179x2556" gives the name "x iphone61.png", width 1179
    // and height 2556. A spec must end in a size with an "x", as both halves are read unchecked.
    QList<Image> result;
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(' '));
        const QStringList size = parts.constLast().split(QLatin1Char('x'));
        result.append({parts.mid(0, parts.size() - 1).join(QLatin1Char(' ')), size.at(0).toInt(), size.at(1).toInt()});
    }
    return result;
}

QStringList written(const QList<Pair> &pairs)
{
    // The order of the pairs is kept, so comparing these texts also checks the order in which
    // pairs are returned.
    QStringList result;
    for (const Pair &pair : pairs)
        result.append(pair.source + QStringLiteral(" > ") + pair.target);
    return result;
}

QStringList sorted(const QSet<QString> &set)
{
    // A QSet has no dependable order, so it is sorted before comparing. Expected lists must be
    // written sorted too, with "a_iphone_61.png" before "a_iphone_69.png".
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

const QString large = QStringLiteral("1320x2868");   // 6.9-inch
const QString large67 = QStringLiteral("1290x2796"); // 6.7-inch, same rank
const QString size65 = QStringLiteral("1284x2778");
const QString size61 = QStringLiteral("1206x2622");
const QString size61b = QStringLiteral("1179x2556");
const QString size55 = QStringLiteral("1242x2208");

} // namespace

void SizeTransferTest::variantKey_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("key"); // null: none

    // The key is lower case and joined by underscores whatever separated the words, which lets
    // files named in different styles meet in one family.
    QTest::newRow("size word with dash") << "01_Home_iPhone-69.png" << "01_home";
    QTest::newRow("blank and underscore") << "01-home iphone_61.png" << "01_home";
    QTest::newRow("dots split too") << "A.B_IPHONE67.png" << "a_b";
    QTest::newRow("every occurrence replaced") << "shot_iphone_61_iphone_61.png" << "shot";
    // The name holds two different size words and just one of them goes: iphone_69 is taken out
    // although iphone_65 stands before it, leaving "x_iphone_65".
    QTest::newRow("first word of the list wins, not the first in the name")
        << "x_iphone_65_iphone_69.png" << "x_iphone_65";
    QTest::newRow("the extension is no part") << "home_iphone_55.iphone_69" << "home";
    // QString() is null here, not merely empty; the test reads that as "no key expected".
    QTest::newRow("no size word") << "home.png" << QString();
    // With the size word removed nothing is left, which must count as no key rather than as an
    // empty one.
    QTest::newRow("nothing but the size word") << "iPhone_69.png" << QString();
    QTest::newRow("the 6.3-inch word groups too") << "a_iphone63.png" << "a";
}

void SizeTransferTest::variantKey()
{
    QFETCH(QString, filename);
    QFETCH(QString, key);
    // A null and an empty QString compare equal, so this line cannot tell a missing key from an
    // empty one. The has_value() check below makes that difference.
    QCOMPARE(MarketingSizeTransfer::variantKey(filename).value_or(QString()), key);
    QCOMPARE(MarketingSizeTransfer::variantKey(filename).has_value(), !key.isNull());
}

void SizeTransferTest::pairs_data()
{
    // Images are written as "name WxH", expected pairs as "source > target".
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("expected");

    const QStringList family{"a_iphone_69.png " + large, "a_iphone_61.png " + size61};
    QTest::newRow("large selected makes the small one") << family << QStringList{"a_iphone_69.png"}
                                                        << QStringList{"a_iphone_69.png > a_iphone_61.png"};
    // Nothing ranks below the 6.1-inch image, so a selected source without targets gives no pair
    // at all.
    QTest::newRow("small one alone is its own source, nothing below")
        << family << QStringList{"a_iphone_61.png"} << QStringList();
    QTest::newRow("nothing selected") << family << QStringList() << QStringList();
    // 1320x2868 and 1290x2796 share the top rank, so the source is ambiguous. No pair comes out
    // even though just one of the two is selected.
    QTest::newRow("two of the top rank give nothing")
        << QStringList{"a_iphone_69.png " + large, "a-iphone-67.png " + large67, "a_iphone_61.png " + size61}
        << QStringList{"a_iphone_69.png"} << QStringList();
    // 1206x2622 and 1179x2556 share a rank, so neither becomes a target. 1284x2778 stands alone on
    // its rank and is still made.
    QTest::newRow("a shared rank is skipped, the others stay targets")
        << QStringList{"x_iphone_69.png " + large, "x_iphone_61.png " + size61, "x iphone61.png " + size61b,
                       "x_iphone_65.png " + size65}
        << QStringList{"x_iphone_69.png"} << QStringList{"x_iphone_69.png > x_iphone_65.png"};
    QTest::newRow("without a size word no family")
        << QStringList{"home.png " + large, "home_small.png " + size61} << QStringList{"home.png"} << QStringList();
    // The name says iphone_61 but 2048x2732 is no iPhone size, so the family has no target left.
    QTest::newRow("an iPad size takes no part")
        << QStringList{"b_iphone_69.png " + large, "b_iphone_61.png 2048x2732"} << QStringList{"b_iphone_69.png"}
        << QStringList();
    // The words are swapped on purpose: the file called 61 has the 1320x2868 pixels and therefore
    // is the source for the file called 69.
    QTest::newRow("the rank comes from the pixels, not the word")
        << QStringList{"c_iphone_69.png " + size61, "c_iphone_61.png " + large} << QStringList{"c_iphone_61.png"}
        << QStringList{"c_iphone_61.png > c_iphone_69.png"};
    QTest::newRow("landscape counts like portrait")
        << QStringList{"d_iphone_69.png 2868x1320", "d_iphone_61.png 2622x1206"} << QStringList{"d_iphone_69.png"}
        << QStringList{"d_iphone_69.png > d_iphone_61.png"};
    // The z images are given first, yet the a family comes out first. Within z the 6.1-inch target
    // precedes the 5.5-inch one, and z_iphone_55.png remains a target although it is selected
    // itself.
    QTest::newRow("families by key, targets by rank then name")
        << QStringList{"z_iphone_69.png " + large, "z_iphone_55.png " + size55, "z_iphone_61.png " + size61,
                       "a_iphone_67.png " + large67, "a_iphone_65.png " + size65}
        << QStringList{"z_iphone_69.png", "z_iphone_55.png", "a_iphone_67.png"}
        << QStringList{"a_iphone_67.png > a_iphone_65.png", "z_iphone_69.png > z_iphone_61.png",
                       "z_iphone_69.png > z_iphone_55.png"};
    // The 6.9-inch image is not selected, so the 6.5-inch one becomes the source. Targets lie
    // below the source, which is why the larger image is not in the result.
    QTest::newRow("a selected middle size is the source when the top is not selected")
        << QStringList{"e_iphone_69.png " + large, "e_iphone_65.png " + size65, "e_iphone_55.png " + size55}
        << QStringList{"e_iphone_65.png"} << QStringList{"e_iphone_65.png > e_iphone_55.png"};
}

void SizeTransferTest::pairs()
{
    QFETCH(QStringList, images);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, expected);
    // The qualified names are needed: inside this slot, pairs alone would mean the slot itself and
    // images the local list. The selection goes in as a set, so its order in the row has no
    // meaning.
    QCOMPARE(written(MarketingSizeTransfer::pairs(::images(images), QSet<QString>(selected.cbegin(), selected.cend()))),
             expected);
}

void SizeTransferTest::expandSelection_data()
{
    // The targets and selection columns must be sorted, because the sets they are compared with
    // are sorted first.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QStringList>("selection");

    QTest::newRow("off: unchanged even with pairs")
        << false << QStringList{"a_iphone_69.png"} << QStringList() << QStringList() << QStringList{"a_iphone_69.png"};
    QTest::newRow("large one selected brings the small one")
        << true << QStringList{"a_iphone_69.png"} << QStringList{"a_iphone_61.png"}
        << QStringList{"a_iphone_69.png > a_iphone_61.png"} << QStringList{"a_iphone_61.png", "a_iphone_69.png"};
    // The small image is still reported as a target, but without a selected source there is no
    // pair and it leaves the selection, which ends up empty.
    QTest::newRow("small one alone is dropped") << true << QStringList{"a_iphone_61.png"}
                                                << QStringList{"a_iphone_61.png"} << QStringList() << QStringList();
    QTest::newRow("both selected: made from the large one")
        << true << QStringList{"a_iphone_69.png", "a_iphone_61.png"} << QStringList{"a_iphone_61.png"}
        << QStringList{"a_iphone_69.png > a_iphone_61.png"} << QStringList{"a_iphone_61.png", "a_iphone_69.png"};
    // home.png has the large pixel size but no size word, so it belongs to no family and passes
    // through. The target of the other family is listed although nothing of that family is
    // selected.
    QTest::newRow("images outside any family stay") << true << QStringList{"home.png"}
                                                    << QStringList{"a_iphone_61.png"} << QStringList()
                                                    << QStringList{"home.png"};
}

void SizeTransferTest::expandSelection()
{
    QFETCH(bool, enabled);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, pairs);
    QFETCH(QStringList, selection);
    // All rows share these three images; just the flag and the selection vary.
    const QList<Image> family = images({"a_iphone_69.png " + large, "a_iphone_61.png " + size61, "home.png " + large});
    const Expansion expansion =
        MarketingSizeTransfer::expandSelection(family, QSet<QString>(selected.cbegin(), selected.cend()), enabled);
    QCOMPARE(sorted(expansion.targets), targets);
    QCOMPARE(written(expansion.pairs), pairs);
    QCOMPARE(sorted(expansion.selection), selection);
}

// The functions work on plain values, so a core application without a GUI is enough. The moc file
// is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(SizeTransferTest)
#include "tst_sizetransfer.moc"
