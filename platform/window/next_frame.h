#pragma once

#include "platform/core/export.h"

#include <functional>

class QQuickWindow;

namespace gridhawk {

// Runs `action` once on the window's event loop, after the window has presented its next frame.
// The notice of a swapped frame is queued; frames swapped before the first notice is handled
// (the render thread, or a busy event loop, can present several) do not run it again.
GRIDHAWK_PLATFORM_EXPORT void runAfterNextFrame(QQuickWindow& window, std::function<void()> action);

}  // namespace gridhawk
