/*
 * Checks where the three stacked parts of a scrolling page, a part that scrolls away, a sticky
 * header and the content, end up as the vertical scroll bar moves. Each test builds a
 * ProjectScroll from blocks of fixed height, shows it through showAndSettle and compares positions
 * mapped into the viewport. Expected values are therefore plain sums of the block heights, plus
 * one pixel for the header's divider. Scrolling goes straight through the scroll bar's value, and
 * all but the growing sticky part are read back without waiting.
 */
#include "app/kit/ProjectScroll.h"
#include "tests/support/TestSupport.h"

#include <QScrollBar>
#include <QTest>

using namespace tsn;

namespace {

// The height is fixed in every case; a negative width leaves the width to the layout. The widget
// has no parent yet.
QWidget *block(int height, int width = -1)
{
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    if (width >= 0)
        widget->setFixedWidth(width);
    return widget;
}

// Where a part of the page sits in the visible area.
QPoint inView(const ProjectScroll &scroll, const QWidget *part) { return part->mapTo(scroll.viewport(), QPoint(0, 0)); }

void showAndSettle(ProjectScroll &scroll)
{
    scroll.resize(400, 300);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    // Layout requests are posted events, so they must be delivered before any geometry is read.
    QCoreApplication::processEvents();
}

} // namespace

class ProjectScrollTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partsFollowEachOtherWithoutGaps();
    void headerPinsAndReleases();
    void emptyScrollAwayPinsFromTheStart();
    void shortContentDoesNotScroll();
    void narrowStickyStaysLeftOnAFullWidthBar();
    void tabBarStretchesTheTabsBar();
    void tallScrollAwayHidesHeaderUntilScrolledPast();
    void growingStickyPushesContentDown();
};

void ProjectScrollTest::partsFollowEachOtherWithoutGaps()
{
    ProjectScroll scroll(block(120), block(40), block(1000));
    showAndSettle(scroll);
    QCOMPARE(inView(scroll, scroll.scrollAway()).y(), 0);
    QCOMPARE(inView(scroll, scroll.header()).y(), 120);
    QCOMPARE(scroll.header()->height(), 41); // the sticky part and its divider
    // 120 of scroll-away part + 40 of sticky part + 1 of divider = 161.
    QCOMPARE(inView(scroll, scroll.content()).y(), 161);
    QVERIFY(!scroll.isHeaderPinned());
}

void ProjectScrollTest::headerPinsAndReleases()
{
    ProjectScroll scroll(block(120), block(40), block(1000));
    showAndSettle(scroll);
    scroll.verticalScrollBar()->setValue(60);
    QCOMPARE(inView(scroll, scroll.header()).y(), 60); // still scrolling with the page
    QVERIFY(!scroll.isHeaderPinned());

    // 400 is well past the header's own place at 120. If it still moved with the page it would sit
    // at 120 - 400 = -280.
    scroll.verticalScrollBar()->setValue(400);
    QVERIFY(scroll.isHeaderPinned());
    QCOMPARE(inView(scroll, scroll.header()).y(), 0);
    QCOMPARE(inView(scroll, scroll.content()).y(), 161 - 400); // content runs on beneath it
    // The hit test below uses page coordinates: with the page scrolled by 400, y = 405 is 5 pixels
    // below the visible top, inside the 41 pixel header. The content covers that spot too, so the
    // answer depends on stacking order.
    QVERIFY(scroll.header()->isVisible());
    // The header lies over the content, not under it.
    QCOMPARE(scroll.widget()->childAt(10, 400 + 5), scroll.header());

    scroll.verticalScrollBar()->setValue(0);
    QVERIFY(!scroll.isHeaderPinned());
    QCOMPARE(inView(scroll, scroll.header()).y(), 120);
}

