/*
 * Checks when a throttle runs its callback: at once for a change after a quiet spell, then a
 * single time for all changes that follow within the interval, or earlier if flush() is called
 * while one is waiting.
 */
#include "app/runs/ChangeThrottle.h"

#include <QTest>

using namespace tsn;

class ChangeThrottleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void burstPassesOnFirstAndLast();
    void flushPassesOnAWaitingChangeOnly();
};

void ChangeThrottleTest::burstPassesOnFirstAndLast()
{
    int notified = 0;
    ChangeThrottle throttle([&notified] { ++notified; });
    throttle.changed(); // after a quiet spell: at once
    QCOMPARE(notified, 1);
    for (int i = 0; i < 100; ++i)
        throttle.changed();
    QCOMPARE(notified, 1);
    QVERIFY(throttle.isWaiting());
    QTRY_COMPARE(notified, 2); // the rest of the burst together, at the end of the interval
    QVERIFY(!throttle.isWaiting());
    QTest::qWait(3 * ChangeThrottle::intervalMilliseconds);
    QCOMPARE(notified, 2); // nothing more came
    throttle.changed();
    QCOMPARE(notified, 3);
}

void ChangeThrottleTest::flushPassesOnAWaitingChangeOnly()
{
    int notified = 0;
    ChangeThrottle throttle([&notified] { ++notified; });
    throttle.flush();
    QCOMPARE(notified, 0);
    throttle.changed();
    throttle.changed();
    QCOMPARE(notified, 1);
    throttle.flush();
    QCOMPARE(notified, 2);
    // The flush before took the waiting change with it, so neither this call nor the end of the
    // interval may tell it a second time.
    throttle.flush();
    QCOMPARE(notified, 2);
    QTest::qWait(3 * ChangeThrottle::intervalMilliseconds);
    QCOMPARE(notified, 2);
}

QTEST_GUILESS_MAIN(ChangeThrottleTest)
#include "tst_changethrottle.moc"
