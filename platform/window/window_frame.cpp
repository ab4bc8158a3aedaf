/*
 * Computes where a window goes on a work area and applies the result to the screen under the mouse
 * pointer, falling back to the primary screen.
 */
#include "platform/window/window_frame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace gridhawk {

QPoint WindowFrameService::centredTopLeft(const QRect& workArea, const QSize& size)
{
    // Example: a work area at 0,0 of 1920 x 1080 and a size of 800 x 600 give 560,240. A negative
    // half is clamped to 0, which keeps an oversized window at the left or top edge.
    return {workArea.x() + std::max(0, (workArea.width() - size.width()) / 2),
            workArea.y() + std::max(0, (workArea.height() - size.height()) / 2)};
}

QSize WindowFrameService::fittedSize(const QSize& wanted, const QRect& workArea, const QMargins& frame)
{
    // Example: a 1600 x 900 area with frame margins of 8 left, 8 right, 30 top and 8 bottom leaves
    // 1584 x 862, so a wanted 1600 x 1200 becomes 1584 x 862.
    const QSize room = workArea.size().shrunkBy(frame);
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

void WindowFrameService::placeCentred(QWindow& window, const QRect& workArea)
{
    const QSize fitted = fittedSize(window.size(), workArea, window.frameMargins());
    // The window manager holds a window at its minimum: one larger than the area would win.
    const QSize minimum = window.minimumSize().boundedTo(fitted);
    if (minimum != window.minimumSize())
        window.setMinimumSize(minimum);
    if (fitted != window.size())
        window.resize(fitted);
    // The frame is included so that the whole framed window, not just the client area, is centred;
    // setFramePosition then places the frame's corner.
    const QSize outer = fitted.grownBy(window.frameMargins());
    window.setFramePosition(centredTopLeft(workArea, outer));
}

void WindowFrameService::centreOnScreenUnderPointer(QWindow* window) const
{
    // When the pointer lies outside every screen, the primary screen is used. With no screen at
    // all, or a null window, nothing happens.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    placeCentred(*window, screen->availableGeometry());
}

}  // namespace gridhawk
