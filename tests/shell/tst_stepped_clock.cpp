// The screen's stepped clock on a driven clock, and the dashboard's ticker that moves on it: whole
// pixels, one step at a time, the ramps, the cruise at 10 px/s and the rest between passes.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/stepped_clock.h"
#include "tests/support/manual_clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cmath>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestSteppedClock : public QObject {
    Q_OBJECT
private:
    ManualClock m_clock;  // starts on a whole second

private Q_SLOTS:
    void initTestCase()
    {
        setAppClock(&m_clock);
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        registerAllQmlTypes();
    }
    void cleanupTestCase() { setAppClock(nullptr); }

    // Clocks started at different moments tick together, on whole multiples of the interval; the
    // first step comes at the next multiple.
    void clocksTickTogether()
    {
        SteppedClock early;
        SteppedClock late;
        QSignalSpy earlyTicks(&early, &SteppedClock::elapsedChanged);
        QSignalSpy lateTicks(&late, &SteppedClock::elapsedChanged);
        m_clock.advance(30);
        early.setRunning(true);
        m_clock.advance(40);
        late.setRunning(true);
        m_clock.advance(29);
        QCOMPARE(earlyTicks.size(), 0);
        QCOMPARE(early.elapsed(), 0.0);
        m_clock.advance(1);  // at 100 ms
        QCOMPARE(earlyTicks.size(), 1);
        QCOMPARE(lateTicks.size(), 1);
        QCOMPARE(early.elapsed(), 100.0);
        QCOMPARE(late.elapsed(), 100.0);
        m_clock.advance(250);  // at 350 ms
        QCOMPARE(early.elapsed(), 300.0);
        QCOMPARE(earlyTicks.size(), 3);
        QCOMPARE(lateTicks.size(), 3);
        early.setRunning(false);
        late.setRunning(false);
        m_clock.advance(50);
    }

    // A stopped clock arms no timer; started again it counts from zero.
    void stoppedClockSleeps()
    {
        const int before = m_clock.activeTimerCount();
        SteppedClock clock;
        clock.setRunning(true);
        QCOMPARE(m_clock.activeTimerCount(), before + 1);
        m_clock.advance(300);
        QCOMPARE(clock.elapsed(), 300.0);
        clock.setRunning(false);
        QCOMPARE(m_clock.activeTimerCount(), before);
        QSignalSpy ticks(&clock, &SteppedClock::elapsedChanged);
        m_clock.advance(1000);
        QCOMPARE(ticks.size(), 0);
        clock.setRunning(true);
        QCOMPARE(clock.elapsed(), 0.0);
        m_clock.advance(100);
        QCOMPARE(clock.elapsed(), 100.0);
    }

    // The system clock set back: the elapsed time stands still until it catches up.
    void clockSetBackNeverRunsBackwards()
    {
        SteppedClock clock;
        clock.setRunning(true);
        m_clock.advance(500);
        QCOMPARE(clock.elapsed(), 500.0);
        m_clock.setNowMs(m_clock.nowMs() - 10000);
        m_clock.advance(200);
        QCOMPARE(clock.elapsed(), 500.0);
    }

    // The ticker's strip through one pass and into the next: where it stands at each step.
    void tickerMovesWholePixelsOnTheClock()
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(800, 100);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/dashboard/RaceTicker.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("text"), QStringLiteral("🏁 Road Atlanta • 👤 Sam Rivera • 📍 Pos: 3")}}));
        auto* ticker = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(ticker, qPrintable(component.errorString()));
        ticker->setParentItem(window.contentItem());
        ticker->setWidth(800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ticker->property("scrolling").toBool());

        auto* text = ticker->findChild<QQuickItem*>(QStringLiteral("tickerText"));
        QVERIFY(text);
        const double distance = text->implicitWidth() + 60;  // one copy and the blank space
        const double cruiseMs = (distance - 10) / 10 * 1000;   // ramps of 5 px each
        const auto x = [&] { return ticker->property("scrollX").toReal(); };

        QCOMPARE(x(), 20.0);
        QVERIFY(ticker->property("moving").toBool());
        // The first ramp: 5 px over a second, fast then slow (1 - (1 - t)^3).
        QList<double> ramp;
        for (int step = 0; step < 10; ++step) {
            m_clock.advance(100);
            ramp << x();
        }
        QCOMPARE(ramp, (QList<double>{19, 18, 17, 16, 16, 15, 15, 15, 15, 15}));
        // The cruise: one pixel a step.
        qint64 now = 1000;
        const double passMs = 2000 + cruiseMs;
        while (now + 100 < 1000 + cruiseMs) {
            const double before = x();
            m_clock.advance(100);
            now += 100;
            QCOMPARE(x(), before - 1);
        }
        // The end of the pass: the second copy stands where the first started, and rests.
        const qint64 passEnd = static_cast<qint64>(std::ceil(passMs / 100) * 100);
        m_clock.advance(passEnd - now);
        QCOMPARE(x(), 20 - std::round(distance));
        QVERIFY(!ticker->property("moving").toBool());
        m_clock.advance(1900);
        QCOMPARE(x(), 20 - std::round(distance));
        QVERIFY(!ticker->property("moving").toBool());
        // After the two-second rest, the next pass from the start.
        m_clock.advance(100);
        QCOMPARE(x(), 20.0);
        QVERIFY(ticker->property("moving").toBool());
    }
};

QTEST_MAIN(TestSteppedClock)
#include "tst_stepped_clock.moc"
