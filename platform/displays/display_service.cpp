/*
 * Lists the displays Qt knows as DisplayInfo, with the primary screen first and then the other
 * screens in QGuiApplication::screens() order.
 */
#include "platform/displays/display_service.h"

#include <QGuiApplication>
#include <QScreen>

namespace gridhawk {

QCoro::Task<QList<DisplayInfo>> QtDisplayService::allDisplays()
{
    QList<DisplayInfo> displays;
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto describe = [](QScreen* screen) {
        return DisplayInfo{screen->name(), screen->geometry(), screen->availableGeometry()};
    };
    if (primary)
        displays.append(describe(primary));
    for (QScreen* screen : QGuiApplication::screens()) {
        // Skipping the primary keeps it from appearing twice.
        if (screen != primary)
            displays.append(describe(screen));
    }
    co_return displays;
}

}  // namespace gridhawk
