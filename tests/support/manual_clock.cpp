/*
 * Fake timers that fire only when the test advances a ManualClock. createTimer() hands out
 * ManualTimers and keeps weak pointers to them, and advance() keeps firing the earliest timer due
 * by the target time. Time is kept in microseconds, while timers work in milliseconds.
 */
#include "tests/support/manual_clock.h"

#include <QCoreApplication>

#include <limits>

namespace gridhawk::testing {

class ManualTimer final : public Timer {
public:
    ManualTimer(ManualClock& clock, QObject* parent) : Timer(parent), m_clock(clock) {}

    void start(int intervalMs) override
    {
        m_interval = intervalMs;
        m_dueMs = m_clock.nowMs() + intervalMs;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    int interval() const override { return m_interval; }

    qint64 dueMs() const { return m_dueMs; }
    void fire()
    {
        // A repeating timer moves on by at least 1 ms, so a zero interval cannot loop at one
        // instant; started at 0, advance(5) fires it six times, at 0 to 5 ms.
        if (m_singleShot)
            m_active = false;
        else
            m_dueMs += qMax(1, m_interval);
        Q_EMIT timeout();
    }

private:
    ManualClock& m_clock;
    int m_interval = 0;
    qint64 m_dueMs = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

ManualClock::ManualClock(const QDateTime& start) : m_nowMicros(start.toMSecsSinceEpoch() * 1000) {}

QDateTime ManualClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

Timer* ManualClock::createTimer(QObject* parent)
{
    auto* timer = new ManualTimer(*this, parent);
    m_timers.append(timer);
    return timer;
}

int ManualClock::activeTimerCount() const
{
    int count = 0;
    for (const auto& t : m_timers)
        count += (t && t->isActive()) ? 1 : 0;
    return count;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = nowMs() + ms;
    // Example: a 20 ms repeating timer started now, then advance(50). It fires at 20 and at 40, is
    // next due at 60, which is past the target, and the clock ends at 50.
    for (;;) {
        ManualTimer* next = nullptr;
        qint64 nextDue = std::numeric_limits<qint64>::max();
        // Timers deleted by their parent drop out here; every remaining entry came from
        // createTimer, which is why the cast below holds.
        m_timers.removeIf([](const QPointer<Timer>& t) { return t.isNull(); });
        for (const auto& t : m_timers) {
            auto* timer = static_cast<ManualTimer*>(t.data());
            // The strict < means that, of timers due together, the one created first fires first.
            if (timer->isActive() && timer->dueMs() <= target && timer->dueMs() < nextDue) {
                next = timer;
                nextDue = timer->dueMs();
            }
        }
        if (!next)
            break;
        // qMax keeps time from going back when a timer was already due before now.
        m_nowMicros = qMax(m_nowMicros, nextDue * 1000);
        next->fire();
        QCoreApplication::processEvents();
    }
    // Landing on whole milliseconds drops any sub-millisecond part set by setNowMicros.
    m_nowMicros = target * 1000;
    QCoreApplication::processEvents();
}

}  // namespace gridhawk::testing
