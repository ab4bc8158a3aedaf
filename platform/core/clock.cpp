/*
 * Implements the Clock helpers on top of whatever Timer a clock creates, and the real-time
 * SystemClock whose timers wrap QTimer. sleep, singleShot and every each take a timer from
 * createTimer, set it single-shot or repeating, start it and react to its timeout signal. Because
 * they go only through createTimer, a test clock that drives its own timers changes all three
 * without code here changing. Clock::system() is the one process-wide real clock.
 */
#include "platform/core/clock.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace gridhawk {

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(QObject* parent) : Timer(parent)
    {
        // Asks Qt to keep millisecond accuracy rather than let intervals drift for power saving.
        m_timer.setTimerType(Qt::PreciseTimer);
        // Relays the inner timer's signal as Timer::timeout, the only signal callers connect to.
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

}  // namespace

Clock::~Clock() = default;

qint64 Clock::nowMicros() const
{
    // The default derives from milliseconds: nowMs 1500 gives 1500000, so the last three digits
    // are always zero.
    return nowMs() * 1000;
}

QCoro::Task<> Clock::sleep(int ms)
{
    // The timer has no parent; the unique_ptr deletes it when the coroutine ends or is destroyed
    // mid-wait.
    std::unique_ptr<Timer> timer(createTimer(nullptr));
    timer->setSingleShot(true);
    timer->start(ms);
    co_await qCoro(timer.get(), &Timer::timeout);
}

Timer* Clock::singleShot(int ms, QObject* context, std::function<void()> fn)
{
    Timer* timer = createTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, context, [timer, fn = std::move(fn)]() {
        // deleteLater defers the deletion, so freeing the timer inside its own timeout slot is
        // allowed and happens even if fn throws.
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
    return timer;
}

Timer* Clock::every(int ms, QObject* context, std::function<void()> fn)
{
    Timer* timer = createTimer(context);
    timer->setSingleShot(false);
    // The timer is not deleted here: it lives until stopped and freed by the caller or until its
    // parent goes.
    QObject::connect(timer, &Timer::timeout, context, std::move(fn));
    timer->start(ms);
    return timer;
}

Clock& Clock::system()
{
    // Built on the first call and shared by every later one.
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::nowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Timer* SystemClock::createTimer(QObject* parent)
{
    return new QtTimer(parent);
}

}  // namespace gridhawk
