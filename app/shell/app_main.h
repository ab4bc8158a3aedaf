#pragma once

#include "platform/core/engine_project.h"
#include "platform/core/export.h"

#include <QUrl>

class QQuickItem;

namespace gridhawk {

inline constexpr char kRootScreenUrl[] = "qrc:/qml/shell/GridhawkApp.qml";

// Starts the app in the host's window: runs the start-up sequence with the registered services.
// False when start-up ended before returning (the host then ends with exit code 1); a later
// failure is reported and ends the event loop with exit code 1.
GRIDHAWK_APP_EXPORT bool runApp(EngineContext& context);

// Builds the root screen in the window, whose double-clicks are guarded from then on
// (DoubleClickGuard). Throws StartupError when it cannot be built.
GRIDHAWK_APP_EXPORT QQuickItem* startScreenTree(QQmlEngine& engine, QQuickWindow& window);

}  // namespace gridhawk
