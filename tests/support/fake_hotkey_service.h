#pragma once

#include "platform/hotkeys/hotkey_service.h"

#include <QList>
#include <QStringList>

namespace gridhawk::testing {

// Hotkeys kept in a list; press() runs a registration's handler as a key press would. Calls are
// written to `journal` as "hotkeys.<operation>"; failRegistrations makes every registration
// fail as a key held by another program does.
class FakeHotkeyService : public HotkeyService {
    Q_OBJECT
public:
    using HotkeyService::HotkeyService;

    struct Registration {
        HotKey hotKey;
        std::function<void()> onKeyDown;
    };
    QList<Registration> registrations;
    QStringList* journal = nullptr;
    bool failRegistrations = false;
    bool failUnregisterAll = false;

    QCoro::Task<> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override
    {
        if (journal)
            journal->append(QStringLiteral("hotkeys.register"));
        if (failRegistrations)
            throw HotkeyError(QStringLiteral("the key combination is already taken by another program"));
        registrations.append({hotKey, std::move(onKeyDown)});
        co_return;
    }
    QCoro::Task<> unregister(QString identifier) override
    {
        if (journal)
            journal->append(QStringLiteral("hotkeys.unregister"));
        registrations.removeIf([&](const Registration& r) { return r.hotKey.identifier == identifier; });
        co_return;
    }
    QCoro::Task<> unregisterAll() override
    {
        if (journal)
            journal->append(QStringLiteral("hotkeys.unregisterAll"));
        if (failUnregisterAll)
            throw HotkeyError(QStringLiteral("unregister refused"));
        registrations.clear();
        co_return;
    }
    QStringList registeredIdentifiers() const override
    {
        QStringList ids;
        for (const Registration& r : registrations)
            ids << r.hotKey.identifier;
        return ids;
    }

    // Runs the handler of the first registration of that combination; false when none matches.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        for (const Registration& r : registrations) {
            if (r.hotKey.key == key && r.hotKey.modifiers == modifiers) {
                if (r.onKeyDown)
                    r.onKeyDown();
                return true;
            }
        }
        return false;
    }
};

}  // namespace gridhawk::testing
