#pragma once

#include "platform/core/clock.h"

#include <QList>
#include <QPointer>

namespace gridhawk::testing {

// A clock that stands still until the test moves it. Timers made from it fire, in due order,
// while advance() passes their due time.
class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));

    QDateTime now() const override;
    qint64 nowMs() const override { return m_nowMicros / 1000; }
    qint64 nowMicros() const override { return m_nowMicros; }
    Timer* createTimer(QObject* parent) override;

    // Moves time forward, firing each timer as its due time is passed (and processing the events
    // its handlers post), then lands exactly at now + ms.
    void advance(qint64 ms);
    void setNowMs(qint64 epochMs) { m_nowMicros = epochMs * 1000; }
    void setNowMicros(qint64 epochMicros) { m_nowMicros = epochMicros; }
    int activeTimerCount() const;

private:
    friend class ManualTimer;
    qint64 m_nowMicros;
    QList<QPointer<Timer>> m_timers;
};

}  // namespace gridhawk::testing
