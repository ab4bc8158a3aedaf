/*
 * Drives the app's QQuickWindow. Each async method first checks that the window still exists,
 * throwing WindowError if not, then applies its change synchronously before completing. Window
 * signals and an event filter are turned into named events ("focus", "resize", "maximize", and so
 * on) for registered listeners. Some settings are remembered and reapplied as conditions change:
 * the requested minimum size is re-fitted to the current screen whenever the screen or its work
 * area changes, frameless and hidden title bar combine into one flag, and skip-taskbar is resent
 * on X11 each time the window is shown.
 */
#include "platform/window/window_manager.h"

#include "platform/window/window_frame.h"
#include "platform/window/x11_window_state.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace gridhawk {

namespace {
// Qt's own limit for window sizes.
constexpr int kMaxWindowSize = (1 << 24) - 1;
}  // namespace

WindowListener::~WindowListener() = default;

QtWindowManager::QtWindowManager(QQuickWindow* window, QObject* parent) : WindowManager(parent), m_window(window)
{
    watchWindow();
}

QQuickWindow& QtWindowManager::requireWindow() const
{
    // Every public operation goes through here, so once there is no window each one fails with
    // WindowError instead of touching it.
    if (!m_window)
        throw WindowError(QStringLiteral("the main window is gone"));
    return *m_window;
}

void QtWindowManager::watchWindow()
{
    if (!m_window)
        return;
    // The starting states are recorded so that the first windowStateChanged compares against them.
    m_lastStates = m_window->windowStates();
    m_window->installEventFilter(this);
    // On a move to another screen the minimum is recomputed and the new screen's work area is
    // watched too. UniqueConnection stops a screen visited twice from being connected twice; the
    // old screen's connection stays.
    connect(m_window, &QWindow::screenChanged, this, [this](QScreen* screen) {
        applyMinimumSize();
        if (screen)
            connect(screen, &QScreen::availableGeometryChanged, this, &QtWindowManager::applyMinimumSize, Qt::UniqueConnection);
    });
    if (QScreen* screen = m_window->screen())
        connect(screen, &QScreen::availableGeometryChanged, this, &QtWindowManager::applyMinimumSize, Qt::UniqueConnection);
    connect(m_window, &QWindow::activeChanged, this,
            [this] { emitEvent(m_window->isActive() ? QStringLiteral("focus") : QStringLiteral("blur")); });
    // Width and height report separately, so a change of both sends "resize" twice.
    connect(m_window, &QWindow::widthChanged, this, [this] { emitEvent(QStringLiteral("resize")); });
    connect(m_window, &QWindow::heightChanged, this, [this] { emitEvent(QStringLiteral("resize")); });
    connect(m_window, &QWindow::xChanged, this, [this] { emitEvent(QStringLiteral("move")); });
    connect(m_window, &QWindow::yChanged, this, [this] { emitEvent(QStringLiteral("move")); });
    // Qt writes the window's states afresh when it maps it, so the task-bar ask is repeated to the
    // window manager once the window is shown.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible && m_skipTaskbar && x11::isAvailable())
            x11::setSkipTaskbar(*m_window, true);
    });
    connect(m_window, &QWindow::windowStateChanged, this, [this] {
        const Qt::WindowStates now = m_window->windowStates();
        // Each flag is compared on its own, so one change can send several events: going from
        // maximized to full screen sends "enter-full-screen" and then "unmaximize".
        const auto changed = [&](Qt::WindowState s) { return (now & s) != (m_lastStates & s); };
        if (changed(Qt::WindowFullScreen))
            emitEvent(now & Qt::WindowFullScreen ? QStringLiteral("enter-full-screen") : QStringLiteral("leave-full-screen"));
        if (changed(Qt::WindowMaximized))
            emitEvent(now & Qt::WindowMaximized ? QStringLiteral("maximize") : QStringLiteral("unmaximize"));
        if (changed(Qt::WindowMinimized))
            emitEvent(now & Qt::WindowMinimized ? QStringLiteral("minimize") : QStringLiteral("restore"));
        // Updated after the events, so the next change is compared with this state.
        m_lastStates = now;
    });
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    // The frame's size is known once the window manager has framed the window: by its first
    // exposure.
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
        applyMinimumSize();
        fitOnScreen();
    }
    return WindowManager::eventFilter(watched, event);
}

