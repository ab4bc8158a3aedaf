#pragma once

#include "platform/hotkeys/hotkey_service.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include <cstdint>

namespace gridhawk {

// System-wide hotkeys on X11: each combination is grabbed on the root window, once plain and
// once with each of CapsLock and NumLock (which X counts as modifiers), and key presses are
// picked out of the event stream by a native event filter. A grab that another program already
// holds (BadAccess) fails the registration. A held key is one press: the server's auto-repeat
// (a press while the key is down, or a release and press with the same time stamp) is ignored.
class GRIDHAWK_PLATFORM_EXPORT X11HotkeyService : public HotkeyService, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotkeyService(QObject* parent = nullptr);
    ~X11HotkeyService() override;

    // Whether the application runs on X11 with a connection.
    static bool isSupported();

    QCoro::Task<> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QStringList registeredIdentifiers() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X key code for a key, or 0 when no key makes it.
    uint8_t keyCodeFor(const HotKey& hotKey) const;

private:
    struct Entry {
        QString identifier;
        uint8_t keyCode = 0;
        uint16_t modifiers = 0;
        std::function<void()> onKeyDown;
    };
    void ungrab(const Entry& entry);
    // Whether one of the registrations grabs this key.
    bool isGrabbed(uint8_t keyCode) const;
    QList<uint16_t> lockVariants() const;
    // Notes a press of a grabbed key; whether it is the server repeating a held key.
    bool isAutoRepeat(uint8_t keyCode, uint32_t time);
    void noteRelease(uint8_t keyCode, uint32_t time);

    struct KeyState {
        bool down = false;
        bool released = false;
        uint32_t releasedAt = 0;
    };
    QHash<uint8_t, KeyState> m_keys;
    QList<Entry> m_entries;
    uint16_t m_numLockMask = 0;
};

}  // namespace gridhawk
