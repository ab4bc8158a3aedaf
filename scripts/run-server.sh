#!/usr/bin/env bash
# Starts the shared cloud back end on loopback: a throwaway PostgreSQL cluster (initdb into a
# folder, a free loopback port) and the server of server/, then prints the configuration that
# points the program at it. Ctrl-C stops both.
#
#   scripts/run-server.sh [--data DIR] [--port N]   foreground; DIR keeps the data (default: a
#                                                   temporary folder removed at exit)
#   scripts/run-server.sh [--data DIR] [--port N] --api M --livequery N
#                                                   the scaled layout: Redis, M API instances (the
#                                                   first on --port) and N LiveQuery servers, each
#                                                   on a port of its own; a load balancer in front
#                                                   spreads the clients (docs/cloud-server.md)
#   scripts/run-server.sh --postgres-only DIR       starts only the cluster in DIR, in the
#                                                   background, and writes DIR/postgres.env (tests)
#   scripts/run-server.sh --redis-only DIR PORT     runs only Redis on PORT in the foreground, its
#                                                   password in DIR/redis-password (tests)
#   scripts/run-server.sh --stop DIR                stops the cluster of DIR
#
# PostgreSQL and Redis take only clients with their passwords, which are made once and kept with
# the master key in the data folder, readable by this user only (postgres-password, redis-password).
#
# The server's own settings (sign-in limits, proxy trust: docs/cloud-server.md) come from the
# environment, e.g. GRIDHAWK_SIGNIN_ADDRESS_LIMIT=100 scripts/run-server.sh; the scaled layout's
# Redis takes GRIDHAWK_REDIS_MAXMEMORY (default 256mb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$pgbin/initdb" ] || { echo "run-server: PostgreSQL is not installed (scripts/install-deps.sh)" >&2; exit 1; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# PostgreSQL refuses to run as root: the cluster then belongs to the postgres system user.
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

# The secret kept in `file`, made the first time (hexadecimal, so that it fits any address).
secret() {  # file
  [ -s "$1" ] || (umask 077; head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$1")
  cat "$1"
}

start_cluster() {  # dir port password
  local dir="$1" port="$2" password="$3"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; chmod 700 "$dir"; fi
  if [ ! -f "$dir/pg/PG_VERSION" ]; then
    # initdb reads the password from a file of its own user, gone once it has.
    local pwfile="$dir/initdb-password"
    (umask 077; printf '%s\n' "$password" >"$pwfile")
    [ "$(id -u)" -ne 0 ] || chown postgres "$pwfile"
    as_pg "$pgbin/initdb" -D "$dir/pg" -U gridhawk -A scram-sha-256 --pwfile="$pwfile" -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 \
      || { rm -f "$pwfile"; cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$pwfile"
  fi
  as_pg "$pgbin/pg_ctl" -D "$dir/pg" -l "$dir/postgres.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 ${GRIDHAWK_PG_OPTIONS:-}" start >/dev/null
  require_password "$dir" "$port" "$password"
  PGPASSWORD="$password" as_pg "$pgbin/psql" -h 127.0.0.1 -p "$port" -U gridhawk -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = 'gridhawk'" | grep -q 1 \
    || PGPASSWORD="$password" as_pg "$pgbin/createdb" -h 127.0.0.1 -p "$port" -U gridhawk gridhawk
}

# A cluster made before it had a password trusts every local connection: it gets the password,
# then asks for it.
require_password() {  # dir port password
  local dir="$1" port="$2" password="$3"
  grep -Eq '^[^#].*[[:space:]]trust[[:space:]]*$' "$dir/pg/pg_hba.conf" || return 0
  # The statement goes on psql's input: a command line is readable by every local account.
  printf "ALTER ROLE gridhawk PASSWORD '%s';\n" "$password" \
    | as_pg "$pgbin/psql" -h 127.0.0.1 -p "$port" -U gridhawk -d postgres -q -v ON_ERROR_STOP=1 >/dev/null
  as_pg sed -i -E 's/[[:space:]]trust[[:space:]]*$/ scram-sha-256/' "$dir/pg/pg_hba.conf"
  as_pg "$pgbin/pg_ctl" -D "$dir/pg" reload >/dev/null
}

# Redis in the foreground on loopback, with its password given on its input, not its command line.
run_redis() {  # port password [option value...]
  local port="$1" password="$2"; shift 2
  exec redis-server - --port "$port" --bind 127.0.0.1 --save '' --appendonly no "$@" <<<"requirepass $password"
}

stop_cluster() { as_pg "$pgbin/pg_ctl" -D "$1/pg" -m fast -w stop >/dev/null 2>&1 || true; }

ensure_server_packages() {
  if [ ! -d "$root/server/node_modules/parse-server" ] || [ "$root/server/package-lock.json" -nt "$root/server/node_modules/.package-lock.json" ]; then
    (cd "$root/server" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

case "${1:-}" in
  --postgres-only)
    dir="$2"; port="$(free_port)"
    stop_cluster "$dir"  # a cluster left running by an earlier run
    mkdir -p "$dir"
    password="$(secret "$dir/postgres-password")"
    GRIDHAWK_PG_OPTIONS="${GRIDHAWK_PG_OPTIONS:--c fsync=off -c synchronous_commit=off -c full_page_writes=off}" start_cluster "$dir" "$port" "$password"
    (umask 077; printf 'GRIDHAWK_PG_PORT=%s\nGRIDHAWK_PG_PASSWORD=%s\n' "$port" "$password" >"$dir/postgres.env")
    exit 0 ;;
  --redis-only)
    command -v redis-server >/dev/null || { echo "run-server: redis-server is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    run_redis "$3" "$(secret "$2/redis-password")" ;;
  --stop)
    stop_cluster "$2"; exit 0 ;;
esac

data=""; port=""; apis=0; lives=0
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --api) apis="$2"; shift 2 ;;
    --livequery) lives="$2"; shift 2 ;;
    *) echo "run-server: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$apis$lives" in *[!0-9]*) echo "run-server: --api and --livequery take a number" >&2; exit 2 ;; esac