QRect QtWindowManager::workArea() const
{
    // Falls back to the primary screen; an empty QRect is returned when there is no screen at all.
    QScreen* screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void QtWindowManager::applyMinimumSize()
{
    // A non-resizable window keeps the fixed minimum that setResizable gave it, and without a
    // valid requested minimum there is nothing to apply.
    if (!m_window || !m_resizable || !m_minimumSize.isValid())
        return;
    const QRect area = workArea();
    // Example: a requested 1200 x 800 on a 1280 x 720 area with only a 30 px title bar leaves 1280
    // x 690 of room, so the minimum becomes 1200 x 690. With no known area the request is used
    // unchanged.
    const QSize minimum = area.isEmpty() ? m_minimumSize : WindowFrameService::fittedSize(m_minimumSize, area, m_window->frameMargins());
    if (m_window->minimumSize() != minimum)
        m_window->setMinimumSize(minimum);
}

void QtWindowManager::fitOnScreen()
{
    // Frameless windows and windows that are full screen, maximized or minimized are never resized
    // or moved here.
    if (!m_window || m_frameless || (m_window->flags() & Qt::FramelessWindowHint)
        || (m_window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QRect area = workArea();
    // A window that already fits stays where it is; only an oversized one is shrunk and
    // re-centred.
    if (area.isEmpty() || WindowFrameService::fittedSize(m_window->size(), area, m_window->frameMargins()) == m_window->size())
        return;
    WindowFrameService::placeCentred(*m_window, area);
}

void QtWindowManager::emitEvent(const QString& name)
{
    // A listener may remove itself while it is told.
    const auto listeners = m_listeners;
    for (WindowListener* listener : listeners) {
        // A listener removed by an earlier listener in the same round is skipped. Listeners are
        // raw pointers, so each must be removed before it is destroyed.
        if (m_listeners.contains(listener))
            listener->onWindowEvent(name);
    }
}

void QtWindowManager::addListener(WindowListener* listener)
{
    // Null and duplicate listeners are ignored, so each listener hears each event once.
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void QtWindowManager::removeListener(WindowListener* listener)
{
    m_listeners.removeAll(listener);
}

QCoro::Task<> QtWindowManager::initialize()
{
    // Only checks that the window exists.
    requireWindow();
    co_return;
}

QCoro::Task<> QtWindowManager::setMinimumSize(QSize size)
{
    // Qt sizes windows in logical pixels and applies the device pixel ratio itself.
    requireWindow();
    // Kept so it can be fitted to the screen again whenever the screen or its work area changes.
    m_minimumSize = size;
    applyMinimumSize();
    co_return;
}

QCoro::Task<> QtWindowManager::setResizable(bool resizable)
{
    QQuickWindow& window = requireWindow();
    m_resizable = resizable;
    if (resizable) {
        // The fixed minimum from non-resizable mode is cleared first, then the requested minimum
        // is re-applied and the maximum is lifted to Qt's limit.
        window.setMinimumSize(QSize());
        applyMinimumSize();
        window.setMaximumSize(QSize(kMaxWindowSize, kMaxWindowSize));
    } else {
        // Setting minimum and maximum to the current size pins the window at that size.
        window.setMinimumSize(window.size());
        window.setMaximumSize(window.size());
    }
    co_return;
}

QCoro::Task<> QtWindowManager::waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady)
{
    QQuickWindow& window = requireWindow();
    // The title-bar style goes first because changing frame flags can re-create the native window.
    // Full-screen, maximized and minimized states are then cleared so the size and centring apply
    // to a normal window.
    co_await setTitleBarStyle(options.titleBarStyle);
    if (window.windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        window.setWindowStates(Qt::WindowNoState);
    if (options.size.isValid())
        window.resize(options.size);
    // Centres on the screen under the pointer, the same way
    // WindowFrameService::centreOnScreenUnderPointer does.
    if (options.center) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            WindowFrameService::placeCentred(window, screen->availableGeometry());
    }
    if (options.backgroundColor.isValid())
        window.setColor(options.backgroundColor);
    // onReady is awaited only after every option has been applied, so it sees the finished window.
    co_await setSkipTaskbar(options.skipTaskbar);
    if (onReady)
        co_await onReady();
}

QCoro::Task<> QtWindowManager::setTitle(QString title)
{
    requireWindow().setTitle(title);
    co_return;
}

QCoro::Task<> QtWindowManager::show()
{
    QQuickWindow& window = requireWindow();
    // Minimized is cleared before showing, so the window comes back restored rather than staying
    // iconified.
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    co_return;
}

QCoro::Task<> QtWindowManager::focus()
{
    QQuickWindow& window = requireWindow();
    // Raised first, then asked for focus; activation is only a request to the platform.
    window.raise();
    window.requestActivate();
    co_return;
}

QCoro::Task<QRect> QtWindowManager::getBounds()
{
    // The frame is the window manager's; bounds are the client area's position and size.
    co_return requireWindow().geometry();
}

QCoro::Task<QSize> QtWindowManager::getRoomOnScreen()
{
    QQuickWindow& window = requireWindow();
    // Asking for Qt's maximum size yields the work area less the frame margins, the largest client
    // size that fits on the screen.
    co_return WindowFrameService::fittedSize(QSize(kMaxWindowSize, kMaxWindowSize), workArea(), window.frameMargins());
}

QCoro::Task<> QtWindowManager::setBounds(QRect bounds, bool animate)
{
    Q_UNUSED(animate);  // moves are immediate on this platform
    requireWindow().setGeometry(bounds);
    co_return;
}

QCoro::Task<> QtWindowManager::setFullScreen(bool fullScreen)
{
    QQuickWindow& window = requireWindow();
    Qt::WindowStates states = window.windowStates();
    // Only the full-screen flag changes; a maximized flag is kept, so leaving full screen can
    // return to maximized.
    states.setFlag(Qt::WindowFullScreen, fullScreen);
    window.setWindowStates(states);
    co_return;
}

QCoro::Task<bool> QtWindowManager::isFullScreen()
{
    co_return bool(requireWindow().windowStates() & Qt::WindowFullScreen);
}

QCoro::Task<bool> QtWindowManager::isMaximized()
{
    co_return bool(requireWindow().windowStates() & Qt::WindowMaximized);
}

QCoro::Task<> QtWindowManager::maximize()
{
    QQuickWindow& window = requireWindow();
    // Minimized is dropped and maximized added, and every other state is kept.
    window.setWindowStates((window.windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    co_return;
}

QCoro::Task<> QtWindowManager::unmaximize()
{
    QQuickWindow& window = requireWindow();
    window.setWindowStates(window.windowStates() & ~Qt::WindowMaximized);
    co_return;
}

void QtWindowManager::setFlag(Qt::WindowType flag, bool on)
{
    QQuickWindow& window = requireWindow();
    // Visibility is read before the change, so only a window that was showing is shown again.
    const bool wasVisible = window.isVisible();
    window.setFlag(flag, on);
    // Changing flags re-creates the native window on some platforms, which hides it.
    if (wasVisible && !window.isVisible())
        window.setVisible(true);
}

void QtWindowManager::applyFrameFlags()
{
    // Qt has no title-bar-only switch on every platform: a hidden title bar is a window without
    // the system frame, as frameless is.
    setFlag(Qt::FramelessWindowHint, m_titleBarHidden || m_frameless);
}

QCoro::Task<> QtWindowManager::setTitleBarStyle(TitleBarStyle style)
{
    // Only Hidden hides the title bar; any other style brings the frame back unless frameless is
    // set.
    m_titleBarHidden = style == TitleBarStyle::Hidden;
    applyFrameFlags();
    co_return;
}

QCoro::Task<> QtWindowManager::setFrameless(bool frameless)
{
    m_frameless = frameless;
    applyFrameFlags();
    co_return;
}

bool QtWindowManager::showsWhatLiesBeneath() const
{
    // Needs a surface format with an alpha channel; on X11 it also needs a running compositor, and
    // elsewhere the alpha channel alone is taken as enough.
    if (!m_window || m_window->format().alphaBufferSize() <= 0)
        return false;
    return !x11::isAvailable() || x11::compositorRunning();
}

QCoro::Task<> QtWindowManager::setBackgroundColor(QColor color)
{
    requireWindow().setColor(color);
    co_return;
}

QCoro::Task<> QtWindowManager::setAlwaysOnTop(bool onTop)
{
    setFlag(Qt::WindowStaysOnTopHint, onTop);
    co_return;
}

QCoro::Task<> QtWindowManager::setSkipTaskbar(bool skip)
{
    QQuickWindow& window = requireWindow();
    // An unchanged value returns early, which avoids resetting the Qt::Tool flag and re-creating
    // the native window for nothing.
    if (m_skipTaskbar == skip)
        co_return;
    m_skipTaskbar = skip;
    // On X11 it is a request to the window manager, not a Qt flag, which is why the visibleChanged
    // handler repeats it after each show.
    if (x11::isAvailable())
        x11::setSkipTaskbar(window, skip);
    else
        setFlag(Qt::Tool, skip);  // a tool window has no task-bar entry elsewhere
    co_return;
}

QCoro::Task<> QtWindowManager::setIgnoreMouseEvents(bool ignore, bool forward)
{
    // Forwarding mouse moves through a click-through window exists only on Windows; here the
    // window simply lets all input pass.
    Q_UNUSED(forward);
    // This one flag drops all input; forward has no effect here.
    setFlag(Qt::WindowTransparentForInput, ignore);
    co_return;
}

}  // namespace gridhawk
