/*
 * Checks how a layout wraps children into lines, first as plain arithmetic and then on real
 * widgets. The tables feed the static fittingSize and positions with sizes alone, and the two must
 * break lines by the same rule, or a measured height would not hold what is placed. The widget
 * tests build a FlowLayout on a host that is never shown, set its geometry by hand and read back
 * the children's rectangles. Lines are 6 apart throughout, and neighbours 8 apart except in the
 * exact-fit row.
 */
#include "app/kit/FlowLayout.h"
#include "tests/support/TestSupport.h"

#include <QWidget>
#include <QTest>

using namespace tsn;

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

namespace {
const Sizes threeChildren{{40, 20}, {40, 30}, {40, 20}};

// A thin rule that asks for 1 × 20 and may be drawn at no size.
class Rule : public QWidget {
public:
    // No minimum size is set, so the layout can shrink a Rule to 0 × 0. A widget with a fixed size
    // would be held at that size.
    QSize sizeHint() const override { return {1, 20}; }
};
}

class FlowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measure_data();
    void measure();
    void place_data();
    void place();
    void placingBreaksAgainstGrantedWidth();
    void layoutPlacesWidgets();
    void separatorStandsOnlyBetweenChildrenOfALine_data();
    void separatorStandsOnlyBetweenChildrenOfALine();
};

void FlowLayoutTest::measure_data()
{
    // A value streamed into a row must have exactly its column's type, which is why the spacing is
    // written 8.0 and not 8.
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<std::optional<qreal>>("proposed");
    QTest::addColumn<qreal>("spacing");
    QTest::addColumn<QSizeF>("expected");
    QTest::newRow("no children, no width") << Sizes{} << std::optional<qreal>() << 8.0 << QSizeF(0, 0);
    QTest::newRow("no children, width 200") << Sizes{} << std::optional<qreal>(200) << 8.0 << QSizeF(0, 0);
    // 40 + 8 + 40 = 88 fits into 100, while a third child would need 136. The height is 30 + 6 +
    // 20 = 56.
    QTest::newRow("two lines in 100") << threeChildren << std::optional<qreal>(100) << 8.0 << QSizeF(88, 56);
    QTest::newRow("one line without width") << threeChildren << std::optional<qreal>() << 8.0 << QSizeF(136, 30);
    QTest::newRow("infinite width is no width")
        << threeChildren << std::optional<qreal>(qInf()) << 8.0 << QSizeF(136, 30);
    QTest::newRow("exact fit stays on the line") << Sizes{{50, 10}, {50, 10}} << std::optional<qreal>(100) << 0.0
                                                 << QSizeF(100, 10);
    QTest::newRow("wide child reports the proposal") << Sizes{{300, 20}} << std::optional<qreal>(200) << 8.0
                                                     << QSizeF(200, 20);
    QTest::newRow("width 0: a line each") << threeChildren << std::optional<qreal>(0) << 8.0
                                          << QSizeF(0, 20 + 30 + 20 + 2 * 6);
}

void FlowLayoutTest::measure()
{
    QFETCH(Sizes, sizes);
    QFETCH(std::optional<qreal>, proposed);
    QFETCH(qreal, spacing);
    QFETCH(QSizeF, expected);
    QCOMPARE(FlowLayout::fittingSize(sizes, proposed, spacing, 6), expected);
}

void FlowLayoutTest::place_data()
{
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<Points>("expected");
    QTest::newRow("second line below the taller child")
        << threeChildren << QRectF(0, 0, 100, 56) << Points{{0, 0}, {48, 0}, {0, 36}};
    QTest::newRow("offset rectangle") << threeChildren << QRectF(10, 5, 100, 56)
                                      << Points{{10, 5}, {58, 5}, {10, 41}};
    QTest::newRow("wide child alone at x 0") << Sizes{{300, 20}, {40, 20}} << QRectF(0, 0, 200, 46)
                                             << Points{{0, 0}, {0, 26}};
    QTest::newRow("wide child after a small one") << Sizes{{40, 20}, {300, 20}} << QRectF(0, 0, 200, 46)
                                                  << Points{{0, 0}, {0, 26}};
}

void FlowLayoutTest::place()
{
    QFETCH(Sizes, sizes);
    QFETCH(QRectF, rect);
    QFETCH(Points, expected);
    QCOMPARE(FlowLayout::positions(sizes, rect, 8, 6), expected);
}

