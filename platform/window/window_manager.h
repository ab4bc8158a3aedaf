#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <stdexcept>

namespace gridhawk {

// A window operation that could not be carried out.
class GRIDHAWK_PLATFORM_EXPORT WindowError : public std::runtime_error {
public:
    explicit WindowError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class TitleBarStyle { Normal, Hidden };

// What the window gets when it is ready to be shown, applied in this order: title bar style;
// leave full screen, maximised or minimised; size; centre on the display under the pointer;
// background colour; task-bar entry.
struct WindowOptions {
    QSize size;
    bool center = false;
    QColor backgroundColor;  // invalid: left as it is
    bool skipTaskbar = false;
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
};

// Receives the window's events. Names: "focus", "blur", "resize", "move", "maximize",
// "unmaximize", "minimize", "restore", "enter-full-screen", "leave-full-screen", "close".
class GRIDHAWK_PLATFORM_EXPORT WindowListener {
public:
    virtual ~WindowListener();
    virtual void onWindowEvent(const QString& eventName) = 0;
};

// The window manager of the app's one top-level window (registered as "window_manager"). Sizes
// and positions are logical pixels. Every call is a task so that callers await each step; a
// failed step throws WindowError.
class GRIDHAWK_PLATFORM_EXPORT WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<> setResizable(bool resizable) = 0;
    // Applies `options` once the window can be shown, then awaits `onReady`.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady) = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    // Restores a minimised window first.
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;

    virtual QCoro::Task<QRect> getBounds() = 0;
    // The largest client area whose window, with its frame, fits the work area of the screen the
    // window is on (logical pixels): no size or minimum size the app asks for goes past it.
    virtual QCoro::Task<QSize> getRoomOnScreen() = 0;
    virtual QCoro::Task<> setBounds(QRect bounds, bool animate) = 0;

    virtual QCoro::Task<> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> unmaximize() = 0;

    virtual QCoro::Task<> setTitleBarStyle(TitleBarStyle style) = 0;
    virtual QCoro::Task<> setFrameless(bool frameless) = 0;
    virtual QCoro::Task<> setBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<> setAlwaysOnTop(bool onTop) = 0;
    virtual QCoro::Task<> setSkipTaskbar(bool skip) = 0;
    // Click-through. `forward` keeps mouse moves reaching the window where the platform can.
    virtual QCoro::Task<> setIgnoreMouseEvents(bool ignore, bool forward) = 0;

    // Whether transparent pixels of the window show what lies beneath it: the window has an
    // alpha channel and the desktop composes windows (on X11 only with a compositing manager).
    virtual bool showsWhatLiesBeneath() const { return true; }

    // The listener is not owned; it must be removed before it is destroyed.
    virtual void addListener(WindowListener* listener) = 0;
    virtual void removeListener(WindowListener* listener) = 0;
};

// The Qt implementation on the host's QQuickWindow.
class GRIDHAWK_PLATFORM_EXPORT QtWindowManager : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QQuickWindow* window, QObject* parent = nullptr);

    QQuickWindow* window() const { return m_window; }

    QCoro::Task<> initialize() override;
    QCoro::Task<> setMinimumSize(QSize size) override;
    QCoro::Task<> setResizable(bool resizable) override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady) override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<QRect> getBounds() override;
    QCoro::Task<QSize> getRoomOnScreen() override;
    QCoro::Task<> setBounds(QRect bounds, bool animate) override;
    QCoro::Task<> setFullScreen(bool fullScreen) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> setTitleBarStyle(TitleBarStyle style) override;
    QCoro::Task<> setFrameless(bool frameless) override;
    QCoro::Task<> setBackgroundColor(QColor color) override;
    bool showsWhatLiesBeneath() const override;
    QCoro::Task<> setAlwaysOnTop(bool onTop) override;
    QCoro::Task<> setSkipTaskbar(bool skip) override;
    QCoro::Task<> setIgnoreMouseEvents(bool ignore, bool forward) override;
    void addListener(WindowListener* listener) override;
    void removeListener(WindowListener* listener) override;

    // Whether the window asked to be left out of the task bar (X11: _NET_WM_STATE_SKIP_TASKBAR).
    bool skipsTaskbar() const { return m_skipTaskbar; }

private:
    QQuickWindow& requireWindow() const;
    void setFlag(Qt::WindowType flag, bool on);
    void applyFrameFlags();
    void emitEvent(const QString& name);
    void watchWindow();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The work area of the window's screen.
    QRect workArea() const;
    // The minimum asked for, as much of it as the screen has room for.
    void applyMinimumSize();
    // A framed window in no special state that does not fit its screen (its frame became known
    // only once it was mapped, or it moved to a smaller screen) is fitted and centred again.
    void fitOnScreen();

    QPointer<QQuickWindow> m_window;
    QList<WindowListener*> m_listeners;
    bool m_titleBarHidden = false;
    bool m_frameless = false;
    bool m_skipTaskbar = false;
    bool m_resizable = true;
    QSize m_minimumSize;
    Qt::WindowStates m_lastStates;
};

}  // namespace gridhawk