scaled=0
if [ "$apis" -gt 0 ] || [ "$lives" -gt 0 ]; then
  scaled=1; apis=$((apis > 0 ? apis : 1)); lives=$((lives > 0 ? lives : 1))
  command -v redis-server >/dev/null || { echo "run-server: redis-server is not installed (scripts/install-deps.sh)" >&2; exit 1; }
fi
keep=1
if [ -z "$data" ]; then data="$(mktemp -d /tmp/gridhawk-server.XXXXXX)"; keep=0; fi
data="$(cd "$data" && pwd)"
chmod 755 "$data"
port="${port:-$(free_port)}"
pgport="$(free_port)"
ensure_server_packages

server_pids=()
redis_pid=""
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$redis_pid" ]; then kill "$redis_pid" 2>/dev/null || true; wait "$redis_pid" 2>/dev/null || true; fi
  stop_cluster "$data/db"
  [ "$keep" -eq 1 ] || rm -rf "$data"
}
trap cleanup EXIT INT TERM

pgpassword="$(secret "$data/postgres-password")"
start_cluster "$data/db" "$pgport" "$pgpassword"
# The app id and master key stay with this data folder; the master key never leaves the server.
[ -f "$data/app-id" ] || head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$data/app-id"
[ -f "$data/master-key" ] || (umask 077; head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$data/master-key")
app_id="$(cat "$data/app-id")"

start_server() {  # role port [extra environment...]
  local role="$1" server_port="$2"; shift 2
  # Secrets go through the environment, which only this user can read, not a command line.
  (export "$@" GRIDHAWK_ROLE="$role" GRIDHAWK_PORT="$server_port" GRIDHAWK_APP_ID="$app_id" \
    GRIDHAWK_MASTER_KEY="$(cat "$data/master-key")" GRIDHAWK_DATABASE_URI="postgres://gridhawk:$pgpassword@127.0.0.1:$pgport/gridhawk" \
    GRIDHAWK_DATA_DIR="$data/server" GRIDHAWK_QUIET=1; exec node "$root/server/index.js") &
  server_pids+=($!)
  local pid=$!
  for _ in $(seq 1 150); do
    curl -fs "http://127.0.0.1:$server_port/health" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || { echo "run-server: the $role server on port $server_port did not start" >&2; exit 1; }
    sleep 0.2
  done
  echo "run-server: the $role server on port $server_port did not answer" >&2; exit 1
}

api_ports=("$port"); live_ports=("$port")
if [ "$scaled" -eq 0 ]; then
  start_server all "$port"
else
  redis_port="$(free_port)"
  # Bounded memory. When full, Redis drops the least used keys first (every key of the server
  # has an expiry): a count an attacker keeps hitting is used most, so it is dropped last, while
  # entries made by one-off requests go first. A use counts once (log factor 0) and is not
  # forgotten within a day (decay time), so a wait of hours does not make a count look unused.
  redis_password="$(secret "$data/redis-password")"
  run_redis "$redis_port" "$redis_password" --loglevel warning \
    --maxmemory "${GRIDHAWK_REDIS_MAXMEMORY:-256mb}" --maxmemory-policy volatile-lfu \
    --lfu-log-factor 0 --lfu-decay-time 1440 >"$data/redis.log" 2>&1 &
  redis_pid=$!
  for _ in $(seq 1 50); do REDISCLI_AUTH="$redis_password" redis-cli -p "$redis_port" ping 2>/dev/null | grep -q PONG && break; sleep 0.1; done
  redis_url="redis://default:$redis_password@127.0.0.1:$redis_port"
  for ((i = 1; i < apis; i++)); do api_ports+=("$(free_port)"); done
  live_ports=()
  for ((i = 0; i < lives; i++)); do live_ports+=("$(free_port)"); done
  # The first API instance creates the schema before the others start.
  for p in "${api_ports[@]}"; do start_server api "$p" GRIDHAWK_REDIS_URL="$redis_url"; done
  for ((i = 0; i < lives; i++)); do
    start_server livequery "${live_ports[$i]}" GRIDHAWK_REDIS_URL="$redis_url" \
      GRIDHAWK_API_URL="http://127.0.0.1:${api_ports[$((i % apis))]}/parse"
  done
fi
if [ "$scaled" -eq 1 ]; then
  echo "Scaled layout ready (Redis on 127.0.0.1:$redis_port): API instances on ports ${api_ports[*]}," \
       "LiveQuery servers on ports ${live_ports[*]}. Put a load balancer in front that spreads" \
       "/parse/* over the API instances and the WebSocket upgrades over the LiveQuery servers" \
       "(docs/cloud-server.md); without one, this configuration uses the first of each:"
fi
cat <<JSON
Cloud server ready on http://127.0.0.1:$port (data in $data). Put this into gridhawk.json:
{
  "cloud": {
    "backend": "parse",
    "parse": {
      "serverUrl": "http://127.0.0.1:$port/parse",
      "appId": "$app_id",
      "liveQueryUrl": "ws://127.0.0.1:${live_ports[0]}/parse"
    }
  }
}
Press Ctrl-C to stop.
JSON
wait -n "${server_pids[@]}"
