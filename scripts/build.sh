#!/usr/bin/env bash
# Configures and builds Gridhawk into build/ (or $GRIDHAWK_BUILD_DIR) with Ninja, showing progress.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRIDHAWK_BUILD_DIR:-$root/build}"
type="${GRIDHAWK_BUILD_TYPE:-RelWithDebInfo}"

if [ ! -f "$build/build.ninja" ]; then
  echo "build: configuring ($type) in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
echo "build: compiling with $(nproc) jobs"
# Ninja prints [done/total] on each line when its output is not a terminal.
NINJA_STATUS="build: [%f/%t] " cmake --build "$build" -j"$(nproc)" | grep -E "^build: \[[0-9]+/[0-9]+\]|error|Error|FAILED" \
  | awk '/error|Error|FAILED/ { print; fflush(); next } { n++; if (n % 25 == 0) { print; fflush() } }' || true
# The filter above hides Ninja's exit status: build once more (a no-op when all is built) to get it.
cmake --build "$build" -j"$(nproc)"
echo "build: done"
