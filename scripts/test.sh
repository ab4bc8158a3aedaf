#!/usr/bin/env bash
# The test command: installs what is missing, builds from scratch and runs every test with CTest,
# headless (Xvfb, a session bus with an unlocked keyring).
# GRIDHAWK_KEEP_BUILD=1 keeps the previous build (faster when iterating).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRIDHAWK_BUILD_DIR:-$root/build}"
export GRIDHAWK_BUILD_DIR="$build"

bash "$root/scripts/install-deps.sh"
if [ "${GRIDHAWK_KEEP_BUILD:-0}" != "1" ]; then
  echo "test: removing the previous build"
  rm -rf "$build"
fi
bash "$root/scripts/build.sh"

echo "test: running the tests"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
cd "$build"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- bash "$root/scripts/ci/with-keyring.sh" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
