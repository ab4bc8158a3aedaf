#include "platform/hotkeys/hotkey_service.h"

#include "platform/hotkeys/x11_hotkey_service.h"

#ifdef Q_OS_WIN
#include "platform/hotkeys/windows/windows_hotkey_service.h"
#endif

#include <QUuid>

namespace gridhawk {

QString HotKey::newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

HotKey HotKey::logical(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return HotKey{key, KeyKind::Logical, modifiers, true, newIdentifier()};
}

HotKey HotKey::physical(Qt::Key position, Qt::KeyboardModifiers modifiers)
{
    return HotKey{position, KeyKind::Physical, modifiers, true, newIdentifier()};
}

QCoro::Task<> UnavailableHotkeyService::registerHotKey(HotKey, std::function<void()>)
{
    throw HotkeyError(QStringLiteral("system-wide hotkeys are not available on this display"));
    co_return;
}

QCoro::Task<> UnavailableHotkeyService::unregister(QString)
{
    co_return;
}

QCoro::Task<> UnavailableHotkeyService::unregisterAll()
{
    co_return;
}

HotkeyService* createSystemHotkeyService(QObject* parent)
{
#ifdef Q_OS_WIN
    return new WindowsHotkeyService(parent);
#else
    if (X11HotkeyService::isSupported())
        return new X11HotkeyService(parent);
    return new UnavailableHotkeyService(parent);
#endif
}

}  // namespace gridhawk
