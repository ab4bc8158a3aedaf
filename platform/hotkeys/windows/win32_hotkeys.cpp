#include "platform/hotkeys/windows/win32_hotkeys.h"

#include <windows.h>

namespace gridhawk::windows {

unsigned resolveVirtualKey(const win32keys::KeyBinding& binding)
{
    switch (binding.source) {
    case win32keys::KeySource::VirtualKey:
        return binding.code;
    case win32keys::KeySource::Character: {
        // Low byte: the key; high byte: the shift state the layout needs for that character. A
        // character typed only with AltGr or Shift is not the plain key the user pressed.
        const SHORT scan = VkKeyScanW(static_cast<WCHAR>(binding.code));
        if (scan == -1 || (scan & 0xFF00) != 0)
            return 0;
        return static_cast<unsigned>(scan & 0xFF);
    }
    case win32keys::KeySource::ScanCode:
        return MapVirtualKeyW(binding.code, MAPVK_VSC_TO_VK);
    }
    return 0;
}

bool registerThreadHotkey(int id, const win32keys::KeyBinding& binding, std::string& error)
{
    const unsigned virtualKey = resolveVirtualKey(binding);
    if (virtualKey == 0) {
        error = "no key on the active keyboard layout makes this combination";
        return false;
    }
    if (RegisterHotKey(nullptr, id, binding.modifiers, virtualKey))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED)
        error = "the combination is already registered by another program";
    else
        error = "RegisterHotKey failed (error " + std::to_string(code) + ")";
    return false;
}

void unregisterThreadHotkey(int id)
{
    UnregisterHotKey(nullptr, id);
}

int hotkeyIdOfMessage(const void* message)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg == nullptr || msg->message != WM_HOTKEY)
        return -1;
    return static_cast<int>(msg->wParam);
}

}  // namespace gridhawk::windows
