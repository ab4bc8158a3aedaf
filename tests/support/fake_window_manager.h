#pragma once

#include "platform/window/window_manager.h"

#include <QSet>
#include <QStringList>

namespace gridhawk::testing {

// A window manager that keeps the window's state in fields. Each call is written to `journal`
// (when set) as "window.<operation>"; operations named in `failing` throw WindowError; those
// named in `held` wait until release() names them.
class FakeWindowManager : public WindowManager {
    Q_OBJECT
public:
    using WindowManager::WindowManager;

    QStringList* journal = nullptr;
    QSet<QString> failing;
    QSet<QString> held;

    QRect bounds{100, 100, 1280, 720};
    // The client area the screen has room for (work area less the frame).
    QSize roomOnScreen{1920, 1040};
    QSize minimumSize;
    bool resizable = true;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    bool visible = false;
    bool focused = false;
    QString title;
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
    bool frameless = false;
    QColor backgroundColor;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool ignoreMouseEvents = false;
    bool transparencyAvailable = true;
    QList<WindowListener*> listeners;
    int setBoundsCalls = 0;

    void release(const QString& operation);

    QCoro::Task<> initialize() override;
    QCoro::Task<> setMinimumSize(QSize size) override;
    QCoro::Task<> setResizable(bool value) override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady) override;
    QCoro::Task<> setTitle(QString value) override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<QRect> getBounds() override;
    QCoro::Task<QSize> getRoomOnScreen() override;
    QCoro::Task<> setBounds(QRect value, bool animate) override;
    QCoro::Task<> setFullScreen(bool value) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> setTitleBarStyle(TitleBarStyle style) override;
    QCoro::Task<> setFrameless(bool value) override;
    QCoro::Task<> setBackgroundColor(QColor color) override;
    QCoro::Task<> setAlwaysOnTop(bool value) override;
    QCoro::Task<> setSkipTaskbar(bool value) override;
    QCoro::Task<> setIgnoreMouseEvents(bool ignore, bool forward) override;
    bool showsWhatLiesBeneath() const override { return transparencyAvailable; }
    void addListener(WindowListener* listener) override { listeners.append(listener); }
    void removeListener(WindowListener* listener) override { listeners.removeAll(listener); }

Q_SIGNALS:
    void released(const QString& operation);

private:
    // Journal, hold and failure of one call.
    QCoro::Task<> enter(QString operation);
};

}  // namespace gridhawk::testing
