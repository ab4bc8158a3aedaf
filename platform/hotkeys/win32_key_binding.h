#pragma once

// Free of Qt and of <windows.h>, so that both the portable key mapping and the Windows-only
// registration code share it (the Windows code cross-compiles on its own).

namespace gridhawk::win32keys {

// RegisterHotKey's modifier flags.
inline constexpr unsigned kModAlt = 0x0001;
inline constexpr unsigned kModControl = 0x0002;
inline constexpr unsigned kModShift = 0x0004;
inline constexpr unsigned kModWin = 0x0008;
inline constexpr unsigned kModNoRepeat = 0x4000;

// How the key of a combination is found on the user's keyboard.
enum class KeySource {
    VirtualKey,  // `code` is the virtual-key code itself (function keys, space, ...)
    Character,   // `code` is the character: the key that types it on the active layout (logical keys)
    ScanCode,    // `code` is the set-1 scan code: the key at that position, whatever it types (physical keys)
};

struct KeyBinding {
    unsigned modifiers = 0;
    KeySource source = KeySource::VirtualKey;
    unsigned code = 0;

    bool operator==(const KeyBinding&) const = default;
};

}  // namespace gridhawk::win32keys
