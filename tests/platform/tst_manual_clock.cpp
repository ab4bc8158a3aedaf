/*
 * Drives ManualClock by hand with advance() to check timer timing without real waiting. One-shot
 * and repeating timers must fire in due-time order as time passes; a timer is dropped when its
 * context object is destroyed; and a coroutine's sleep resumes exactly when enough time has been
 * advanced.
 */
#include "tests/support/manual_clock.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace gridhawk;
using gridhawk::testing::ManualClock;

class TestManualClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timersFireInDueOrder()
    {
        ManualClock clock;
        QObject context;
        QStringList fired;
        clock.singleShot(300, &context, [&] { fired << QStringLiteral("300"); });
        clock.singleShot(100, &context, [&] { fired << QStringLiteral("100"); });
        Timer* every = clock.every(150, &context, [&] { fired << QStringLiteral("tick"); });
        // By 299 the 100 timer and the tick at 150 have fired; the 300 timer and the tick at 300
        // have not.
        clock.advance(299);
        QCOMPARE(fired, (QStringList{QStringLiteral("100"), QStringLiteral("tick")}));
        clock.advance(1);
        QCOMPARE(fired.last(), QStringLiteral("tick"));  // 300: the repeating timer was due first
        QVERIFY(fired.contains(QStringLiteral("300")));
        every->stop();
        clock.advance(1000);
        // Four calls: 100, the tick at 150, then 300 and the tick at 300; the stopped repeating
        // timer adds no more.
        QCOMPARE(fired.size(), 4);
    }

    void destroyedContextCancels()
    {
        ManualClock clock;
        int calls = 0;
        {
            QObject context;
            clock.singleShot(10, &context, [&] { ++calls; });
        }
        clock.advance(100);
        QCOMPARE(calls, 0);
    }

    void sleepResumesWhenTimePasses()
    {
        ManualClock clock;
        bool resumed = false;
        // The coroutine runs at once up to its sleep, so only advancing the clock can resume it.
        auto task = [&]() -> QCoro::Task<> {
            co_await clock.sleep(500);
            resumed = true;
        }();
        clock.advance(499);
        QVERIFY(!resumed);
        clock.advance(1);
        QVERIFY(resumed);
    }
};

QTEST_GUILESS_MAIN(TestManualClock)
#include "tst_manual_clock.moc"
