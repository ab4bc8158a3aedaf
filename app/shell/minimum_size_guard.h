#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

namespace gridhawk {

class Clock;
class Timer;
class WindowManager;

// Keeps the main window at least 800 x 600, or as much of it as its screen has room for: every
// 100 ms it reads the window's bounds and raises a dimension that is too small, keeping the
// top-left corner and the other dimension. It runs for the life of the process, in every window
// mode.
class GRIDHAWK_APP_EXPORT MinimumSizeGuard : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{800, 600};
    static constexpr int kPeriodMs = 100;

    MinimumSizeGuard(WindowManager* windowManager, Clock& clock, QObject* parent = nullptr);
    void start();

    // The bounds the window must get on a screen with `room` for its client area, or the same
    // bounds when they are large enough.
    static QRect grownBounds(const QRect& bounds, const QSize& room);

private:
    // One tick; a failure ends this tick only. Ticks do not wait for each other.
    QCoro::Task<> tick();

    QPointer<WindowManager> m_windowManager;
    Clock& m_clock;
    Timer* m_timer = nullptr;
};

}  // namespace gridhawk
