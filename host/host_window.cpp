#include "host/host_window.h"

#include "platform/registry/platform_registry.h"
#include "platform/window/next_frame.h"
#include "platform/window/window_frame.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QScreen>

namespace gridhawk::host {

QRect scaledWindowRect(QPoint origin, QSize size, double dpi)
{
    const double factor = dpi / 96.0;
    return {static_cast<int>(origin.x() * factor), static_cast<int>(origin.y() * factor),
            static_cast<int>(size.width() * factor), static_cast<int>(size.height() * factor)};
}

void requestAlphaChannel()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

void prepareMainWindow(QQuickWindow& window)
{
    window.setTitle(QString::fromLatin1(kMainWindowTitle));
    QScreen* screen = QGuiApplication::screenAt(kMainWindowOrigin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Qt positions windows in logical pixels and applies the monitor's scale itself, so the device
    // rectangle is converted back with the same ratio.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const double dpi = 96.0 * ratio;
    const QRect device = scaledWindowRect(kMainWindowOrigin, kMainWindowSize, dpi);
    window.setGeometry(QRect(qRound(device.x() / ratio), qRound(device.y() / ratio),
                             qRound(device.width() / ratio), qRound(device.height() / ratio)));
    if (auto* frame = PlatformRegistry::instance().get<WindowFrameService>(QString::fromLatin1(service::kWindowFrame)))
        frame->centreOnScreenUnderPointer(&window);
}

void revealAtFirstFrame(QQuickWindow& window)
{
    window.setOpacity(0.0);
    runAfterNextFrame(window, [&window] {
        window.setOpacity(1.0);
        window.raise();
        window.requestActivate();
    });
    window.show();
    window.update();
}

}  // namespace gridhawk::host
