#include "platform/hotkeys/windows/windows_hotkey_service.h"

#include "platform/hotkeys/hotkey_win32_mapping.h"
#include "platform/hotkeys/windows/win32_hotkeys.h"

#include <QCoreApplication>

namespace gridhawk {

WindowsHotkeyService::WindowsHotkeyService(QObject* parent) : HotkeyService(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsHotkeyService::~WindowsHotkeyService()
{
    for (const Entry& entry : std::as_const(m_entries))
        windows::unregisterThreadHotkey(entry.id);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QCoro::Task<> WindowsHotkeyService::registerHotKey(HotKey hotKey, std::function<void()> onKeyDown)
{
    const std::optional<win32keys::KeyBinding> binding = win32KeyBindingFor(hotKey);
    if (!binding)
        throw HotkeyError(QStringLiteral("this key has no system-wide form on Windows"));
    // Ids 0x0000-0xBFFF are the application's own range.
    const int id = m_nextId;
    std::string error;
    if (!windows::registerThreadHotkey(id, *binding, error))
        throw HotkeyError(QString::fromStdString(error));
    m_nextId = m_nextId % 0xBFFF + 1;
    m_entries.append(Entry{hotKey.identifier, id, std::move(onKeyDown), hotKey});
    co_return;
}

QCoro::Task<> WindowsHotkeyService::unregister(QString identifier)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].identifier == identifier) {
            windows::unregisterThreadHotkey(m_entries[i].id);
            m_entries.removeAt(i);
            break;
        }
    }
    co_return;
}

QCoro::Task<> WindowsHotkeyService::unregisterAll()
{
    for (const Entry& entry : std::as_const(m_entries))
        windows::unregisterThreadHotkey(entry.id);
    m_entries.clear();
    co_return;
}

QStringList WindowsHotkeyService::registeredIdentifiers() const
{
    QStringList ids;
    for (const Entry& entry : m_entries)
        ids.append(entry.identifier);
    return ids;
}

bool WindowsHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Thread messages (no window) come through the dispatcher, window messages through the
    // window procedure: WM_HOTKEY registered without a window arrives as the former.
    if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
        return false;
    const int id = windows::hotkeyIdOfMessage(message);
    if (id < 0)
        return false;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.id == id) {
            // The system took the key from every window, the program's own included: typed
            // into one of its text fields it is the user's letter.
            if (typingIntoOwnTextField()) {
                typeIntoFocusedField(entry.hotKey);
                return true;
            }
            // Copy: the handler may unregister itself.
            const std::function<void()> handler = entry.onKeyDown;
            if (handler)
                handler();
            return true;
        }
    }
    return false;
}

}  // namespace gridhawk
