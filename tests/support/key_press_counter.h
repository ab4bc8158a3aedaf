#pragma once

// Counts what a real X server sends for one key, ahead of the program's own handling: tests that
// hold a key down wait on the server's auto-repeat with it instead of on time. Link xcb to use it.

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace gridhawk::testing {

class KeyPressCounter : public QAbstractNativeEventFilter {
public:
    // Installed last, so it is asked before every filter installed earlier.
    explicit KeyPressCounter(uint8_t keyCode) : m_keyCode(keyCode) { qApp->installNativeEventFilter(this); }
    ~KeyPressCounter() override { qApp->removeNativeEventFilter(this); }
    int presses = 0;
    int releases = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if ((kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE)
            && reinterpret_cast<xcb_key_press_event_t*>(event)->detail == m_keyCode)
            ++(kind == XCB_KEY_PRESS ? presses : releases);
        return false;
    }

    // Whether the server repeats held keys (its own setting, shared by every client).
    static void switchAutoRepeat(bool on)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return;
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(x11->connection(), XCB_KB_AUTO_REPEAT_MODE, &mode);
        xcb_flush(x11->connection());
    }

private:
    uint8_t m_keyCode;
};

}  // namespace gridhawk::testing
