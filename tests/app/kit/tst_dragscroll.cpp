// A list that reorders by dragging, scrolled while the drag runs: at its edges, the faster
// the nearer, and with the wheel, although the drag loop swallows the wheel and the mouse
// moves; a drag told the pointer anew after each step. Qt's drag loop does not run
// offscreen: a filter that swallows as that loop does stands in for it.
#include "app/kit/DragScroll.h"
#include "app/kit/ProjectScroll.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using namespace tsn;

namespace {

// What Qt's drag loop does with the events of the application while a drag runs: it takes
// the mouse moves to move the drag and swallows them and the wheel.
class SwallowingDragLoop : public QObject {
public:
    SwallowingDragLoop() { qApp->installEventFilter(this); }
    ~SwallowingDragLoop() override { qApp->removeEventFilter(this); }

    QList<QPoint> moves; // where the loop was told the pointer is
    int wheels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            moves.append(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            ++wheels;
            return true;
        }
        return false;
    }
};

// A step of the list: it takes a dragged step, so that the drag's moves go to it.
class StepLine : public QLabel {
public:
    StepLine(const QString &text, QWidget *parent) : QLabel(text, parent) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
};

// A window with a list of 60 steps in a scroll area 200 pixels high.
struct ListWindow {
    QWidget window;
    QScrollArea *area;
    QList<QLabel *> rows;

    ListWindow()
    {
        window.resize(400, 300);
        auto *column = new QVBoxLayout(&window);
        area = new QScrollArea(&window);
        area->setFixedSize(300, 200);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        for (int i = 0; i < 60; ++i) {
            rows.append(new StepLine(QStringLiteral("Schritt %1").arg(i + 1), content));
            list->addWidget(rows.last());
        }
        area->setWidget(content);
        column->addWidget(area);
        column->addStretch(1);
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }
    QRect view() const { return QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size()); }

    // The pointer at `global`, as the window system tells the window during the drag.
    void moveMouse(QPoint global)
    {
        QWindow *handle = window.windowHandle();
        const QPointF local = handle->mapFromGlobal(global);
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
    }

    void wheel(QPoint global, int angle)
    {
        QWindow *handle = window.windowHandle();
        const QPointF local = handle->mapFromGlobal(global);
        QWheelEvent event(local, global, QPoint(), QPoint(0, angle), Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(handle, &event);
    }
};

// The list shown, and a drag of one of its steps running over it: the scroll made as the
// drag starts, then the drag loop, which takes over the events at its first turn.
struct Dragging {
    ListWindow list;
    std::unique_ptr<DragScroll> scroll;
    std::unique_ptr<SwallowingDragLoop> loop;

    bool start()
    {
        list.window.show();
        if (!QTest::qWaitForWindowExposed(&list.window))
            return false;
        scroll = std::make_unique<DragScroll>(list.rows.at(3));
        loop = std::make_unique<SwallowingDragLoop>();
        QTest::qWait(1);
        return true;
    }
};

// The bar's value after `ms` milliseconds with nothing else happening.
int valueAfter(const ListWindow &list, int ms)
{
    QTest::qWait(ms);
    return list.bar()->value();
}

} // namespace

class DragScrollTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edgesScroll_data();
    void edgesScroll();
    void dragToldThePointerAnew();
    void wheelScrollsWhileDragging();
    void pointerBesideTheListScrollsNothing();
    void pinnedHeaderIsThePagesTopEdge();
};

void DragScrollTest::edgesScroll_data()
{
    QTest::addColumn<bool>("mouse"); // the pointer comes as mouse moves, else as drag moves
    QTest::newRow("mouse moves (X11)") << true;
    QTest::newRow("drag moves (Wayland, macOS)") << false;
}

// Near the bottom edge the list scrolls down, faster at the edge than further in; in the
// middle it stands; past the top edge it scrolls back up to the start.
void DragScrollTest::edgesScroll()
{
    QFETCH(bool, mouse);
    Dragging drag;
    QVERIFY(drag.start());
    ListWindow &list = drag.list;
    QVERIFY(list.bar()->maximum() > 600);
    QMimeData data;
    QWidget *row = list.rows.at(3);
    if (!mouse) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(enter.isAccepted());
    }
    const auto point = [&](QPoint global) {
        if (mouse) {
            list.moveMouse(global);
        } else {
            QDragMoveEvent move(row->mapFromGlobal(global), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(row, &move);
        }
    };
    const QRect view = list.view();

    point(QPoint(view.center().x(), view.bottom() - DragScroll::edge + 4)); // just inside the band
    QTRY_VERIFY(list.bar()->value() > 0);
    int before = list.bar()->value();
    const int slow = valueAfter(list, 200) - before;
    point(QPoint(view.center().x(), view.bottom() + 10)); // past the edge
    before = list.bar()->value();
    const int fast = valueAfter(list, 200) - before;
    QVERIFY2(fast > 2 * slow && slow > 0, qPrintable(QStringLiteral("%1 then %2").arg(slow).arg(fast)));

    point(view.center());
    before = valueAfter(list, 50);
    QCOMPARE(valueAfter(list, 150), before);

    point(QPoint(view.center().x(), view.top() - 30));
    QTRY_COMPARE(list.bar()->value(), 0);
    QCOMPARE(drag.loop->wheels, 0);
}

