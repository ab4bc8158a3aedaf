#include "platform/hotkeys/x11_hotkey_service.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#if defined(Q_OS_LINUX)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>
#endif

namespace gridhawk {

#if defined(Q_OS_LINUX)

namespace {

constexpr uint8_t kBadAccess = 10;
constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

xcb_connection_t* connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

// The key symbol that types the key's character (lower case for letters).
xcb_keysym_t keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space)
        return xcb_keysym_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Return: return 0xff0d;
    default: return 0;
    }
}

// Linux input codes of the keys at each position of a US layout; X adds 8 to them.
int evdevCodeFor(Qt::Key position)
{
    static const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (position >= Qt::Key_A && position <= Qt::Key_Z)
        return letters[position - Qt::Key_A];
    if (position >= Qt::Key_1 && position <= Qt::Key_9)
        return 2 + (position - Qt::Key_1);
    if (position == Qt::Key_0)
        return 11;
    if (position >= Qt::Key_F1 && position <= Qt::Key_F10)
        return 59 + (position - Qt::Key_F1);
    switch (position) {
    case Qt::Key_F11: return 87;
    case Qt::Key_F12: return 88;
    case Qt::Key_Escape: return 1;
    case Qt::Key_Tab: return 15;
    case Qt::Key_Return: return 28;
    case Qt::Key_Space: return 57;
    default: return 0;
    }
}

uint16_t xModifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The modifier bit that NumLock sets on this server (usually Mod2).
uint16_t findNumLockMask(xcb_connection_t* c)
{
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                  &xcb_key_symbols_free);
    Reply<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols.get(), kNumLockKeysym), &free);
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &free);
    if (!numLockCodes || !mapping)
        return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (const xcb_keycode_t* n = numLockCodes.get(); code != 0 && *n != XCB_NO_SYMBOL; ++n) {
                if (*n == code)
                    return uint16_t(1 << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

}  // namespace

bool X11HotkeyService::isSupported()
{
    return connection() != nullptr;
}

X11HotkeyService::X11HotkeyService(QObject* parent) : HotkeyService(parent)
{
    if (xcb_connection_t* c = connection())
        m_numLockMask = findNumLockMask(c);
    if (qApp)
        qApp->installNativeEventFilter(this);
}

X11HotkeyService::~X11HotkeyService()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
    if (connection()) {
        for (const Entry& entry : m_entries)
            ungrab(entry);
    }
}

QList<uint16_t> X11HotkeyService::lockVariants() const
{
    return {0, XCB_MOD_MASK_LOCK, m_numLockMask, uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask)};
}

bool X11HotkeyService::isGrabbed(uint8_t keyCode) const
{
    for (const Entry& entry : m_entries) {
        if (entry.keyCode == keyCode)
            return true;
    }
    return false;
}

uint8_t X11HotkeyService::keyCodeFor(const HotKey& hotKey) const
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    if (hotKey.kind == HotKey::KeyKind::Physical) {
        const int code = evdevCodeFor(hotKey.key);
        return code > 0 ? uint8_t(code + 8) : 0;
    }
    const xcb_keysym_t keysym = keysymFor(hotKey.key);
    if (keysym == 0)
        return 0;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                  &xcb_key_symbols_free);
    Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym), &free);
    return codes && codes.get()[0] != XCB_NO_SYMBOL ? codes.get()[0] : 0;
}

QCoro::Task<> X11HotkeyService::registerHotKey(HotKey hotKey, std::function<void()> onKeyDown)
{
    xcb_connection_t* c = connection();
    if (!c)
        throw HotkeyError(QStringLiteral("system-wide hotkeys need an X11 display"));
    if (registeredIdentifiers().contains(hotKey.identifier))
        throw HotkeyError(QStringLiteral("a hotkey with identifier %1 is already registered").arg(hotKey.identifier));
    const uint8_t keyCode = keyCodeFor(hotKey);
    if (keyCode == 0)
        throw HotkeyError(QStringLiteral("no key on this keyboard makes key 0x%1").arg(int(hotKey.key), 0, 16));
    Entry entry{hotKey.identifier, keyCode, xModifiers(hotKey.modifiers), std::move(onKeyDown)};

    const xcb_window_t root = rootWindow(c);
    QList<uint16_t> grabbed;
    for (uint16_t variant : lockVariants()) {
        const uint16_t mods = entry.modifiers | variant;
        if (grabbed.contains(mods))
            continue;
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, mods, keyCode, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC);
        Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie), &free);
        if (error) {
            for (uint16_t done : grabbed)
                xcb_ungrab_key(c, keyCode, root, done);
            xcb_flush(c);
            if (error->error_code == kBadAccess)
                throw HotkeyError(QStringLiteral("the key combination is already taken by another program"));
            throw HotkeyError(QStringLiteral("the key combination cannot be grabbed (X error %1)").arg(error->error_code));
        }
        grabbed.append(mods);
    }
    // A key held while it was not ours may never report its release to us: start afresh.
    m_keys.remove(keyCode);
    m_entries.append(std::move(entry));
    co_return;
}

