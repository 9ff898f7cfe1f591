/*
 * Gives a RunLogText one list of lines and then a second, and checks that exactly the second is
 * shown, scrolled to its end. The data rows cover lists that grow, shift, share nothing or become
 * empty.
 */
#include "app/runs/LaneRunProgress.h"
#include "app/runs/RunLogText.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace tsn;

namespace {

// "Zeile first" … "Zeile last".
QStringList numbered(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines.append(QStringLiteral("Zeile %1").arg(i));
    return lines;
}

} // namespace

class RunLogTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownLinesFollowTheList_data();
    void shownLinesFollowTheList();
};

void RunLogTextTest::shownLinesFollowTheList_data()
{
    const int cap = int(LaneRunProgress::maxRecentLines);
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("first lines, an empty one among them") << QStringList() << QStringList{"a", "", "b"};
    QTest::newRow("lines added below the cap") << numbered(1, 10) << numbered(1, 15);
    // The list keeps its length while 150 lines leave at the top and 150 join at the bottom, so a
    // change cannot be told from the count.
    QTest::newRow("lines added past the cap: the oldest leave") << numbered(1, cap) << numbered(151, cap + 150);
    QTest::newRow("a burst of more lines than the cap") << numbered(1, cap) << numbered(cap + 1, 2 * cap);
    QTest::newRow("a new, shorter log") << numbered(1, cap) << QStringList{"neu"};
    QTest::newRow("emptied") << numbered(1, 10) << QStringList();
    // Both lines are empty, so only the number of blocks shows that one was added.
    QTest::newRow("an empty line after an empty line") << QStringList{""} << QStringList{"", ""};
}

void RunLogTextTest::shownLinesFollowTheList()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    RunLogText log(10);
    log.resize(500, 300);
    log.show();
    // Scroll positions mean something only once the widget has its real size.
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setLines(before);
    log.setLines(after);
    QCOMPARE(log.toPlainText(), after.join(QLatin1Char('\n')));
    // A text document has at least one block, so an empty list still gives 1.
    QCOMPARE(log.blockCount(), std::max<int>(1, int(after.size())));
    QCOMPARE(log.lines(), after);
    QVERIFY(log.followsEnd());
    QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
    if (!after.isEmpty())
        QCOMPARE(log.document()->lastBlock().text(), after.last());
}

QTEST_MAIN(RunLogTextTest)
#include "tst_runlogtext.moc"
