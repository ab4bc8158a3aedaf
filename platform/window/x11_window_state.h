#pragma once

#include "platform/core/export.h"

class QWindow;

namespace gridhawk::x11 {

// True when the application runs on X11 with a live connection (not under the offscreen or
// Wayland platforms, whose X11 connection is null).
GRIDHAWK_PLATFORM_EXPORT bool isAvailable();

// Asks for the window to be left out of (or put back in) the task bar: _NET_WM_STATE_SKIP_TASKBAR.
// A mapped window asks the window manager; an unmapped one carries the state in its property,
// which the window manager reads when the window is mapped.
GRIDHAWK_PLATFORM_EXPORT void setSkipTaskbar(QWindow& window, bool skip);

// True when a compositing manager runs on the default screen (it owns _NET_WM_CM_S<screen>): only
// then do a window's transparent pixels show the windows beneath it.
GRIDHAWK_PLATFORM_EXPORT bool compositorRunning();

}  // namespace gridhawk::x11
