#!/usr/bin/env bash
# Configures and builds Gridhawk into build/ (or $GRIDHAWK_BUILD_DIR) with Ninja, showing progress.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRIDHAWK_BUILD_DIR:-$root/build}"
type="${GRIDHAWK_BUILD_TYPE:-RelWithDebInfo}"
# GRIDHAWK_BUILD_JOBS limits the compile jobs (default: one per core).
jobs="${GRIDHAWK_BUILD_JOBS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
  echo "build: configuring ($type) in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
echo "build: compiling with $jobs jobs"
# Ninja prints [done/total] on each line when its output is not a terminal.
NINJA_STATUS="build: [%f/%t] " cmake --build "$build" -j"$jobs" | grep -E "^build: \[[0-9]+/[0-9]+\]|error|Error|FAILED" \
  | awk '/error|Error|FAILED/ { print; fflush(); next } { n++; if (n % 25 == 0) { print; fflush() } }' || true
# The filter above hides Ninja's exit status: build once more (a no-op when all is built) to get it.
cmake --build "$build" -j"$jobs"
echo "build: done"
