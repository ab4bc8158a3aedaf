#!/usr/bin/env bash
# Installs every Debian package Gridhawk needs to build, run and test.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git python3
  clang libclang-rt-14-dev g++-mingw-w64-x86-64
  # Qt 6 and the libraries the design names
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools qt6-multimedia-dev qt6-httpserver-dev qt6-svg-dev
  qt6-websockets-dev
  libqt6sql6-sqlite libqt6svg6 libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtwebengine qml6-module-qtmultimedia
  qml6-module-qttest qml6-module-qtcore qml6-module-qt-labs-platform
  qml6-module-qt5compat-graphicaleffects qml6-module-qt-labs-folderlistmodel
  # the desktop's own file dialog (picking several images at once)
  qt6-gtk-platformtheme
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
  libxcb1-dev libxcb-keysyms1-dev libx11-dev libx11-xcb-dev
  # audio: playback backend and the outside recorder
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav ffmpeg
  # fonts
  fonts-noto-color-emoji fonts-noto-core fonts-dejavu-core fonts-urw-base35
  # headless testing: X server, session bus, keyring, input synthesis
  xvfb xauth x11-utils xdotool python3-xlib dbus dbus-x11 gnome-keyring libsecret-tools xcompmgr openbox
  # images for screenshots
  imagemagick libbenchmark-dev libgtest-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${#missing[@]} package(s): ${missing[*]}"
echo "install-deps: updating package lists..."
$SUDO apt-get update -qq
echo "install-deps: downloading and installing (this can take several minutes)..."
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  -o Dpkg::Progress-Fancy=0 -o APT::Status-Fd=1 "${missing[@]}" \
  | awk '/^pmstatus:/ { split($0, f, ":"); pct = int(f[3]); if (pct >= last + 10) { printf "install-deps: %d%%\n", pct; last = pct; fflush() } }'
echo "install-deps: done"
