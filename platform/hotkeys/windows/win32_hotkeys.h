#pragma once

// Windows only, and free of Qt so that it cross-compiles on its own.

#include "platform/hotkeys/win32_key_binding.h"

#include <string>

namespace gridhawk::windows {

// The virtual-key code of a binding on the active keyboard layout; 0 when no key makes it.
unsigned resolveVirtualKey(const win32keys::KeyBinding& binding);

// Registers a system-wide hotkey for this thread (its WM_HOTKEY messages come to the thread's
// queue with `id`). False with `error` when the key cannot be resolved or another program holds
// the combination.
bool registerThreadHotkey(int id, const win32keys::KeyBinding& binding, std::string& error);

// Ends a registration made by registerThreadHotkey; an id that is not registered is ignored.
void unregisterThreadHotkey(int id);

// The registration id when `message` (an MSG) is a WM_HOTKEY, else -1.
int hotkeyIdOfMessage(const void* message);

}  // namespace gridhawk::windows
