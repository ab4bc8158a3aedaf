#pragma once

#include "platform/core/export.h"
#include "platform/hotkeys/hotkey_service.h"
#include "platform/hotkeys/win32_key_binding.h"

#include <optional>

namespace gridhawk {

// The Windows form of a combination: modifier flags (always with no-repeat, so holding the keys
// fires once) and where its key comes from. Empty for a key we have no Windows form for.
// Pure, so that it is tested on every platform.
GRIDHAWK_PLATFORM_EXPORT std::optional<win32keys::KeyBinding> win32KeyBindingFor(const HotKey& hotKey);

}  // namespace gridhawk
