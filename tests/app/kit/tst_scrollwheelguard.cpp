// The mouse wheel over a value control inside a scrolling pane scrolls the pane until the
// user focuses the control; a focused control, and one outside any pane, takes the wheel.
#include "app/kit/ScrollWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

using namespace tsn;

namespace {

enum class Kind { Slider, Combo, Spin, DoubleSpin };

// A control of `kind` set to the middle of its range, and a way to read its value.
struct Control {
    QWidget *widget = nullptr;
    std::function<double()> value;
};

Control makeControl(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Slider: {
        auto *slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 100);
        slider->setValue(50);
        return {slider, [slider] { return double(slider->value()); }};
    }
    case Kind::Combo: {
        auto *combo = new QComboBox(parent);
        combo->addItems({"Normal", "Medium", "Halbfett", "Fett", "Schwer"});
        combo->setCurrentIndex(2);
        return {combo, [combo] { return double(combo->currentIndex()); }};
    }
    case Kind::Spin: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(1, 6);
        spin->setValue(3);
        return {spin, [spin] { return double(spin->value()); }};
    }
    case Kind::DoubleSpin: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setRange(0.05, 0.1);
        spin->setDecimals(3);
        spin->setSingleStep(0.001);
        spin->setValue(0.072);
        return {spin, [spin] { return spin->value(); }};
    }
    }
    return {};
}

// One notch of a mouse wheel over the middle of `widget`, turned towards the user (down
// the page) or away from the user (up the page), delivered as the window system delivers it: to the innermost widget under the pointer,
// spontaneous, so that Qt gives wheel focus and passes an ignored wheel on to the parents.
enum class Turn { Down, Up };

void turnWheel(QWidget *widget, Turn turn = Turn::Down)
{
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(inWindow);
    QVERIFY(target);
    const QPointF local = target->mapFrom(window, QPointF(inWindow));
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, turn == Turn::Down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class ScrollWheelGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wheelScrollsThePaneOverAControl_data();
    void wheelScrollsThePaneOverAControl();
    void controlOutsideAPaneTakesTheWheel();
};

void ScrollWheelGuardTest::initTestCase()
{
    ScrollWheelGuard::install();
    QCOMPARE(ScrollWheelGuard::install(), qApp->findChild<ScrollWheelGuard *>()); // once
}

void ScrollWheelGuardTest::wheelScrollsThePaneOverAControl_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("slider") << Kind::Slider;
    QTest::newRow("combo box") << Kind::Combo;
    QTest::newRow("spin box") << Kind::Spin;
    QTest::newRow("double spin box") << Kind::DoubleSpin;
}

// Regression: turning the wheel over the font size slider of the composer's settings
// column, which scrolls, changed the size instead of scrolling the column.
void ScrollWheelGuardTest::wheelScrollsThePaneOverAControl()
{
    QFETCH(Kind, kind);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *elsewhere = new QPushButton("Anderswo", &window);
    column->addWidget(elsewhere);
    auto *pane = new QScrollArea(&window);
    pane->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->addSpacing(200);
    const Control control = makeControl(kind, content);
    rows->addWidget(control.widget);
    rows->addSpacing(2000);
    pane->setWidget(content);
    column->addWidget(pane);
    window.resize(320, 400);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());

    QScrollBar *bar = pane->verticalScrollBar();
    const double before = control.value();
    // At the top there is nothing to scroll up to; the control keeps its value all the same.
    turnWheel(control.widget, Turn::Up);
    QCOMPARE(control.value(), before);
    QCOMPARE(bar->value(), 0);

    turnWheel(control.widget, Turn::Down);
    QCOMPARE(control.value(), before);
    QVERIFY(!control.widget->hasFocus()); // the wheel gives no focus either
    QVERIFY2(bar->value() > 0, "the pane did not scroll");

    // Once the user has focused the control, the wheel is for it.
    const int scrolled = bar->value();
    control.widget->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(control.widget->hasFocus());
    turnWheel(control.widget, Turn::Down);
    QVERIFY2(control.value() != before, "the focused control ignored the wheel");
    QCOMPARE(bar->value(), scrolled);
}

void ScrollWheelGuardTest::controlOutsideAPaneTakesTheWheel()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *elsewhere = new QPushButton("Anderswo", &window);
    column->addWidget(elsewhere);
    const Control control = makeControl(Kind::Combo, &window);
    column->addWidget(control.widget);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    const double before = control.value();
    turnWheel(control.widget);
    QVERIFY(control.value() != before);
}

QTEST_MAIN(ScrollWheelGuardTest)
#include "tst_scrollwheelguard.moc"
