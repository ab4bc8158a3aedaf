#include "platform/window/window_frame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace gridhawk {

QPoint WindowFrameService::centredTopLeft(const QRect& workArea, const QSize& size)
{
    return {workArea.x() + std::max(0, (workArea.width() - size.width()) / 2),
            workArea.y() + std::max(0, (workArea.height() - size.height()) / 2)};
}

void WindowFrameService::placeCentred(QWindow& window, const QRect& workArea)
{
    const QSize outer = window.size().grownBy(window.frameMargins());
    window.setFramePosition(centredTopLeft(workArea, outer));
}

void WindowFrameService::centreOnScreenUnderPointer(QWindow* window) const
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    placeCentred(*window, screen->availableGeometry());
}

}  // namespace gridhawk
