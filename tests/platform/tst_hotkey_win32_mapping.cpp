// The Windows form of our hotkeys: modifier flags and where each key is found on the keyboard.

#include "platform/hotkeys/hotkey_win32_mapping.h"

#include <QtTest>

using namespace gridhawk;
using win32keys::KeyBinding;
using win32keys::KeySource;

// Registering HotKey and std::optional<KeyBinding> as metatypes lets them travel through QTest
// data columns.
Q_DECLARE_METATYPE(HotKey)
Q_DECLARE_METATYPE(std::optional<KeyBinding>)

class TestHotkeyWin32Mapping : public QObject {
    Q_OBJECT
private slots:
    void mapping_data()
    {
        QTest::addColumn<HotKey>("hotKey");
        QTest::addColumn<std::optional<KeyBinding>>("expected");
        // Every expected binding includes kModNoRepeat, on top of whatever modifiers the hotkey
        // carries.
        const unsigned shift = win32keys::kModShift | win32keys::kModNoRepeat;
        // Builds one data row named `name` from a hotkey and the binding expected for it, or
        // nullopt for none.
        const auto row = [](const char* name, HotKey key, std::optional<KeyBinding> expected) {
            QTest::newRow(name) << key << expected;
        };
        // The app's two hotkeys: push-to-talk follows the layout, the black box stays in place.
        row("Shift+Z logical types z", HotKey::logical(Qt::Key_Z, Qt::ShiftModifier), KeyBinding{shift, KeySource::Character, 'z'});
        // A physical letter maps to its scan code, while a logical letter maps to the lower-case
        // character it types.
        row("Shift+X physical at scan 0x2D", HotKey::physical(Qt::Key_X, Qt::ShiftModifier),
            KeyBinding{shift, KeySource::ScanCode, 0x2D});
        // Ends and middle of the letter and digit tables.
        row("physical A", HotKey::physical(Qt::Key_A, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x1E});
        row("physical M", HotKey::physical(Qt::Key_M, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x32});
        row("physical Q", HotKey::physical(Qt::Key_Q, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x10});
        // The digit row's scan codes run 1 to 9 then 0, so 0 comes after 9 here (0x0B against
        // 0x0A).
        row("physical 0", HotKey::physical(Qt::Key_0, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x0B});
        row("physical 1", HotKey::physical(Qt::Key_1, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x02});
        row("physical 9", HotKey::physical(Qt::Key_9, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::ScanCode, 0x0A});
        // Logical keys give the lower-case character even without Shift; digits give their own
        // character.
        row("logical A", HotKey::logical(Qt::Key_A, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::Character, 'a'});
        row("logical 7", HotKey::logical(Qt::Key_7, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::Character, '7'});
        // Keys that type nothing are one virtual key on every layout, logical or physical.
        row("F1", HotKey::logical(Qt::Key_F1, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::VirtualKey, 0x70});
        // F24 is asked for physically yet still maps to a virtual key, because keys that type
        // nothing ignore that choice.
        row("F24 physical", HotKey::physical(Qt::Key_F24, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::VirtualKey, 0x87});
        row("space", HotKey::logical(Qt::Key_Space, {}), KeyBinding{win32keys::kModNoRepeat, KeySource::VirtualKey, 0x20});
        // Every modifier to its own flag.
        row("Ctrl+Alt+Meta+Shift", HotKey::logical(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier),
            KeyBinding{win32keys::kModControl | win32keys::kModAlt | win32keys::kModWin | win32keys::kModShift | win32keys::kModNoRepeat,
                       KeySource::VirtualKey, 0x74});
        // The same key B becomes a character when logical and a scan code when physical; the
        // modifier only changes the flags.
        row("Ctrl alone", HotKey::logical(Qt::Key_B, Qt::ControlModifier),
            KeyBinding{win32keys::kModControl | win32keys::kModNoRepeat, KeySource::Character, 'b'});
        row("Alt alone", HotKey::physical(Qt::Key_B, Qt::AltModifier),
            KeyBinding{win32keys::kModAlt | win32keys::kModNoRepeat, KeySource::ScanCode, 0x30});
        // Keys without a Windows form here.
        row("unknown key", HotKey::logical(Qt::Key_unknown, Qt::ShiftModifier), std::nullopt);
        // A symbol key is not in the letter or digit tables, so even a logical binding yields
        // nothing.
        row("a symbol", HotKey::logical(Qt::Key_Percent, {}), std::nullopt);
    }
    void mapping()
    {
        QFETCH(HotKey, hotKey);
        QFETCH(std::optional<KeyBinding>, expected);
        const std::optional<KeyBinding> actual = win32KeyBindingFor(hotKey);
        // Presence is compared first, so the fields below are read only when both sides hold a
        // binding.
        QCOMPARE(actual.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(actual->modifiers, expected->modifiers);
            // The source enum is compared as int so QCOMPARE can print both values on failure.
            QCOMPARE(int(actual->source), int(expected->source));
            QCOMPARE(actual->code, expected->code);
        }
    }
};

QTEST_GUILESS_MAIN(TestHotkeyWin32Mapping)
#include "tst_hotkey_win32_mapping.moc"
