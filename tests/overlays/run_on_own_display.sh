#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb) with a window manager (openbox), and a
# compositing manager (xcompmgr) when the first argument is "composited": a desktop as users have
# it, whose screen the test can read back. The screen is 1600 x 900 unless GRIDHAWK_SCREEN_SIZE
# says otherwise (e.g. 1280x720).
#   run_on_own_display.sh composited|plain PROGRAM [ARGS...]
set -euo pipefail
mode=$1; shift
# The server picks a free display itself (-displayfd): two of these scripts started at once never
# race for the same number.
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${GRIDHAWK_SCREEN_SIZE:-1600x900}x24" -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 & xvfb=$!
comp= wm=
cleanup() { for p in $comp $wm $xvfb; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -f "$numberfile"; }
trap cleanup EXIT
for _ in $(seq 200); do [ -s "$numberfile" ] && break; sleep 0.05; done
n=$(tr -dc '0-9' < "$numberfile")
[ -n "$n" ] || { echo "run_on_own_display: Xvfb did not start" >&2; exit 1; }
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
