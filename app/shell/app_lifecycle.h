#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace gridhawk {

// The app's lifecycle, read from the main window once for the whole app: in the background
// while the window is minimised or hidden, resumed while it is shown and has the focus, inactive
// while it is shown without the focus. Crew chief pages listen while they are open; while one
// listens, each change to the background or back to resumed is printed once.
class GRIDHAWK_APP_EXPORT AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Resumed, Inactive, Background };
    Q_ENUM(State)

    static AppLifecycle& instance();

    // The window whose states are the app's; nullptr lets go of it.
    void watch(QWindow* window);
    State state() const { return m_state; }

    void addListener(QObject* listener);
    void removeListener(QObject* listener);

Q_SIGNALS:
    void stateChanged(gridhawk::AppLifecycle::State state);

private:
    AppLifecycle() = default;
    State stateOfWindow() const;
    void update();
    bool anyoneListening();

    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_followed;
    QList<QPointer<QObject>> m_listeners;
    State m_state = State::Inactive;
};

}  // namespace gridhawk
