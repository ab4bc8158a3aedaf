#!/usr/bin/env bash
# Runs Gridhawk without the simulator: lays out a working folder in which the replay sender stands
# where the simulator's telemetry script stands, and starts the app there with the telemetry page
# open. Both feeds stay on this machine (127.0.0.1).
#
#   scripts/run-demo.sh [--rate N] [--laps N] [--cars N] [--time-scale X] [--video-fixture] [--no-build]
#
# --video-fixture also starts the video service's local fixture (build/tools/) and points the app's
# point-of-view video search and player at it; it ends with the app.
#
# GRIDHAWK_DEMO_DIR chooses the working folder (default: <build>/demo); the app's log file,
# gridhawk_log.txt, is written there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRIDHAWK_BUILD_DIR:-$root/build}"
demo="${GRIDHAWK_DEMO_DIR:-$build/demo}"
rate=60 laps=12 cars=24 scale=1 do_build=1 video=0

while [ $# -gt 0 ]; do
  case "$1" in
    --rate) rate="$2"; shift 2 ;;
    --laps) laps="$2"; shift 2 ;;
    --cars) cars="$2"; shift 2 ;;
    --time-scale) scale="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --video-fixture) video=1; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "run-demo: unknown option $1" >&2; exit 2 ;;
  esac
done

python="$(command -v /usr/bin/python3 || command -v python3 || true)"
if [ -z "$python" ]; then
  echo "run-demo: python3 is needed for the replay sender" >&2
  exit 1
fi
# The real program image, not a wrapper, so the app recognises a sender left from an earlier run.
python="$(readlink -f "$python")"

if [ "$do_build" = 1 ]; then
  GRIDHAWK_BUILD_DIR="$build" bash "$root/scripts/build.sh"
fi

mkdir -p "$demo"
cp "$root/tools/replay_sender.py" "$demo/iracing_telemetry.py"
video_json=
if [ "$video" = 1 ]; then
  # The fixture's own test key, handed to the app through the environment, never the file.
  "$build/tools/gridhawk_video_fixture_server" --port 0 > "$demo/video_fixture.log" 2>&1 &
  fixture=$!
  trap 'kill "$fixture" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do grep -q "video.baseUrl" "$demo/video_fixture.log" 2>/dev/null && break; sleep 0.1; done
  base="$(sed -n 's/.*video.baseUrl \([^ ,]*\).*/\1/p' "$demo/video_fixture.log")"
  [ -n "$base" ] || { echo "run-demo: the video fixture did not start" >&2; exit 1; }
  video_json=",
  \"video\": { \"baseUrl\": \"$base\", \"embedBaseUrl\": \"$base/embed/\" }"
  export GRIDHAWK_VIDEO_APIKEY="fixture-video-key"
  echo "run-demo: video service fixture at $base"
fi
cat > "$demo/gridhawk.json" <<JSON
{
  "telemetry": { "interpreter": "$python", "script": "iracing_telemetry.py" },
  "feeds": { "bindAddress": "127.0.0.1", "overlayPort": 5005 },
  "demo": { "openTelemetryPage": true }$video_json
}
JSON

echo "run-demo: working folder $demo, replay at $rate records/s, $cars cars, $laps laps"
cd "$demo"
export GRIDHAWK_CONFIG="$demo/gridhawk.json"
export GRIDHAWK_REPLAY_RATE="$rate" GRIDHAWK_REPLAY_LAPS="$laps" GRIDHAWK_REPLAY_CARS="$cars"
export GRIDHAWK_REPLAY_TIME_SCALE="$scale"
# As in run.sh: the embedded browser refuses to run as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ "$video" = 1 ]; then
  "$build/gridhawk"  # not exec: the fixture is ended when the app ends
else
  exec "$build/gridhawk"
fi
