#include "platform/hotkeys/hotkey_win32_mapping.h"

#include <array>

namespace gridhawk {

namespace {

using win32keys::KeyBinding;
using win32keys::KeySource;

// Set-1 scan codes of the US layout, by letter and by digit: where a physical key sits.
constexpr std::array<unsigned, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};
constexpr std::array<unsigned, 10> kDigitScanCodes = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

unsigned modifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = win32keys::kModNoRepeat;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= win32keys::kModShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= win32keys::kModControl;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= win32keys::kModAlt;
    if (modifiers.testFlag(Qt::MetaModifier))
        flags |= win32keys::kModWin;
    return flags;
}

std::optional<KeyBinding> typedKey(int key, HotKey::KeyKind kind, unsigned modifiers)
{
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    if (!letter && !digit)
        return std::nullopt;
    if (kind == HotKey::KeyKind::Physical) {
        const unsigned scan = letter ? kLetterScanCodes[key - Qt::Key_A] : kDigitScanCodes[key - Qt::Key_0];
        return KeyBinding{modifiers, KeySource::ScanCode, scan};
    }
    // The layout maps the lower-case character to a key; Shift is a modifier of the combination.
    const unsigned character = letter ? static_cast<unsigned>('a' + (key - Qt::Key_A)) : static_cast<unsigned>(key);
    return KeyBinding{modifiers, KeySource::Character, character};
}

}  // namespace

std::optional<KeyBinding> win32KeyBindingFor(const HotKey& hotKey)
{
    const unsigned modifiers = modifierFlags(hotKey.modifiers);
    const int key = static_cast<int>(hotKey.key);
    if (auto typed = typedKey(key, hotKey.kind, modifiers))
        return typed;
    // Keys that type no character are the same key on every layout.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return KeyBinding{modifiers, KeySource::VirtualKey, 0x70u + static_cast<unsigned>(key - Qt::Key_F1)};
    if (key == Qt::Key_Space)
        return KeyBinding{modifiers, KeySource::VirtualKey, 0x20u};
    return std::nullopt;
}

}  // namespace gridhawk
