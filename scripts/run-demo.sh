#!/usr/bin/env bash
# Installs what is missing, builds the client and runs the demo game: in a window where a display
# exists, headless otherwise. Extra arguments go to gameclient (see gameclient --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" gameclient demo_packs
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  args=(--headless --frames 300 --fast)
fi
exec "$root/build/platform/desktop/gameclient" "${args[@]}"
