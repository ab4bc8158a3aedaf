#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>

namespace gridhawk {

// A timer whose time source is the Clock that made it: real time in the program, driven time
// in tests (ManualClock in tests/support).
class GRIDHAWK_PLATFORM_EXPORT Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    virtual int interval() const = 0;

Q_SIGNALS:
    void timeout();
};

// Every behaviour that depends on time takes a Clock, so tests drive time instead of sleeping.
class GRIDHAWK_PLATFORM_EXPORT Clock {
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;  // local time
    virtual qint64 nowMs() const = 0;   // milliseconds since the epoch
    virtual qint64 nowMicros() const;   // microseconds since the epoch
    // The timer belongs to `parent`, so a page's timers end with the page.
    virtual Timer* createTimer(QObject* parent) = 0;

    // Awaitable delay on this clock.
    QCoro::Task<> sleep(int ms);
    // Calls `fn` once after `ms`, unless `context` is destroyed first.
    Timer* singleShot(int ms, QObject* context, std::function<void()> fn);
    // Calls `fn` every `ms` until the returned timer is stopped or `context` is destroyed.
    Timer* every(int ms, QObject* context, std::function<void()> fn);

    static Clock& system();
};

class GRIDHAWK_PLATFORM_EXPORT SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 nowMs() const override;
    qint64 nowMicros() const override;
    Timer* createTimer(QObject* parent) override;
};

}  // namespace gridhawk