void X11HotkeyService::ungrab(const Entry& entry)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Another registration of the same combination keeps the grab.
    for (const Entry& other : m_entries) {
        if (other.identifier != entry.identifier && other.keyCode == entry.keyCode && other.modifiers == entry.modifiers)
            return;
    }
    const xcb_window_t root = rootWindow(c);
    for (uint16_t variant : lockVariants())
        xcb_ungrab_key(c, entry.keyCode, root, entry.modifiers | variant);
    xcb_flush(c);
}

QCoro::Task<> X11HotkeyService::unregister(QString identifier)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].identifier == identifier) {
            const Entry entry = m_entries.takeAt(i);
            ungrab(entry);
            break;
        }
    }
    co_return;
}

QCoro::Task<> X11HotkeyService::unregisterAll()
{
    const QList<Entry> entries = std::exchange(m_entries, {});
    for (const Entry& entry : entries)
        ungrab(entry);
    co_return;
}

QStringList X11HotkeyService::registeredIdentifiers() const
{
    QStringList ids;
    for (const Entry& entry : m_entries)
        ids << entry.identifier;
    return ids;
}

bool X11HotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_entries.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    // The press of a grabbed key makes its grab take the keyboard until the release, and the
    // server tells the focused window it lost the focus "for a grab". It has not: it gets the
    // focus back at the release, and a key held in one of its text fields goes on typing there
    // meanwhile (each repeat is passed on below) only if Qt does not take the window for
    // inactive. Where the focus really goes while a grab holds the keyboard is reported apart,
    // as a change "while grabbed".
    if (type == XCB_FOCUS_OUT)
        return reinterpret_cast<xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release have the same layout.
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    const bool grabbed = isGrabbed(press->detail);
    if (type == XCB_KEY_RELEASE && grabbed)
        noteRelease(press->detail, press->time);
    // Typed into one of the program's text fields the key is the user's letter. The grab takes it
    // from every window, the program's own included, and reports it to the root window, which Qt
    // does not know: it goes to the focused window as an ordinary key event, read with the
    // keyboard's own layout. While a window of the program holds the keyboard itself (the list a
    // path field offers its completions in), the grab does not act and the key comes to that
    // window directly, already the user's.
    if (grabbed && typingIntoOwnTextField()) {
        if (press->event == press->root) {
            press->event = xcb_window_t(QGuiApplication::focusWindow()->winId());
            press->child = XCB_WINDOW_NONE;
        }
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    const uint16_t mods = press->state & relevant;
    const bool repeat = isGrabbed(press->detail) && isAutoRepeat(press->detail, press->time);
    bool handled = false;
    for (const Entry& entry : m_entries) {
        if (repeat && entry.keyCode == press->detail && entry.modifiers == mods) {
            handled = true;
            continue;
        }
        if (entry.keyCode == press->detail && entry.modifiers == mods && entry.onKeyDown) {
            // Run after the event is dispatched, on the event loop, and not at all if the
            // registration was removed meanwhile.
            QPointer<X11HotkeyService> self(this);
            const QString id = entry.identifier;
            QMetaObject::invokeMethod(this, [self, id] {
                if (!self)
                    return;
                for (const Entry& e : self->m_entries) {
                    if (e.identifier == id) {
                        auto handler = e.onKeyDown;
                        handler();
                        return;
                    }
                }
            }, Qt::QueuedConnection);
            handled = true;
        }
    }
    return handled;
}

bool X11HotkeyService::isAutoRepeat(uint8_t keyCode, uint32_t time)
{
    KeyState& key = m_keys[keyCode];
    // With detectable auto-repeat the server sends presses alone while the key is down; without
    // it, each repeat is a release and a press at the same moment.
    const bool repeat = key.down || (key.released && key.releasedAt == time);
    key.down = true;
    return repeat;
}

void X11HotkeyService::noteRelease(uint8_t keyCode, uint32_t time)
{
    KeyState& key = m_keys[keyCode];
    key.down = false;
    key.released = true;
    key.releasedAt = time;
}

#else

bool X11HotkeyService::isSupported()
{
    return false;
}

X11HotkeyService::X11HotkeyService(QObject* parent) : HotkeyService(parent) {}
X11HotkeyService::~X11HotkeyService() = default;
QCoro::Task<> X11HotkeyService::registerHotKey(HotKey, std::function<void()>)
{
    throw HotkeyError(QStringLiteral("system-wide hotkeys need an X11 display"));
    co_return;
}
QCoro::Task<> X11HotkeyService::unregister(QString)
{
    co_return;
}
QCoro::Task<> X11HotkeyService::unregisterAll()
{
    co_return;
}
QStringList X11HotkeyService::registeredIdentifiers() const
{
    return {};
}
bool X11HotkeyService::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}
uint8_t X11HotkeyService::keyCodeFor(const HotKey&) const
{
    return 0;
}
bool X11HotkeyService::isGrabbed(uint8_t) const
{
    return false;
}
void X11HotkeyService::ungrab(const Entry&) {}
bool X11HotkeyService::isAutoRepeat(uint8_t, uint32_t)
{
    return false;
}
void X11HotkeyService::noteRelease(uint8_t, uint32_t) {}
QList<uint16_t> X11HotkeyService::lockVariants() const
{
    return {};
}

#endif

}  // namespace gridhawk