void FlowLayoutTest::placingBreaksAgainstGrantedWidth()
{
    // Measured for 136 (one line), then granted only 90: placing wraps anew.
    QCOMPARE(FlowLayout::fittingSize(threeChildren, std::nullopt, 8, 6), QSizeF(136, 30));
    // The third child lands at y 36, below the granted height of 30, so the width alone decides
    // where lines break. The parentheses around Points keep its commas from splitting the macro's
    // arguments.
    QCOMPARE(FlowLayout::positions(threeChildren, QRectF(0, 0, 90, 30), 8, 6), (Points{{0, 0}, {48, 0}, {0, 36}}));
}

void FlowLayoutTest::layoutPlacesWidgets()
{
    QWidget host;
    auto *flow = new FlowLayout(8, 6, &host);
    QList<QWidget *> chips;
    for (const QSize size : {QSize(40, 20), QSize(40, 30), QSize(40, 20), QSize(40, 20)}) {
        auto *chip = new QWidget;
        chip->setFixedSize(size);
        flow->addWidget(chip);
        chips << chip;
    }
    chips[3]->hide(); // takes no place
    // Three visible chips need 3 × 40 + 2 × 8 = 136; counting the hidden one would give 184.
    QCOMPARE(flow->sizeHint(), QSize(136, 30));
    // The minimum is the widest child by the tallest child, taken separately.
    QCOMPARE(flow->minimumSize(), QSize(40, 30));
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->heightForWidth(100), 56);
    QCOMPARE(flow->heightForWidth(136), 30);

    flow->setGeometry(QRect(0, 0, 100, 56));
    QCOMPARE(chips[0]->geometry(), QRect(0, 0, 40, 20));
    QCOMPARE(chips[1]->geometry(), QRect(48, 0, 40, 30));
    QCOMPARE(chips[2]->geometry(), QRect(0, 36, 40, 20));
}

void FlowLayoutTest::separatorStandsOnlyBetweenChildrenOfALine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QRect>>("expected"); // a, separator, b, separator, c
    // a (40) | b (40) | c (40), 8 apart; the separators 1 wide.
    QTest::newRow("one line") << 200 << QList<QRect>{{0, 0, 40, 20}, {48, 0, 1, 20}, {57, 0, 40, 20},
                                                     {105, 0, 1, 20}, {114, 0, 40, 20}};
    // Regression: the first line of the media header ended with a lone separator.
    QTest::newRow("no separator at the end of a line")
        << 110 << QList<QRect>{{0, 0, 40, 20}, {48, 0, 1, 20}, {57, 0, 40, 20}, {105, 0, 0, 0}, {0, 26, 40, 20}};
    // After a and a separator, b would end at 57 + 40 = 97, past 60. Both separators therefore get
    // no size, and the lines start at 0, 26 and 52.
    QTest::newRow("nor at the start of the next")
        << 60 << QList<QRect>{{0, 0, 40, 20}, {48, 0, 0, 0}, {0, 26, 40, 20}, {48, 26, 0, 0}, {0, 52, 40, 20}};
}

void FlowLayoutTest::separatorStandsOnlyBetweenChildrenOfALine()
{
    QFETCH(int, width);
    QFETCH(QList<QRect>, expected);
    QWidget host;
    auto *flow = new FlowLayout(8, 6, &host);
    QList<QWidget *> children;
    for (int i = 0; i < 5; ++i) {
        QWidget *child = i % 2 ? new Rule : new QWidget;
        if (i % 2) {
            flow->addSeparator(child);
        } else {
            child->setFixedSize(40, 20);
            flow->addWidget(child);
        }
        children << child;
    }
    const int height = flow->heightForWidth(width);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get a height.
    QCOMPARE(height, expected.last().bottom() + 1);
    flow->setGeometry(QRect(0, 0, width, height));
    QList<QRect> placed;
    for (QWidget *child : children)
        placed << child->geometry();
    QCOMPARE(placed, expected);

    // A separator taken out is forgotten as one: added again as a child, it ends the line.
    delete flow->takeAt(1);
    // Deleting the layout item leaves the widget alive for reuse. The order is now a, b,
    // separator, c, old separator: c spans 105 to 145, so the last one starts at 145 + 8 = 153.
    flow->addWidget(children[1]);
    flow->setGeometry(QRect(0, 0, 400, 20));
    QCOMPARE(children[1]->geometry(), QRect(153, 0, 1, 20));
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FlowLayoutTest)
#include "tst_flowlayout.moc"
