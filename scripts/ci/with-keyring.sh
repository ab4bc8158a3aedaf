#!/usr/bin/env bash
# Inside a session bus: starts an unlocked login keyring for the credential store, then runs "$@".
set -euo pipefail
export XDG_DATA_HOME="${XDG_DATA_HOME:-$(mktemp -d)}"
# gnome-keyring creates no login keyring for an empty password (writes then wait for a prompt that
# never comes), so the throwaway keyring of this session gets a throwaway password.
eval "$(printf 'gridhawk-ci' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
exec "$@"
