#include "platform/window/window_frame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace gridhawk {

QPoint WindowFrameService::centredTopLeft(const QRect& workArea, const QSize& size)
{
    return {workArea.x() + (workArea.width() - size.width()) / 2,
            workArea.y() + (workArea.height() - size.height()) / 2};
}

void WindowFrameService::centreOnScreenUnderPointer(QWindow* window) const
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    window->setPosition(centredTopLeft(screen->availableGeometry(), window->size()));
}

}  // namespace gridhawk
