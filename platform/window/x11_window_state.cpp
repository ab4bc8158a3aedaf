/*
 * Talks to the X server over the xcb connection Qt's platform plugin already holds, to set a
 * window's skip-task-bar state and to ask whether a compositing manager runs. Each public function
 * first asks connection() and does nothing, or answers false, when it is null. The stubs for other
 * systems give the same answers. Atoms are interned again on each call, and each write ends with a
 * flush so the request leaves at once.
 */
#include "platform/window/x11_window_state.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(Q_OS_LINUX)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>
#endif

namespace gridhawk::x11 {

#if defined(Q_OS_LINUX)

namespace {

xcb_connection_t* connection()
{
    // Any platform but xcb gets null here without touching the native interface.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // With only_if_exists 0, a missing name is created on the server; a failed round trip gives
    // XCB_ATOM_NONE.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

bool isMapped(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &free);
    // A failed query counts as unmapped, so setSkipTaskbar then rewrites the property.
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::vector<xcb_atom_t> stateAtoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmState)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr), &free);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, four per 32-bit atom: 12 bytes give 3 atoms.
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return atoms;
}

// The screen part of DISPLAY (":0.1" is screen 1), as the connection was opened with.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the last colon keeps dots in a host name out: "host.lan:10.2" has its colon
    // at 8 and dot at 11, giving 2; ":0" has no dot and gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

}  // namespace

bool isAvailable()
{
    return connection() != nullptr;
}

void setSkipTaskbar(QWindow& window, bool skip)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // Once mapped, the window manager owns _NET_WM_STATE, so the change is requested by client
    // message.
    if (isMapped(c, id)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = netWmState;
        event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1;  // a normal application
        // Sent to the root with the substructure masks, as EWMH asks, so the window manager
        // receives it.
        xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        std::vector<xcb_atom_t> atoms = stateAtoms(c, id, netWmState);
        // Removing first and appending only when skipping keeps the atom listed at most once and
        // leaves the other states as they were.
        std::erase(atoms, skipTaskbar);
        if (skip)
            atoms.push_back(skipTaskbar);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
    }
    xcb_flush(c);
}

bool compositorRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreenNumber());
    const xcb_atom_t selection = atom(c, name.c_str());
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &free);
    // Any owner of the selection counts; a failed reply means no compositor.
    return reply && reply->owner != XCB_NONE;
}

#else

bool isAvailable()
{
    return false;
}

void setSkipTaskbar(QWindow&, bool) {}

bool compositorRunning()
{
    return false;
}

#endif

}  // namespace gridhawk::x11
