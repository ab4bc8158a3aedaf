#include "platform/hotkeys/hotkey_service.h"

#include "platform/hotkeys/x11_hotkey_service.h"

#ifdef Q_OS_WIN
#include "platform/hotkeys/windows/windows_hotkey_service.h"
#endif

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QUuid>
#include <QWidget>
#include <QWindow>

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

namespace {

// The object that the keys typed now go to, if it takes text. A completion list (the file dialog's
// path field offers one) is a window of its own that takes the focus and the keyboard while it
// shows, and hands its keys to the field it completes: its focus proxy.
QObject* textInputWithFocus()
{
    if (!qGuiApp)
        return nullptr;
    QWindow* window = QGuiApplication::focusWindow();
    QObject* focus = QGuiApplication::focusObject();
    if (!window || !window->isActive() || !focus)
        return nullptr;
    if (auto* widget = qobject_cast<QWidget*>(focus); widget && widget->focusProxy())
        focus = widget->focusProxy();
    // A text input answers that it takes input-method text; a read-only or non-text item does not.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool() ? focus : nullptr;
}

}  // namespace

bool typingIntoOwnTextField()
{
    return textInputWithFocus() != nullptr;
}

void typeIntoFocusedField(const HotKey& hotKey)
{
    QObject* focus = textInputWithFocus();
    if (!focus)
        return;
    QString text;
    if (hotKey.key >= Qt::Key_A && hotKey.key <= Qt::Key_Z) {
        const QChar letter(u'a' + (hotKey.key - Qt::Key_A));
        text = (hotKey.modifiers & Qt::ShiftModifier) ? letter.toUpper() : letter;
    } else if ((hotKey.key >= Qt::Key_0 && hotKey.key <= Qt::Key_9) || hotKey.key == Qt::Key_Space) {
        text = QChar(char16_t(hotKey.key));
    }
    QKeyEvent press(QEvent::KeyPress, hotKey.key, hotKey.modifiers, text);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, hotKey.key, hotKey.modifiers, text);
    QCoreApplication::sendEvent(focus, &release);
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