void ProjectScrollTest::emptyScrollAwayPinsFromTheStart()
{
    // With no part above it, the header's own place is already y = 0, so any scrolling pins it.
    ProjectScroll scroll(nullptr, block(40), block(1000));
    showAndSettle(scroll);
    QCOMPARE(inView(scroll, scroll.header()).y(), 0);
    scroll.verticalScrollBar()->setValue(250);
    QCOMPARE(inView(scroll, scroll.header()).y(), 0);
    QVERIFY(scroll.isHeaderPinned());
}

void ProjectScrollTest::shortContentDoesNotScroll()
{
    // The page needs 50 + 41 + 60 = 151 pixels of the 300 available, which leaves no scroll range.
    ProjectScroll scroll(block(50), block(40), block(60));
    showAndSettle(scroll);
    QCOMPARE(scroll.verticalScrollBar()->maximum(), 0);
    QCOMPARE(inView(scroll, scroll.header()).y(), 50);
    QCOMPARE(inView(scroll, scroll.content()).y(), 91);
}

void ProjectScrollTest::narrowStickyStaysLeftOnAFullWidthBar()
{
    ProjectScroll scroll(block(50), block(40, 120), block(1000));
    showAndSettle(scroll);
    // Measured rather than taken as 400, since a vertical scroll bar may take room from the
    // viewport.
    const int width = scroll.viewport()->width();
    QCOMPARE(scroll.sticky()->geometry(), QRect(0, 0, 120, 40));
    QCOMPARE(scroll.header()->width(), width);
    // The divider is recognised by its geometry alone: a child other than the sticky part, 1 pixel
    // high, as wide as the viewport and right below the 40 pixel sticky part.
    const auto dividers = scroll.header()->findChildren<QWidget *>();
    bool fullWidthLine = false;
    for (const QWidget *child : dividers)
        fullWidthLine |= child != scroll.sticky() && child->height() == 1 && child->width() == width && child->y() == 40;
    QVERIFY(fullWidthLine);
}

void ProjectScrollTest::tabBarStretchesTheTabsBar()
{
    // A tab's bar of buttons alone, narrower than the page, under a tab bar that spans it:
    // both span the page.
    auto *tabBar = block(30);
    tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ProjectScroll scroll(block(50), ProjectScroll::stickyBars(tabBar, block(40, 120)), block(1000));
    showAndSettle(scroll);
    QCOMPARE(scroll.sticky()->width(), scroll.viewport()->width());
    QCOMPARE(tabBar->width(), scroll.viewport()->width());

    // Without a tab bar, the bar keeps its own width.
    ProjectScroll alone(block(50), ProjectScroll::stickyBars(nullptr, block(40, 120)), block(1000));
    showAndSettle(alone);
    QCOMPARE(alone.sticky()->width(), 120);
}

void ProjectScrollTest::tallScrollAwayHidesHeaderUntilScrolledPast()
{
    ProjectScroll scroll(block(900), block(40), block(1000));
    showAndSettle(scroll);
    // The header's own place is y = 900, below the viewport, and it is not pulled into view from
    // there. It enters by scrolling: at 850 it sits at 900 - 850 = 50, and at 1200 it has pinned.
    QVERIFY(inView(scroll, scroll.header()).y() >= scroll.viewport()->height());
    scroll.verticalScrollBar()->setValue(850);
    QCOMPARE(inView(scroll, scroll.header()).y(), 50);
    scroll.verticalScrollBar()->setValue(1200);
    QCOMPARE(inView(scroll, scroll.header()).y(), 0);
    QVERIFY(scroll.isHeaderPinned());
}

void ProjectScrollTest::growingStickyPushesContentDown()
{
    ProjectScroll scroll(block(100), block(40), block(1000));
    showAndSettle(scroll);
    // The new height reaches the page through a later layout pass, so the position is polled: 100
    // + 70 + 1 = 171.
    scroll.sticky()->setFixedHeight(70);
    QTRY_COMPARE(inView(scroll, scroll.content()).y(), 171);
    QCOMPARE(scroll.header()->height(), 71);
}

QTEST_MAIN(ProjectScrollTest)
#include "tst_projectscroll.moc"
