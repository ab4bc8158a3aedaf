#include "app/shell/stepped_clock.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/core/clock.h"

#include <QQmlEngine>

#include <algorithm>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<SteppedClock>("Gridhawk", 1, 0, "SteppedClock"); });
}  // namespace

SteppedClock::SteppedClock(QObject* parent)
    : QObject(parent)
    , m_clock(appClock())
{
}

void SteppedClock::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        m_startStep = stepNow();
        if (m_elapsed != 0) {
            m_elapsed = 0;
            Q_EMIT elapsedChanged();
        }
        armForNextStep();
    } else if (m_timer) {
        m_timer->stop();
    }
    Q_EMIT runningChanged();
}

void SteppedClock::setInterval(int ms)
{
    ms = std::max(1, ms);
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_running) {
        m_startStep = stepNow() - m_elapsed;
        armForNextStep();
    }
    Q_EMIT intervalChanged();
}

// The current time, down to the last whole multiple of the interval.
qint64 SteppedClock::stepNow() const
{
    const qint64 now = m_clock.nowMs();
    return now - ((now % m_interval) + m_interval) % m_interval;
}

// Re-armed on every tick for the next multiple, so a late tick does not shift the ones after it.
void SteppedClock::armForNextStep()
{
    if (!m_timer) {
        m_timer = m_clock.createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, &SteppedClock::tick);
    }
    const qint64 untilNext = stepNow() + m_interval - m_clock.nowMs();
    m_timer->start(static_cast<int>(std::clamp<qint64>(untilNext, 1, m_interval)));
}

void SteppedClock::tick()
{
    if (!m_running)
        return;
    // A clock set back never makes the time run backwards.
    const qint64 elapsed = std::max(m_elapsed, stepNow() - m_startStep);
    armForNextStep();
    if (elapsed != m_elapsed) {
        m_elapsed = elapsed;
        Q_EMIT elapsedChanged();
    }
}

}  // namespace gridhawk
