#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointer>

namespace gridhawk {

class Clock;
class Timer;

// A slow clock for drawing (QML `SteppedClock`, import Gridhawk 1.0): while running it ticks every
// `interval` ms on the app clock, at whole multiples of the interval, so every stepped clock of the
// screen ticks in the same moment and their changes share one frame. `elapsed` is the time since
// it started, in whole steps. Unlike a Qt Quick animation it wakes the app only when it ticks.
//
//   SteppedClock { id: clock; running: PageActivity.active }
//   x: 10 * clock.elapsed / 1000
class GRIDHAWK_APP_EXPORT SteppedClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
public:
    explicit SteppedClock(QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    double elapsed() const { return static_cast<double>(m_elapsed); }

Q_SIGNALS:
    void runningChanged();
    void intervalChanged();
    void elapsedChanged();

private:
    qint64 stepNow() const;
    void armForNextStep();
    void tick();

    Clock& m_clock;
    QPointer<Timer> m_timer;
    bool m_running = false;
    int m_interval = 100;
    qint64 m_startStep = 0;
    qint64 m_elapsed = 0;
};

}  // namespace gridhawk
