/*
 * Follows one window through three of its signals and turns its visibility, minimised state and
 * focus into one app state, emitting stateChanged only when that state really changes. Listeners
 * are held as QPointers, so a destroyed listener drops out the next time update checks for one.
 * Messages are printed only while some listener remains.
 */
#include "app/shell/app_lifecycle.h"

#include "platform/core/console.h"

namespace gridhawk {

AppLifecycle& AppLifecycle::instance()
{
    static AppLifecycle* lifecycle = new AppLifecycle();
    return *lifecycle;
}

void AppLifecycle::watch(QWindow* window)
{
    if (window == m_window)
        return;
    // Connections to the previous window are cut first, so its signals no longer change the state.
    for (const QMetaObject::Connection& c : std::as_const(m_followed))
        disconnect(c);
    m_followed.clear();
    m_window = window;
    if (window) {
        m_followed << connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::update);
        m_followed << connect(window, &QWindow::windowStateChanged, this, &AppLifecycle::update);
        m_followed << connect(window, &QWindow::activeChanged, this, &AppLifecycle::update);
    }
    // A new window is where the app is now, not a change of its state.
    m_state = stateOfWindow();
}

AppLifecycle::State AppLifecycle::stateOfWindow() const
{
    // Minimised is checked before focus: a minimised window that still has the focus counts as
    // Background.
    if (!m_window || !m_window->isVisible() || (m_window->windowStates() & Qt::WindowMinimized))
        return State::Background;
    return m_window->isActive() ? State::Resumed : State::Inactive;
}

void AppLifecycle::update()
{
    const State now = stateOfWindow();
    if (now == m_state)
        return;
    m_state = now;
    if (anyoneListening()) {
        if (now == State::Background)
            printLine(QStringLiteral("⏸️ App moved to background. Crew Chief is still running."));
        else if (now == State::Resumed)
            printLine(QStringLiteral("▶️ App resumed. Crew Chief continues."));
    }
    Q_EMIT stateChanged(now);
}

void AppLifecycle::addListener(QObject* listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void AppLifecycle::removeListener(QObject* listener)
{
    m_listeners.removeIf([listener](const QPointer<QObject>& held) { return held == listener; });
}

bool AppLifecycle::anyoneListening()
{
    m_listeners.removeIf([](const QPointer<QObject>& held) { return held.isNull(); });
    return !m_listeners.isEmpty();
}

}  // namespace gridhawk