// The list moves under a pointer that stands still: the drag is told the pointer again
// after each step, so that it aims at the step now under it.
void DragScrollTest::dragToldThePointerAnew()
{
    Dragging drag;
    QVERIFY(drag.start());
    ListWindow &list = drag.list;
    const SwallowingDragLoop &loop = *drag.loop;
    const QPoint still(list.view().center().x(), list.view().bottom() - 2);
    list.moveMouse(still);
    QTRY_VERIFY(list.bar()->value() > 0);
    QTRY_VERIFY(loop.moves.size() > 3);
    for (const QPoint &told : std::as_const(loop.moves))
        QCOMPARE(told, still);
    // Standing in the middle, nothing moves and nothing is told.
    list.moveMouse(list.view().center());
    QTest::qWait(50);
    const qsizetype told = loop.moves.size();
    QTest::qWait(100);
    QCOMPARE(loop.moves.size(), told);
}

// The wheel over the list scrolls it by the lines a wheel step scrolls, while the drag loop
// swallows every wheel event; once the drag is over, the loop's swallowing is all there is.
void DragScrollTest::wheelScrollsWhileDragging()
{
    Dragging drag;
    QVERIFY(drag.start());
    ListWindow &list = drag.list;
    const SwallowingDragLoop &loop = *drag.loop;
    const QPoint over = list.view().center();
    list.wheel(over, -120);
    const int step = QApplication::wheelScrollLines() * list.bar()->singleStep();
    QCOMPARE(list.bar()->value(), step);
    list.wheel(over, 120);
    QCOMPARE(list.bar()->value(), 0);
    QCOMPARE(loop.wheels, 0);

    drag.scroll.reset();
    list.wheel(over, -120);
    QCOMPARE(list.bar()->value(), 0);
    QCOMPARE(loop.wheels, 1);
}

// A pointer at the height of the list's edge but beside it (another pane) scrolls nothing.
void DragScrollTest::pointerBesideTheListScrollsNothing()
{
    Dragging drag;
    QVERIFY(drag.start());
    ListWindow &list = drag.list;
    list.moveMouse(QPoint(list.view().right() + 40, list.view().bottom() - 2));
    list.wheel(QPoint(list.view().right() + 40, list.view().center().y()), -120);
    QTest::qWait(150);
    QCOMPARE(list.bar()->value(), 0);
    QCOMPARE(drag.loop->wheels, 1);
}

// On a project page the tab bar pins over the top of the list as it scrolls: dragging a
// step just below the bar, where the list shows its first line, scrolls it up.
void DragScrollTest::pinnedHeaderIsThePagesTopEdge()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    QList<QWidget *> rows;
    for (int i = 0; i < 60; ++i) {
        rows.append(new StepLine(QStringLiteral("Schritt %1").arg(i + 1), content));
        column->addWidget(rows.last());
    }
    auto *sticky = new QLabel(QStringLiteral("Medien · Metadaten · Aufnahme · Automation · Agent"));
    sticky->setFixedHeight(80);
    ProjectScroll page(new QLabel(QStringLiteral("Kraftstoff")), sticky, content);
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollBar *bar = page.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(page.isHeaderPinned());
    const int start = bar->value();

    DragScroll scroll(rows.at(30));
    SwallowingDragLoop loop;
    QTest::qWait(1);
    const QWidget *header = page.header();
    const int headerBottom = header->mapToGlobal(QPoint(0, header->height())).y();
    const QPoint below(page.viewport()->mapToGlobal(page.viewport()->rect().center()).x(), headerBottom + 6);
    QVERIFY(below.y() > page.viewport()->mapToGlobal(QPoint(0, 0)).y() + DragScroll::edge); // past the viewport's band
    const QPointF local = page.windowHandle()->mapFromGlobal(below);
    QMouseEvent move(QEvent::MouseMove, local, local, below, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.windowHandle(), &move);
    QTRY_VERIFY(bar->value() < start);
}

QTEST_MAIN(DragScrollTest)
#include "tst_dragscroll.moc"
