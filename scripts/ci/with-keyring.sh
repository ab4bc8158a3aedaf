#!/usr/bin/env bash
# Inside a session bus: starts an unlocked login keyring for the credential store, then runs "$@".
set -euo pipefail
export XDG_DATA_HOME="${XDG_DATA_HOME:-$(mktemp -d)}"
# gnome-keyring creates no login keyring for an empty password (writes then wait for a prompt that
# never comes), so the throwaway keyring of this session gets a throwaway password.
eval "$(printf 'gridhawk-ci' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
# The daemon sets its login keyring up as the default collection a moment after it starts; a write
# before that waits for a prompt that never comes. Wait until a probe write goes through.
if command -v secret-tool >/dev/null 2>&1; then
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if printf 'probe' | timeout 2 secret-tool store --label=gridhawk-ci-probe gridhawk-ci probe >/dev/null 2>&1; then
      secret-tool clear gridhawk-ci probe >/dev/null 2>&1 || true
      break
    fi
    sleep 0.2
  done
fi
exec "$@"
