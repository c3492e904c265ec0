#!/usr/bin/env bash
# Installs what is missing, builds the client and runs the demo game against the development
# version server and game server (started here on free loopback ports, stopped when the game
# ends): in a window where a display exists, headless otherwise, where the game plays a scripted
# session by itself and prints its summary. Extra arguments go to gameclient (see gameclient
# --help); without --storage the demo starts from a fresh storage folder in build/demo/storage.
# --second-client (taken out before the rest goes to gameclient) starts a second player beside
# the first: a headless gameclient playing the scripted session as account "guest", with its own
# storage folder and log inside the first one's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" gameclient version_server demo_server demo

client="$root/build/platform/desktop/gameclient"
# Well above the scripted session (under two minutes of game time, 3600 frames), which ends the
# game itself: the cap only ends a session that went wrong.
frame_cap=6000
# The frames of the headless run written as pictures: the stroll through the village and two
# moments of the fight (autoplay prints the frame each step begins at).
screenshot_frames=(240 700 1200)

args=()
second_client=0
for arg in "$@"; do
  if [ "$arg" = "--second-client" ]; then
    second_client=1
  else
    args+=("$arg")
  fi
done
headless=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=1
elif ! "$client" --check-display >/dev/null 2>&1; then
  echo "run-demo: the display ${WAYLAND_DISPLAY:-${DISPLAY:-}} cannot be opened; running headless" >&2
  headless=1
fi
scripted_session=0
if [ "$headless" -eq 1 ] && [ ${#args[@]} -eq 0 ]; then
  # Headless: back-to-back frames of a fixed time step while the game plays by itself.
  scripted_session=1
  args=(--headless --fast --dt 0.0333 --autoplay --frames "$frame_cap")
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
if [ "$scripted_session" -eq 1 ]; then
  mkdir -p "$storage/screenshots"
  args+=(--screenshot "$storage/screenshots/frame-{frame}.png")
  for frame in "${screenshot_frames[@]}"; do
    args+=(--screenshot-frame "$frame")
  done
fi

pids=()
port_file=$(mktemp)
stop_all() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$port_file"
}
trap stop_all EXIT

"$root/build/tools/version_server/version_server" --root "$root/build/demo/version_server" --port-file "$port_file" \
  >"$storage/version_server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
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
pids+=("$game_pid")
for _ in $(seq 100); do
  grep -q "listening on" "$game_log" 2>/dev/null && break
  kill -0 "$game_pid" 2>/dev/null || { cat "$game_log" >&2; exit 1; }
  sleep 0.05
done
DEMO_SERVER=$(sed -n 's/^demo_server listening on //p' "$game_log" | head -n 1)
[ -n "$DEMO_SERVER" ] || { echo "run-demo: the game server did not start" >&2; exit 1; }
export DEMO_SERVER

second_log="$storage/second-client.log"
if [ "$second_client" -eq 1 ]; then
  # Paced like the first player's run, so both play at the same speed; silent, since the first
  # player's client already plays the sound.
  pace=()
  for arg in "${args[@]}"; do
    [ "$arg" = "--fast" ] && pace=(--fast)
  done
  DEMO_ACCOUNT=guest SDL_AUDIODRIVER=dummy "$client" --headless "${pace[@]}" --dt 0.0333 --autoplay \
    --frames "$frame_cap" --storage "$storage/second-client" >"$second_log" 2>&1 &
  pids+=($!)
  echo "run-demo: a second player (account guest) joins; its output goes to $second_log"
fi

status=0
"$client" "${args[@]}" || status=$?
if [ "$scripted_session" -eq 1 ]; then
  echo "run-demo: screenshots in $storage/screenshots"
fi
if [ "$second_client" -eq 1 ]; then
  # What the second player's session came to, if it ended before the first.
  grep -h "summary:" "$second_log" | sed 's/^/run-demo: second player: /' || true
fi
echo "run-demo: logs in $storage (gameclient.log, version_server.log, demo_server.log$([ "$second_client" -eq 1 ] && echo ", second-client.log"))"
exit "$status"
