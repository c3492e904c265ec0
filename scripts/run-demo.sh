#!/usr/bin/env bash
# Installs what is missing, builds the client and runs the demo game against the development
# version server (started here on a free loopback port, stopped when the game ends): in a window
# where a display exists, headless otherwise. Extra arguments go to gameclient (see gameclient
# --help); without --storage the demo starts from a fresh storage folder in build/demo/storage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" gameclient version_server demo_server demo

client="$root/build/platform/desktop/gameclient"
args=("$@")
headless=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=1
elif ! "$client" --check-display >/dev/null 2>&1; then
  echo "run-demo: the display ${WAYLAND_DISPLAY:-${DISPLAY:-}} cannot be opened; running headless" >&2
  headless=1
fi
if [ "$headless" -eq 1 ] && [ $# -eq 0 ]; then
  # Headless: back-to-back frames until the launch flow has handed over to the title screen.
  args=(--headless --fast --frames 20000)
  export GC_DEMO_QUIT_AFTER_LAUNCH=1
fi
storage=""
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[$i]}" = "--storage" ] && [ $((i + 1)) -lt ${#args[@]} ] && storage=${args[$((i + 1))]}
done
if [ -z "$storage" ]; then
  storage="$root/build/demo/storage"
  rm -rf "$storage"
  args+=(--storage "$storage")
fi
# Every log of the run in one place: gameclient.log (written by gameclient) beside the servers' logs.
mkdir -p "$storage"

port_file=$(mktemp)
"$root/build/tools/version_server/version_server" --root "$root/build/demo/version_server" --port-file "$port_file" \
  >"$storage/version_server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$storage/version_server.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$port_file" ] || { echo "run-demo: the version server did not start" >&2; exit 1; }
export GC_VERSION_SERVER="http://127.0.0.1:$(cat "$port_file")"

# The development game server, with a password made for this run only.
DEMO_SERVER_PASSWORD=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export DEMO_SERVER_PASSWORD
game_log="$storage/demo_server.log"
"$root/build/tools/demo_server/demo_server" --port 0 --spawns "$root/demo/server/spawns.json" >"$game_log" 2>&1 &
game_pid=$!
trap 'kill "$server_pid" "$game_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$game_log" 2>/dev/null && break
  kill -0 "$game_pid" 2>/dev/null || { cat "$game_log" >&2; exit 1; }
  sleep 0.05
done
DEMO_SERVER=$(sed -n 's/^demo_server listening on //p' "$game_log" | head -n 1)
[ -n "$DEMO_SERVER" ] || { echo "run-demo: the game server did not start" >&2; exit 1; }
export DEMO_SERVER

status=0
"$client" "${args[@]}" || status=$?
exit "$status"
