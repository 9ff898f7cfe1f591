/*
 * Tests a widget that sets the minimum and maximum size of the window it is placed in. The limits
 * come from a static function, checked first with plain rectangles; the window tests then compare
 * real windows with its result for their own screen. Those wait until the window is exposed before
 * they read any size.
 */
#include "app/shell/WindowSizeConfigurator.h"
#include "tests/support/TestSupport.h"

#include <QScreen>

using namespace tsn;

class WindowSizeConfiguratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maximumSize_data();
    void maximumSize();
    void sizesTheWindowThatHostsIt();
    void withoutScreenOnlyTheMinimum();
    void takenOutOfItsWindowChangesNothing();
};

void WindowSizeConfiguratorTest::maximumSize_data()
{
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QSize>("maximum");
    // The height is 875 - 4 = 871; the rectangle's offset of 25 plays no part.
    QTest::newRow("wide screen") << QSize(900, 600) << QRect(0, 25, 1440, 875) << QSize(1440, 871);
    // 603 - 4 = 599 would fall below the minimum, so 600 is used. One point more, as in the next
    // row, gives exactly 600.
    QTest::newRow("low screen keeps the minimum height") << QSize(900, 600) << QRect(0, 0, 1280, 603)
                                                         << QSize(1280, 600);
    QTest::newRow("exactly 4 points taller") << QSize(900, 600) << QRect(0, 0, 1280, 604) << QSize(1280, 600);
    // Both sides are raised: 800 to 900 and 596 to 600. The maximum is thus not below the minimum,
    // even if the window then exceeds the screen.
    QTest::newRow("narrow screen keeps the minimum width") << QSize(900, 600) << QRect(0, 0, 800, 600)
                                                           << QSize(900, 600);
}

void WindowSizeConfiguratorTest::maximumSize()
{
    QFETCH(QSize, minimum);
    QFETCH(QRect, visible);
    QFETCH(QSize, maximum);
    QCOMPARE(WindowSizeConfigurator::maximumSize(minimum, visible), std::optional(maximum));
    QVERIFY(!WindowSizeConfigurator::maximumSize(minimum, std::nullopt));
}

void WindowSizeConfiguratorTest::sizesTheWindowThatHostsIt()
{
    QWidget window;
    window.resize(400, 300);
    auto *configurator = new WindowSizeConfigurator(QSize(900, 600), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect visible = window.screen()->availableGeometry();
    QCOMPARE(window.minimumSize(), QSize(900, 600));
    QCOMPARE(window.maximumSize(), *WindowSizeConfigurator::maximumSize(QSize(900, 600), visible));
    // The window started at 400 by 300, so the new minimum has to enlarge it.
    QVERIFY(window.width() >= 900 && window.height() >= 600);
    // Nothing to see, nothing to click.
    QCOMPARE(configurator->size(), QSize(0, 0));
    QVERIFY(configurator->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A later size applies at once.
    configurator->setMinSize(QSize(1000, 650));
    QCOMPARE(window.minimumSize(), QSize(1000, 650));
    QCOMPARE(window.maximumSize(), *WindowSizeConfigurator::maximumSize(QSize(1000, 650), visible));

    // One that comes into a window that is already shown sizes it as well.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    auto *late = new WindowSizeConfigurator(QSize(700, 500));
    // No show() follows, so the change of parent alone has to trigger the sizing.
    late->setParent(&other);
    QCOMPARE(other.minimumSize(), QSize(700, 500));
}

void WindowSizeConfiguratorTest::withoutScreenOnlyTheMinimum()
{
    QWidget window;
    // An unusual maximum set beforehand reveals whether the call touches it.
    window.setMaximumSize(1234, 987);
    WindowSizeConfigurator::sizeWindow(&window, QSize(900, 600), std::nullopt);
    QCOMPARE(window.minimumSize(), QSize(900, 600));
    QCOMPARE(window.maximumSize(), QSize(1234, 987));
}

void WindowSizeConfiguratorTest::takenOutOfItsWindowChangesNothing()
{
    QWidget window;
    auto *configurator = new WindowSizeConfigurator(QSize(900, 600), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize maximum = window.maximumSize();

    // Without a parent nobody else owns the configurator, hence the delete at the end. Shown on
    // its own it becomes a top-level widget and could size itself.
    configurator->setParent(nullptr);
    configurator->setMinSize(QSize(300, 200));
    configurator->show();
    QCOMPARE(window.minimumSize(), QSize(900, 600));
    QCOMPARE(window.maximumSize(), maximum);
    // On its own it is no window to size either.
    QCOMPARE(configurator->minimumSize(), QSize(0, 0));
    delete configurator;
}

QTEST_MAIN(WindowSizeConfiguratorTest)
#include "tst_windowsizeconfigurator.moc"
