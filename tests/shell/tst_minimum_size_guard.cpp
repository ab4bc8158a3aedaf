// The 100 ms guard that keeps the main window at least 800 x 600, or as large as its screen has
// room for.

#include "app/shell/minimum_size_guard.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// Each test drives the guard through a ManualClock, so ticks happen only inside advance(), and
// through a fake window manager whose bounds and setBounds call count the test reads back.
class TestMinimumSizeGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The minimum is 800 x 600 capped by the room on screen, and only width and height change
    // while the position is kept: with room 800 x 429, a 700 x 300 window becomes 800 x 429 rather
    // than 800 x 600.
    void growsTooSmallWindows_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QRect>("after");
        const QSize large(1920, 1040);
        QTest::newRow("too narrow") << large << QRect(120, 80, 700, 900) << QRect(120, 80, 800, 900);
        QTest::newRow("too low") << large << QRect(-30, 10, 1000, 500) << QRect(-30, 10, 1000, 600);
        QTest::newRow("both") << large << QRect(5, 6, 790, 590) << QRect(5, 6, 800, 600);
        QTest::newRow("exactly the minimum") << large << QRect(5, 6, 800, 600) << QRect(5, 6, 800, 600);
        // A scale of 2: 1600 x 900 leaves 800 x 450 logical pixels, less the title bar.
        QTest::newRow("1600 x 900 at 2: up to the room") << QSize(800, 429) << QRect(0, 21, 700, 300) << QRect(0, 21, 800, 429);
        // Already as large as the room allows, so the row expects bounds unchanged and no
        // setBounds call.
        QTest::newRow("1600 x 900 at 2: as tall as the room") << QSize(800, 429) << QRect(0, 21, 800, 429) << QRect(0, 21, 800, 429);
        QTest::newRow("1280 x 720 at 2: both dimensions") << QSize(640, 339) << QRect(0, 21, 500, 200) << QRect(0, 21, 640, 339);
        // Larger than the room: the guard only grows windows and never shrinks one to fit.
        QTest::newRow("1280 x 720 at 2: not shrunk") << QSize(640, 339) << QRect(0, 21, 900, 700) << QRect(0, 21, 900, 700);
    }
    void growsTooSmallWindows()
    {
        QFETCH(QSize, room);
        QFETCH(QRect, before);
        QFETCH(QRect, after);
        ManualClock clock;
        FakeWindowManager window;
        window.roomOnScreen = room;
        window.bounds = before;
        MinimumSizeGuard guard(&window, clock);
        guard.start();

        // At 99 ms no tick has run yet; the first one comes at the 100th millisecond.
        clock.advance(99);
        QCOMPARE(window.bounds, before);
        clock.advance(1);
        QCOMPARE(window.bounds, after);
        // A window that needs no growing gets no setBounds call at all.
        QCOMPARE(window.setBoundsCalls, before == after ? 0 : 1);
    }

    void keepsGuardingAfterAFailedTick()
    {
        ManualClock clock;
        FakeWindowManager window;
        window.bounds = QRect(0, 0, 640, 480);
        // With getBounds failing, the three ticks in 300 ms leave the window as it was, yet the
        // guard goes on ticking.
        window.failing.insert(QStringLiteral("getBounds"));
        MinimumSizeGuard guard(&window, clock);
        guard.start();
        clock.advance(300);
        QCOMPARE(window.bounds, QRect(0, 0, 640, 480));

        window.failing.clear();
        clock.advance(100);
        QCOMPARE(window.bounds, QRect(0, 0, 800, 600));

        // A window shrunk again later is caught by the next tick.
        window.bounds = QRect(10, 20, 400, 700);
        clock.advance(100);
        QCOMPARE(window.bounds, QRect(10, 20, 800, 700));
    }
};

// No GUI application is needed, since the fake stands in for every real window.
QTEST_GUILESS_MAIN(TestMinimumSizeGuard)
#include "tst_minimum_size_guard.moc"
