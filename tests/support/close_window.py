#!/usr/bin/env python3
"""Closes an X11 window the way a user's click on its close button does: by sending it
WM_DELETE_WINDOW. Usage: close_window.py TITLE [TIMEOUT_SECONDS]. Exit 0 when sent."""
import sys
import time

from Xlib import X, display, protocol


def find(d, window, title):
    try:
        name = window.get_wm_name()
    except Exception:
        name = None
    if name == title:
        return window
    try:
        children = window.query_tree().children
    except Exception:
        return None
    for child in children:
        found = find(d, child, title)
        if found is not None:
            return found
    return None


def main():
    title = sys.argv[1]
    deadline = time.time() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20.0)
    d = display.Display()
    while time.time() < deadline:
        window = find(d, d.screen().root, title)
        if window is not None:
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            d.flush()
            return 0
        time.sleep(0.1)
    print("no window titled %r" % title, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
