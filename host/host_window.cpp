#include "host/host_window.h"

#include "platform/registry/platform_registry.h"
#include "platform/window/next_frame.h"
#include "platform/window/window_frame.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QScreen>

#include <memory>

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

namespace {

void revealAfterNextFrame(QQuickWindow& window)
{
    runAfterNextFrame(window, [&window] {
        window.setOpacity(1.0);
        window.raise();
        window.requestActivate();
    });
    window.update();
}

}  // namespace

void revealAtFirstFrame(QQuickWindow& window)
{
    // The native window exists before its opacity is set, so the opacity is on it when it is
    // mapped: a window manager that frames it reads it then.
    window.create();
    window.setOpacity(0.0);
    // Until the app has put its first screen on the window, its frames are empty: shown, they are
    // a frame and title bar around nothing. The window is revealed at the first frame drawn after
    // the screen's root item has joined it.
    QQuickItem* content = window.contentItem();
    if (!content->childItems().isEmpty()) {
        revealAfterNextFrame(window);
    } else {
        auto joined = std::make_shared<QMetaObject::Connection>();
        *joined = QObject::connect(content, &QQuickItem::childrenChanged, &window, [joined, &window] {
            QObject::disconnect(*joined);
            revealAfterNextFrame(window);
        });
    }
    window.show();
    window.update();
}

}  // namespace gridhawk::host
