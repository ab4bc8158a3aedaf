#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace gridhawk {

class GRIDHAWK_PLATFORM_EXPORT HotkeyError : public std::runtime_error {
public:
    explicit HotkeyError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A system-wide key combination. A logical key is the key that types that character on the
// user's layout; a physical key is the key at that character's position on a US layout,
// whatever it types.
struct GRIDHAWK_PLATFORM_EXPORT HotKey {
    enum class KeyKind { Logical, Physical };
    Qt::Key key = Qt::Key_unknown;
    KeyKind kind = KeyKind::Logical;
    Qt::KeyboardModifiers modifiers;
    bool systemWide = true;
    QString identifier;  // a random version-4 UUID

    // Each gets a new random identifier.
    static HotKey logical(Qt::Key key, Qt::KeyboardModifiers modifiers);
    static HotKey physical(Qt::Key position, Qt::KeyboardModifiers modifiers);
    static QString newIdentifier();
};

// System-wide hotkeys (registered as "hotkeys"). Handlers run on the UI event loop.
class GRIDHAWK_PLATFORM_EXPORT HotkeyService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Throws HotkeyError when the combination cannot be had (another program holds it, no key
    // makes that character, no system-wide keys on this display).
    virtual QCoro::Task<> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) = 0;
    // An identifier that is not registered is ignored.
    virtual QCoro::Task<> unregister(QString identifier) = 0;
    virtual QCoro::Task<> unregisterAll() = 0;
    virtual QStringList registeredIdentifiers() const = 0;
};

// Where the display offers no system-wide keys (offscreen, Wayland): nothing can be registered.
class GRIDHAWK_PLATFORM_EXPORT UnavailableHotkeyService : public HotkeyService {
    Q_OBJECT
public:
    using HotkeyService::HotkeyService;
    QCoro::Task<> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QStringList registeredIdentifiers() const override { return {}; }
};

// True while one of the program's own text inputs has the keyboard focus in its active window:
// a system-wide key pressed then is typing, not a hotkey.
GRIDHAWK_PLATFORM_EXPORT bool typingIntoOwnTextField();
// Types the character of `hotKey` (a letter, upper case with Shift, a digit or a space) into the
// focused text input, for systems that take a registered key from the program's windows too.
GRIDHAWK_PLATFORM_EXPORT void typeIntoFocusedField(const HotKey& hotKey);

// The service this platform supports: X11 key grabs under X11, otherwise the unavailable one.
GRIDHAWK_PLATFORM_EXPORT HotkeyService* createSystemHotkeyService(QObject* parent);

}  // namespace gridhawk
