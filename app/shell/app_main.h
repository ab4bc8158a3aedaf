#pragma once

#include "platform/core/engine_project.h"
#include "platform/core/export.h"

namespace gridhawk {

// Starts the app in the host's window. False when the root screen cannot be built.
GRIDHAWK_APP_EXPORT bool runApp(EngineContext& context);

}  // namespace gridhawk
