#!/usr/bin/env bash
# Inside a session bus: starts an unlocked login keyring for the credential store, then runs "$@".
set -euo pipefail
# The session's login keyring, in a data folder of its own and kept in plain text: it is open
# from the start. A keyring with a password has to be unlocked as the daemon starts, and when that
# loses a race with the start (seen on a loaded machine) every write waits for a prompt that never
# comes. A data folder the caller chose keeps its own keyrings, unlocked with a throwaway password.
if [ -z "${XDG_DATA_HOME:-}" ]; then
  export XDG_DATA_HOME="$(mktemp -d)"
  mkdir -p "$XDG_DATA_HOME/keyrings"
  printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' >"$XDG_DATA_HOME/keyrings/login.keyring"
  printf 'login' >"$XDG_DATA_HOME/keyrings/default"
else
  eval "$(printf 'gridhawk-ci' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
fi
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
