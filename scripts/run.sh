#!/usr/bin/env bash
# Installs what is missing, builds, and starts Gridhawk. The working folder is the current one
# (the log file and the telemetry script live there); scripts/run-demo.sh sets one up with the
# replay sender in place of the simulator's telemetry script.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRIDHAWK_BUILD_DIR:-$root/build}"
export GRIDHAWK_BUILD_DIR="$build"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# The embedded browser refuses to run as root without its sandbox switched off; the program
# itself never switches it off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
echo "run: starting $build/gridhawk"
exec "$build/gridhawk" "$@"
