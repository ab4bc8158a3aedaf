/*
 * Polls the window manager on a repeating clock timer and grows the window to the minimum size,
 * bounded by the screen's room. Each tick is a detached coroutine that rechecks the window
 * manager's QPointer after every await.
 */
#include "app/shell/minimum_size_guard.h"

#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/window/window_manager.h"

namespace gridhawk {

MinimumSizeGuard::MinimumSizeGuard(WindowManager* windowManager, Clock& clock, QObject* parent)
    : QObject(parent), m_windowManager(windowManager), m_clock(clock)
{
}

void MinimumSizeGuard::start()
{
    // A second start is ignored, so only one repeating timer exists.
    if (m_timer)
        return;
    m_timer = m_clock.every(kPeriodMs, this, [this] { startDetached(tick(), QStringLiteral("Minimum-size guard")); });
}

QRect MinimumSizeGuard::grownBounds(const QRect& bounds, const QSize& room)
{
    // An invalid room means no screen limit; room 1024x500 gives a minimum of 800x500, so a
    // 900x400 window becomes 900x500 at the same corner.
    const QSize minimum = room.isValid() ? kMinimumSize.boundedTo(room) : kMinimumSize;
    return QRect(bounds.topLeft(), bounds.size().expandedTo(minimum));
}

QCoro::Task<> MinimumSizeGuard::tick()
{
    QPointer<WindowManager> windowManager = m_windowManager;
    if (!windowManager)
        co_return;
    try {
        const QRect bounds = co_await windowManager->getBounds();
        if (!windowManager)
            co_return;
        const QSize room = co_await windowManager->getRoomOnScreen();
        const QRect wanted = grownBounds(bounds, room);
        if (wanted != bounds && windowManager)
            co_await windowManager->setBounds(wanted, false);
    } catch (const std::exception&) {
        // The next tick tries again; a window that cannot be measured now is not an error.
    }
}

}  // namespace gridhawk
