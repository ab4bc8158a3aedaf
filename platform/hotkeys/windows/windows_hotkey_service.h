#pragma once

#include "platform/hotkeys/hotkey_service.h"

#include <QAbstractNativeEventFilter>
#include <QList>

namespace gridhawk {

// System-wide hotkeys on Windows: RegisterHotKey for the GUI thread, WM_HOTKEY picked out of the
// event stream by a native event filter. A combination another program holds fails the
// registration.
class GRIDHAWK_PLATFORM_EXPORT WindowsHotkeyService : public HotkeyService, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WindowsHotkeyService(QObject* parent = nullptr);
    ~WindowsHotkeyService() override;

    QCoro::Task<> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QStringList registeredIdentifiers() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Entry {
        QString identifier;
        int id = 0;
        std::function<void()> onKeyDown;
        HotKey hotKey;
    };
    QList<Entry> m_entries;
    int m_nextId = 1;
};

}  // namespace gridhawk
