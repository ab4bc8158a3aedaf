/*
 * Implements every window operation as a coroutine that first passes through enter, which journals
 * the call, waits while the operation is held and throws if it is marked failing, and only then
 * records the new state in the public fields. Because the state change comes after enter, a held
 * or failing call leaves the fields as they were, so a test can inspect the state partway through
 * a sequence. Queries just return the fields, so tests set them beforehand.
 */
#include "tests/support/fake_window_manager.h"

#include <QCoro/QCoroSignal>

namespace gridhawk::testing {

void FakeWindowManager::release(const QString& operation)
{
    // Removing the name before emitting lets the waiting loop in enter see the operation as free
    // when it wakes.
    held.remove(operation);
    Q_EMIT released(operation);
}

QCoro::Task<> FakeWindowManager::enter(QString operation)
{
    if (journal)
        journal->append(QStringLiteral("window.") + operation);
    // A loop rather than a single wait: released fires for any operation, so a waiter for another
    // name just waits again.
    while (held.contains(operation))
        co_await qCoro(this, &FakeWindowManager::released);
    // Failure is checked after the hold, so a call that is both held and failing throws only once
    // released.
    if (failing.contains(operation))
        throw WindowError(operation + QStringLiteral(" refused"));
}

QCoro::Task<> FakeWindowManager::initialize()
{
    co_await enter(QStringLiteral("initialize"));
}

QCoro::Task<> FakeWindowManager::setMinimumSize(QSize size)
{
    co_await enter(QStringLiteral("setMinimumSize"));
    minimumSize = size;
}

QCoro::Task<> FakeWindowManager::setResizable(bool value)
{
    co_await enter(QStringLiteral("setResizable"));
    resizable = value;
}

QCoro::Task<> FakeWindowManager::waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady)
{
    co_await enter(QStringLiteral("waitUntilReadyToShow"));
    titleBarStyle = options.titleBarStyle;
    // Readiness resets the window to normal state; centering moves it around the fixed point 960,
    // 540 and ignores roomOnScreen.
    fullScreen = maximized = minimized = false;
    bounds.setSize(options.size);
    if (options.center)
        bounds.moveCenter(QPoint(960, 540));
    backgroundColor = options.backgroundColor;
    skipTaskbar = options.skipTaskbar;
    if (onReady)
        co_await onReady();
}

QCoro::Task<> FakeWindowManager::setTitle(QString value)
{
    co_await enter(QStringLiteral("setTitle"));
    title = value;
}

QCoro::Task<> FakeWindowManager::show()
{
    co_await enter(QStringLiteral("show"));
    minimized = false;
    visible = true;
}

QCoro::Task<> FakeWindowManager::focus()
{
    co_await enter(QStringLiteral("focus"));
    focused = true;
}

QCoro::Task<QRect> FakeWindowManager::getBounds()
{
    co_await enter(QStringLiteral("getBounds"));
    co_return bounds;
}

QCoro::Task<QSize> FakeWindowManager::getRoomOnScreen()
{
    co_await enter(QStringLiteral("getRoomOnScreen"));
    co_return roomOnScreen;
}

QCoro::Task<> FakeWindowManager::setBounds(QRect value, bool)
{
    co_await enter(QStringLiteral("setBounds"));
    ++setBoundsCalls;
    bounds = value;
}

QCoro::Task<> FakeWindowManager::setFullScreen(bool value)
{
    co_await enter(QStringLiteral("setFullScreen"));
    fullScreen = value;
}

QCoro::Task<bool> FakeWindowManager::isFullScreen()
{
    co_await enter(QStringLiteral("isFullScreen"));
    co_return fullScreen;
}

QCoro::Task<bool> FakeWindowManager::isMaximized()
{
    co_await enter(QStringLiteral("isMaximized"));
    co_return maximized;
}

QCoro::Task<> FakeWindowManager::maximize()
{
    co_await enter(QStringLiteral("maximize"));
    maximized = true;
}

QCoro::Task<> FakeWindowManager::unmaximize()
{
    co_await enter(QStringLiteral("unmaximize"));
    maximized = false;
}

QCoro::Task<> FakeWindowManager::setTitleBarStyle(TitleBarStyle style)
{
    co_await enter(QStringLiteral("setTitleBarStyle"));
    titleBarStyle = style;
}

QCoro::Task<> FakeWindowManager::setFrameless(bool value)
{
    co_await enter(QStringLiteral("setFrameless"));
    frameless = value;
}

QCoro::Task<> FakeWindowManager::setBackgroundColor(QColor color)
{
    co_await enter(QStringLiteral("setBackgroundColor"));
    backgroundColor = color;
}

QCoro::Task<> FakeWindowManager::setAlwaysOnTop(bool value)
{
    co_await enter(QStringLiteral("setAlwaysOnTop"));
    alwaysOnTop = value;
}

QCoro::Task<> FakeWindowManager::setSkipTaskbar(bool value)
{
    co_await enter(QStringLiteral("setSkipTaskbar"));
    skipTaskbar = value;
}

QCoro::Task<> FakeWindowManager::setIgnoreMouseEvents(bool ignore, bool)
{
    co_await enter(QStringLiteral("setIgnoreMouseEvents"));
    ignoreMouseEvents = ignore;
}

}  // namespace gridhawk::testing
