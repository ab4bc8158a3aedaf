#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb) with a window manager (openbox), and a
# compositing manager (xcompmgr) when the first argument is "composited": a desktop as users have
# it, whose screen the test can read back.
#   run_on_own_display.sh composited|plain PROGRAM [ARGS...]
set -euo pipefail
mode=$1; shift
n=150; while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n+1)); done
Xvfb ":$n" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
comp= wm=
cleanup() { for p in $comp $wm $xvfb; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
export DISPLAY=":$n"
openbox >/dev/null 2>&1 & wm=$!
# The window manager announces itself on the root window; windows mapped before it manages them
# would be taken over half-way.
for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
if [ "$mode" = composited ]; then
  xcompmgr >/dev/null 2>&1 & comp=$!
  export GRIDHAWK_EXPECT_COMPOSITOR=1
else
  export GRIDHAWK_EXPECT_COMPOSITOR=0
fi
"$@"
