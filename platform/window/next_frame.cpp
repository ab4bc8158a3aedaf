/*
 * Wraps the action in a shared holder and connects a queued handler to the window's frameSwapped
 * signal. The first notice handled disconnects the handler and takes the action out of the holder,
 * so notices already queued find an empty function.
 */
#include "platform/window/next_frame.h"

#include <QQuickWindow>

#include <memory>
#include <utility>

namespace gridhawk {

void runAfterNextFrame(QQuickWindow& window, std::function<void()> action)
{
    // Both are shared so that the lambda's copies see the same action slot and the lambda can
    // disconnect its own connection.
    auto pending = std::make_shared<std::function<void()>>(std::move(action));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                   [pending, connection] {
                                       QObject::disconnect(*connection);
                                       // Disconnecting leaves the notices already queued: only the
                                       // first one acts.
                                       std::function<void()> run = std::exchange(*pending, nullptr);
                                       if (run)
                                           run();
                                   },
                                   Qt::QueuedConnection);
}

}  // namespace gridhawk
